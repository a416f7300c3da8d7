// make_data <output folder>: writes the demo's three scene documents
// (megtolt.grf, megpirosodik.grf, end.grf) from the stub sources in
// tools/datagen/stubs and the procedural meshes and textures here. The same
// sources give the same bytes on every run.
#include <cstdio>
#include <string>

#include "Document.h"
#include "Scenes.h"

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "make_data: cannot write %s\n", path.c_str());
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  ok = std::fclose(file) == 0 && ok;
  if (!ok) std::fprintf(stderr, "make_data: cannot write %s\n", path.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  datagen::DocumentBuilder::stubFolder = DATAGEN_STUB_DIR;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--stubs" && i + 1 < argc) {
      datagen::DocumentBuilder::stubFolder = argv[++i];
    } else if (output.empty() && !arg.empty() && arg[0] != '-') {
      output = arg;
    } else {
      output.clear();
      break;
    }
  }
  if (output.empty()) {
    std::fprintf(stderr, "usage: make_data [--stubs FOLDER] <output folder>\n");
    return 2;
  }
  bool ok = WriteFile(output + "/megtolt.grf", datagen::BuildMegtolt());
  ok = WriteFile(output + "/megpirosodik.grf", datagen::BuildMegpirosodik()) && ok;
  ok = WriteFile(output + "/end.grf", datagen::BuildEnd()) && ok;
  return ok ? 0 : 1;
}
