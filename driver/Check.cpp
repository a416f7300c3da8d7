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
#include "base/System.h"
#include "driver/DataFolder.h"
#include "driver/Modes.h"
#include "driver/Session.h"
#include "graph/NodeClass.h"
#include "render/Pass.h"
#include "render/PostProcessor.h"
#include "shaders/StubLibrary.h"

namespace {

// Counts error lines and keeps the texts logged since the last Take.
class ErrorWatch {
 public:
  // Subscribed for the object's whole life. Handler rebuilds the same object-and-method delegate
  // for unsubscribing, so the watch must stay at one address in between.
  ErrorWatch() { GetLogger().Subscribe(Handler()); }
  ~ErrorWatch() { GetLogger().Unsubscribe(Handler()); }
  // Moving into the returned vector leaves recent empty, so the next Take starts afresh; total is
  // kept for the final verdict.
  std::vector<std::string> Take() { return std::move(recent); }
  int total = 0;

 private:
  void Receive(LogRecord record) {
    if (record.level != Error) return;
    ++total;
    // UTF-8 needs at most four bytes per code point; length, not a terminator, bounds the text
    // copied out of here.
    char utf8[LogBufferSize * 4];
    size_t length = 0;
    AppendUtf8(record.text, utf8, sizeof(utf8) - 1, length);
    recent.emplace_back(utf8, length);
  }
  Delegate<LogRecord> Handler() { return Delegate<LogRecord>::FromMember<ErrorWatch, &ErrorWatch::Receive>(this); }
  std::vector<std::string> recent;
};

// Class name by the dynamic type of the nodes each class creates.
std::map<std::type_index, std::string> ClassNames() {
  std::map<std::type_index, std::string> names;
  for (const auto& [name, nodeClass] : NodeClassRegistry::Instance().All()) {
    std::unique_ptr<Node> sample(nodeClass->Create());
    // emplace keeps the first name when two classes create the same type. The sample lives only
    // for this turn of the loop.
    names.emplace(std::type_index(typeid(*sample)), name);
  }
  return names;
}

void PrintErrors(const std::vector<std::string>& errors) {
  for (const std::string& line : errors) std::printf("    error: %s\n", line.c_str());
}

}  // namespace

// Watches for errors from before the session opens, and carries on past failures so that one run
// reports them all; only a failed off-screen start ends it early. Returns 0 when everything
// passed, else 1.
int RunCheck(const Options& options) {
  ErrorWatch errors;
  Session session;
  if (!session.OpenOffscreen(options.width, options.height)) return 1;
  session.Load(false, false);
  bool ok = true;

  std::printf("stubs:\n");
  for (const char* name : PostProcessingStubs) {
    // Found first and joined to ok afterwards, so a stub is still looked up and listed when an
    // earlier one is missing.
    bool found = gStubLibrary->GetStub(name) && gStubLibrary->GetStub(name)->GetMetadata();
    ok = ok && found;
    std::printf("  %-40s %s\n", name, found ? "ok" : "MISSING");
  }
  bool postReady = gPostProcessor && gPostProcessor->Prepare();
  ok = ok && postReady;
  std::printf("post-processing: %s\n", postReady ? "ready" : "FAILED");
  // Empties the watch of opening, loading and post-processing errors, so that the first document
  // does not inherit them.
  PrintErrors(errors.Take());

  // Documents one by one, so each one's errors can be told apart.
  std::map<std::type_index, std::string> classNames = ClassNames();
  for (const TimelineDocument& document : TimelineDocuments) {
    TimelineEntry entry;
    LoadScene(entry, DataPath(document.file).c_str());
    std::vector<std::string> documentErrors = errors.Take();
    std::string path = System::NarrowPath(DataPath(document.file).c_str());
    if (!entry.document) {
      std::printf("%s: NOT LOADED\n", path.c_str());
      PrintErrors(documentErrors);
      ok = false;
      continue;
    }
    // A set, so that a node held by two graphs is counted once.
    std::set<Node*> nodes;
    for (Node* graph : entry.document->graphs.GetNodes())
      for (Node* node : static_cast<Graph*>(graph)->nodes.GetNodes()) nodes.insert(node);
    std::map<std::string, int> counts;
    int ready = 0, failed = 0;
    for (Node* node : nodes) {
      auto name = classNames.find(std::type_index(typeid(*node)));
      // A new key starts at 0; nodes of a type no registered class creates are gathered under "?".
      ++counts[name == classNames.end() ? "?" : name->second];
      if (auto* pass = dynamic_cast<Pass*>(node)) (pass->IsReady() ? ready : failed)++;
    }
    std::printf("%s: loaded, %zu nodes (", path.c_str(), nodes.size());
    const char* separator = "";
    for (const auto& [name, count] : counts) {
      std::printf("%s%s %d", separator, name.c_str(), count);
      separator = ", ";
    }
    std::printf(")\n  MainScene: %s\n  passes: %d ready, %d failed\n", entry.scene ? "found" : "MISSING", ready,
                failed);
    PrintErrors(documentErrors);
    ok = ok && entry.scene && failed == 0;
  }
  // Catches errors that broke no part: with everything found but one error line logged, the last
  // line reads "FAILED (1 error line)".
  ok = ok && errors.total == 0;
  std::printf("%s (%d error line%s)\n", ok ? "OK" : "FAILED", errors.total, errors.total == 1 ? "" : "s");
  return ok ? 0 : 1;
}
