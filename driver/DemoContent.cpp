/*
 * Holds the table of scenes and derives from it both the document list and the total length, so a
 * scene is added or retimed in one place.
 */
#include "driver/DemoContent.h"

#include "base/System.h"

namespace {

struct Row {
  const wchar_t* file;
  float duration;  // seconds
};

const Row Table[] = {
    {L"megtolt.grf", 10.0f},
    {L"megpirosodik.grf", 7.37f},
    {L"end.grf", 31.0f},
};

}  // namespace

const std::vector<DemoDocument>& DemoDocuments() {
  static const std::vector<DemoDocument> documents = [] {
    std::vector<DemoDocument> made;
    for (const Row& row : Table) {
      const std::string name = System::NarrowPath(row.file);
      // "end.grf" gives the scene "end"; a name without a dot is kept whole, as rfind then returns
      // npos.
      made.push_back({row.file, name, name.substr(0, name.rfind('.')), row.duration});
    }
    return made;
  }();
  return documents;
}

float DemoLength() {
  float total = 0;  // accumulated in float in table order, as Build does
  for (const Row& row : Table) total += row.duration;
  return total;
}

const wchar_t* const MusicFile = L"ilyen.mp3";
const wchar_t* const StubFolder = L"engine/";

// Bare names: the build report adds the folder and ".shader" when it makes paths of them.
const char* const PostProcessingStubs[5] = {
    "postproc-fullscreen-vertex", "postproc-gaussianblur-horizontal-first", "postproc-gaussianblur-horizontal",
    "postproc-gaussianblur-vertical", "postproc-gaussianblur-blend",
};
