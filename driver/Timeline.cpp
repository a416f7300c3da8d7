/*
 * Loads the documents in table order and lays them end to end in demo time. Build repeats AddNext
 * until each table row has an entry; AddNext finds its row by entries.size(), so the list is also
 * the loading position. total is both the end of the last entry and the start of the next.
 */
#include "driver/Timeline.h"

#include <memory>

#include "base/Logger.h"
#include "base/System.h"
#include "base/TextFile.h"
#include "driver/DataFolder.h"
#include "driver/DemoContent.h"
#include "loader/JSONDeserializer.h"
#include "render/Pass.h"

bool LoadScene(TimelineEntry& entry, const wchar_t* path, const LoadStop& stop) {
  std::unique_ptr<char[]> text(ReadTextFile(path, LOG_LOCATION("LoadScene"), "a document"));
  if (!text) return true;
  entry.document = LoadDocument(text.get());
  if (!entry.document || entry.document->graphs.GetNodes().empty()) return true;
  Graph* graph = entry.document->graphs.GetNodeAt(0);
  for (Node* node : graph->nodes.GetNodes()) {
    if (stop && stop()) return false;
    node->Evaluate();  // a pass compiles its programs here
    if (node->GetName() == "MainScene") entry.scene = dynamic_cast<SceneNode*>(node);
    // The build's own messages name neither the document nor the pass.
    if (auto* pass = dynamic_cast<Pass*>(node); pass && !pass->IsReady()) {
      Node* vertex = pass->vertexShader.GetNode();
      Node* fragment = pass->fragmentShader.GetNode();
      Log(Warning, LOG_LOCATION("LoadScene"), "%s: pass '%s' (vertex stub '%s', fragment stub '%s') does not build",
          System::NarrowPath(path).c_str(), pass->GetName().c_str(), vertex ? vertex->GetName().c_str() : "none",
          fragment ? fragment->GetName().c_str() : "none");
    }
  }
  return true;
}

bool Timeline::Build(const Progress& progress, const LoadStop& stop) {
  const size_t count = DemoDocuments().size();
  while (entries.size() < count) {
    if (stop && stop()) return false;
    if (!AddNext(stop)) return false;
    if (progress) progress(entries.size(), count);
  }
  return true;
}

// There must be a row left: the index is not checked here. A stopped load still appends its entry
// and adds its duration, so starts stay in step with the table.
bool Timeline::AddNext(const LoadStop& stop) {
  const DemoDocument& document = DemoDocuments()[entries.size()];
  TimelineEntry entry;
  const bool complete = LoadScene(entry, DataPath(document.file).c_str(), stop);
  entry.start = total;
  total += document.duration;
  entries.push_back(entry);
  return complete;
}

void Timeline::BuildEmpty(const std::vector<float>& durations) {
  for (float duration : durations) {
    entries.push_back(TimelineEntry{total, nullptr, nullptr});
    total += duration;
  }
}

float Timeline::MusicStart() const {
  if (entries.size() > 1) return entries[1].start;
  return entries.empty() ? 0.0f : entries[0].start;
}

// With starts 0, 10 and 25, t = 10 gives entry 1 and t = 99 gives entry 2. A time before the first
// start gives 0, and so does an empty timeline, so check for entries before indexing.
size_t Timeline::Select(float t) const {
  size_t i = 0;
  while (i + 1 < entries.size() && t >= entries[i + 1].start) ++i;
  return i;
}
