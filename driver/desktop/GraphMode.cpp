// --graph: a document's node graph as Graphviz DOT, for the demo maker who
// wants to see what they wrote. The document is loaded as the player loads
// it, with graphics started off-screen so that payloads and passes build; a
// pass that does not build is marked with the errors it logged. Without a
// GL context the graph is still written, its payloads marked unbuilt.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>

#include "base/Logger.h"
#include "driver/desktop/Modes.h"
#include "driver/Session.h"
#include "driver/desktop/SessionSDL.h"
#include "loader/GraphDot.h"
#include "loader/JSONDeserializer.h"
#include "loader/UnloadDocument.h"
#include "platform/desktop/StagedFile.h"
#include "render/Pass.h"

namespace {

// The error lines logged while it is subscribed.
class ErrorLines {
 public:
  ErrorLines() { GetLogger().Subscribe(Handler()); }
  ~ErrorLines() { GetLogger().Unsubscribe(Handler()); }
  std::string Take() {
    std::string taken;
    taken.swap(lines);
    return taken;
  }

 private:
  void Receive(LogRecord record) {
    if (record.level != Error) return;
    char utf8[LogBufferSize * 4];
    size_t length = 0;
    AppendUtf8(record.text, utf8, sizeof(utf8) - 1, length);
    while (length && utf8[length - 1] == '\n') --length;
    lines += (lines.empty() ? "" : "\n") + std::string(utf8, length);
  }
  Delegate<LogRecord> Handler() { return Delegate<LogRecord>::FromMember<ErrorLines, &ErrorLines::Receive>(this); }
  std::string lines;
};

// The whole of a regular file; false with a reason (a folder, a FIFO or a
// device is refused before it is opened, so nothing can block).
bool ReadDocument(const std::string& path, std::string& text, std::string& error) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = "not a regular file";
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  if (!file || !(contents << file.rdbuf())) {
    error = file ? "cannot be read" : std::strerror(errno);
    return false;
  }
  text = contents.str();
  return true;
}

}  // namespace

int RunGraph(const Options& options) {
  std::string text, error;
  if (!ReadDocument(options.graph, text, error)) {
    std::fprintf(stderr, "demoplayer: --graph %s: %s\n", options.graph.c_str(), error.c_str());
    return 1;
  }
  Session session;
  const bool graphics = OpenSessionOffscreen(session, 64, 64);
  if (graphics) session.StartGraphics();
  else std::fprintf(stderr, "demoplayer: --graph: no OpenGL here; textures, meshes and passes are shown unbuilt\n");

  LoadReport report;
  Document* document = LoadDocument(text.c_str(), &report);
  if (report.records.empty() && !report.problems.empty()) {
    std::fprintf(stderr, "demoplayer: --graph %s: %s\n", options.graph.c_str(), report.problems.front().c_str());
    return 1;
  }
  // Build the main graph as the player does at load, keeping what each node
  // that fails logs.
  std::unordered_map<const Node*, std::string> failures;
  if (graphics && document && !document->graphs.GetNodes().empty()) {
    ErrorLines errors;
    const std::vector<Node*> nodes = document->graphs.GetNodeAt(0)->nodes.GetNodes();
    for (Node* node : nodes) {
      node->Evaluate();
      std::string logged = errors.Take();
      auto* pass = dynamic_cast<Pass*>(node);
      if (pass && !pass->IsReady()) logged = "shaders do not build" + (logged.empty() ? "" : ": " + logged);
      if (!logged.empty()) failures[node] = logged;
    }
  }
  const size_t slash = options.graph.rfind('/');
  const std::string dot = DocumentToDot(document, report, failures,
                                        slash == std::string::npos ? options.graph : options.graph.substr(slash + 1));
  if (document) UnloadDocument(document);
  else
    for (auto record = report.records.rbegin(); record != report.records.rend(); ++record) delete record->node;

  if (options.out.empty()) {
    if (std::fwrite(dot.data(), 1, dot.size(), stdout) != dot.size() || std::fflush(stdout) != 0) {
      std::fprintf(stderr, "demoplayer: --graph: cannot write to standard output: %s\n", std::strerror(errno));
      return 1;
    }
    return 0;
  }
  if (!WriteStagedFile(options.out, dot, error)) {
    std::fprintf(stderr, "demoplayer: cannot write %s: %s\n", options.out.c_str(), error.c_str());
    return 1;
  }
  return 0;
}
