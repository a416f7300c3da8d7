// --check: the tool a demo maker runs before a party. Loads the stubs, the
// post-processor and every document off-screen, builds every pass and
// reports; any missing part, failed pass or error line makes it fail.
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include "base/Logger.h"
#include "base/PrintableText.h"
#include "base/System.h"
#include "driver/BuildReport.h"
#include "driver/DataFolder.h"
#include "driver/DemoContent.h"
#include "driver/desktop/Modes.h"
#include "driver/Session.h"
#include "driver/desktop/SessionSDL.h"
#include "drawing/VertexBuffer.h"
#include "graph/NodeClass.h"
#include "platform/desktop/Mp3Decoder.h"
#include "platform/desktop/Signals.h"
#include "render/Drawable.h"
#include "render/Pass.h"
#include "render/PostProcessor.h"
#include "shaders/StubLibrary.h"

namespace {

// Counts error lines and keeps the texts logged since the last Take.
class ErrorWatch {
 public:
  // The handler is bound to this object, so the destructor has to take it off the logger before
  // the object goes.
  ErrorWatch() { GetLogger().Subscribe(Handler()); }
  ~ErrorWatch() { GetLogger().Unsubscribe(Handler()); }
  // Moving into the returned vector leaves recent empty, so the next Take starts afresh. total is
  // not reset and counts over the whole run.
  std::vector<std::string> Take() { return std::move(recent); }
  int total = 0;

 private:
  void Receive(LogRecord record) {
    if (record.level != Error) return;
    ++total;
    // Four bytes is the most that UTF-8 needs for one character.
    char utf8[LogBufferSize * 4];
    size_t length = 0;
    AppendPrintableUtf8(record.text, utf8, sizeof(utf8) - 1, length);
    recent.emplace_back(utf8, length);
  }
  Delegate<LogRecord> Handler() { return Delegate<LogRecord>::FromMember<ErrorWatch, &ErrorWatch::Receive>(this); }
  std::vector<std::string> recent;
};

// Class name by the dynamic type of the nodes each class creates.
std::map<std::type_index, std::string> ClassNames() {
  // The registry knows names and factories, not types, so one sample of each class is created to
  // read its dynamic type and deleted at the end of the turn. If two classes create the same type,
  // emplace keeps the first name.
  std::map<std::type_index, std::string> names;
  for (const auto& [name, nodeClass] : NodeClassRegistry::Instance().All()) {
    std::unique_ptr<Node> sample(nodeClass->Create());
    names.emplace(std::type_index(typeid(*sample)), name);
  }
  return names;
}

void PrintErrors(const std::vector<std::string>& errors) {
  for (const std::string& line : errors) std::printf("    error: %s\n", line.c_str());
}

// Drawables whose instances times mesh vertices exceed that, as warnings.
std::vector<std::string> HeavyDrawables(const std::set<Node*>& nodes) {
  std::vector<std::string> warnings;
  for (Node* node : nodes) {
    auto* drawable = dynamic_cast<Drawable*>(node);
    if (!drawable) continue;
    const double asked = drawable->instances.Read();
    const MeshNode* mesh = drawable->mesh.GetNode();
    const VertexBuffer* buffer = mesh ? mesh->GetVertexBuffer() : nullptr;
    // Written as a negated comparison so that a NaN count is skipped as well as one below 1.
    if (!buffer || !(asked >= 1)) continue;
    // An indexed mesh is counted by its indices, the vertices that are really drawn. As doubles,
    // the product with the instances cannot overflow an integer: 1000 instances of 36 indices make
    // 36000.
    const double vertices = double(buffer->GetIndexCount() ? buffer->GetIndexCount() : buffer->GetVertexCount());
    if (!(asked * vertices > Drawable::HeavyDrawVertices)) continue;
    const std::string name = drawable->GetName().empty() ? "a drawable" : "drawable '" + drawable->GetName() + "'";
    char text[512];
    std::snprintf(text, sizeof text,
                  "%s asks for %.0f instances of %.0f vertices, %.3g vertices a frame: far beyond what any device "
                  "draws in a frame",
                  name.c_str(), asked, vertices, asked * vertices);
    warnings.push_back(text);
  }
  return warnings;
}

// The music as the player plays it: the same decoder at the rate the
// player asks of its device. False (after an error line) when it cannot be
// played, which makes the demo run silent.
bool CheckMusic() {
  const std::string music = System::NarrowPath(DataPath(MusicFile).c_str());
  DecodedAudio decoded;
  std::string error;
  if (!DecodeMp3File(music.c_str(), 44100, decoded, error)) {
    // Logged as an error and not just printed, so that ErrorWatch counts it as well.
    Log(Error, LOG_LOCATION("CheckMusic"), "Cannot play music file %s: %s; the demo would run silent",
        music.c_str(), error.c_str());
    std::printf("music: %s: CANNOT PLAY\n", music.c_str());
    return false;
  }
  std::printf("music: %s: %.2f s at %d Hz%s\n", music.c_str(), double(decoded.FrameCount()) / decoded.rate,
              decoded.sourceRate, decoded.truncated ? " (only its start is played)" : "");
  return true;
}

}  // namespace

int RunCheck(const Options& options) {
  // Declared before the session, so that errors of its start-up are counted and the watch is
  // destroyed after it.
  ErrorWatch errors;
  InstallQuitSignalHandlers();
  const LoadStop quit = [] { return QuitSignalReceived(); };
  Session session;
  if (!OpenSessionOffscreen(session, options.width, options.height)) return 1;
  // No loading bar and no timeline: the documents are loaded one at a time further down.
  if (!session.Load(false, false, quit)) return ExitCodeAfterQuitSignal(1);
  bool ok = true;

  std::printf("stubs:\n");
  for (const char* name : PostProcessingStubs) {
    bool found = gStubLibrary->GetStub(name) && gStubLibrary->GetStub(name)->GetMetadata();
    ok = ok && found;
    std::printf("  %-40s %s\n", name, found ? "ok" : "MISSING");
  }
  bool postReady = gPostProcessor && gPostProcessor->Prepare();
  ok = ok && postReady;
  std::printf("post-processing: %s\n", postReady ? "ready" : "FAILED");
  // Takes the start-up errors out of the list now, or they would be printed under the first
  // document.
  PrintErrors(errors.Take());

  // Documents one by one, so each one's errors can be told apart.
  std::map<std::type_index, std::string> classNames = ClassNames();
  for (const DemoDocument& document : DemoDocuments()) {
    TimelineEntry entry;
    // False means that a quit signal stopped the load. A missing or broken document returns true
    // and is recognised by its null document below.
    if (!LoadScene(entry, DataPath(document.file).c_str(), quit)) return ExitCodeAfterQuitSignal(1);
    // Taken right after the load, so the list holds what was logged since the previous Take. Lines
    // logged later in this turn come out with the next one.
    std::vector<std::string> documentErrors = errors.Take();
    std::string path = System::NarrowPath(DataPath(document.file).c_str());
    if (!entry.document) {
      std::printf("%s: NOT LOADED\n", path.c_str());
      PrintErrors(documentErrors);
      ok = false;
      continue;
    }
    // A set, so a node that belongs to several graphs is counted once.
    std::set<Node*> nodes;
    for (Node* graph : entry.document->graphs.GetNodes())
      for (Node* node : static_cast<Graph*>(graph)->nodes.GetNodes()) nodes.insert(node);
    std::map<std::string, int> counts;
    for (Node* node : nodes) {
      auto name = classNames.find(std::type_index(typeid(*node)));
      // Types that no registered class creates are counted together under "?".
      ++counts[name == classNames.end() ? "?" : name->second];
    }
    const DocumentBuild build = JudgeDocument(*entry.document);
    const int ready = build.ready, failed = int(build.failed.size());
    std::printf("%s: loaded, %zu nodes (", path.c_str(), nodes.size());
    const char* separator = "";
    for (const auto& [name, count] : counts) {
      std::printf("%s%s %d", separator, name.c_str(), count);
      separator = ", ";
    }
    std::printf(")\n  MainScene: %s\n  passes: %d ready, %d failed\n", entry.scene ? "found" : "MISSING", ready,
                failed);
    // Heavy drawables are printed as warnings and leave ok as it is.
    for (const std::string& warning : HeavyDrawables(nodes)) std::printf("    warning: %s\n", warning.c_str());
    PrintErrors(documentErrors);
    ok = ok && entry.scene && failed == 0;
  }
  // CheckMusic stands on the left so that it runs, and reports, even when ok is already false.
  ok = CheckMusic() && ok;
  PrintErrors(errors.Take());
  // A quit signal that came after the last document's load is caught here, before a verdict is
  // printed.
  if (QuitSignalReceived()) return ExitCodeAfterQuitSignal(1);
  // Catches error lines that went with no missing part or failed pass, so a run in which
  // everything was built can still fail.
  ok = ok && errors.total == 0;
  std::printf("%s (%d error line%s)\n", ok ? "OK" : "FAILED", errors.total, errors.total == 1 ? "" : "s");
  return ok ? 0 : 1;
}
