#include "driver/Timeline.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "base/Logger.h"
#include "base/System.h"
#include "driver/DataFolder.h"
#include "loader/JSONDeserializer.h"
#include "render/Pass.h"
#include "render/PostProcessor.h"
#include "shaders/StubLibrary.h"

const TimelineDocument TimelineDocuments[3] = {
    {L"megtolt.grf", 10.0f},
    {L"megpirosodik.grf", 7.37f},
    {L"end.grf", 31.0f},
};
const wchar_t* const MusicFile = L"ilyen.mp3";

float DemoLength() {
  float total = 0;  // accumulated in float in table order, as Build does
  for (const TimelineDocument& document : TimelineDocuments) total += document.duration;
  return total;
}
const wchar_t* const StubFolder = L"engine/";
const wchar_t* const StubPattern = L"*.shader";

const char* const PostProcessingStubs[5] = {
    "postproc-fullscreen-vertex", "postproc-gaussianblur-horizontal-first", "postproc-gaussianblur-horizontal",
    "postproc-gaussianblur-vertical", "postproc-gaussianblur-blend",
};

std::string MissingPostProcessingStubs() {
  std::string missing;
  for (const char* name : PostProcessingStubs)
    if (!gStubLibrary || !gStubLibrary->GetStub(name))
      missing += (missing.empty() ? "" : ", ") + System::NarrowPath(DataPath(StubFolder).c_str()) + name + ".shader";
  return missing;
}

std::string FailingPostProcessingStubs(const PostProcessor* postProcessor, const StubLibrary* library) {
  if (!postProcessor || !library) return "";
  // The stubs of the passes that did not build, less those a pass that did
  // build uses as well (the shared vertex stub when one blur stub is broken).
  std::set<const Node*> failing, working;
  for (const Pass* pass :
       {&postProcessor->horizontalFirst, &postProcessor->horizontal, &postProcessor->vertical, &postProcessor->blend})
    for (const Node* stub : {pass->vertexShader.GetNode(), pass->fragmentShader.GetNode()})
      if (stub) (pass->IsReady() ? working : failing).insert(stub);
  std::vector<std::string> names(std::begin(PostProcessingStubs), std::end(PostProcessingStubs));
  if (std::find(names.begin(), names.end(), PostProcessor::BlendStubName()) == names.end())
    names.push_back(PostProcessor::BlendStubName());
  std::string stubs;
  for (const std::string& name : names) {
    const StubNode* stub = library->GetStub(name);
    if (stub && failing.count(stub) && !working.count(stub))
      stubs += (stubs.empty() ? "" : ", ") + System::NarrowPath(DataPath(StubFolder).c_str()) + name + ".shader";
  }
  return stubs;
}

void LoadStubs() {
  AddStubsFromFolder(*gStubLibrary, DataPath(StubFolder).c_str());
  gPostProcessor = new PostProcessor(*gStubLibrary);
}

namespace {

// A document's or stub's text, whole and NUL-terminated; none (with a line
// naming the file) when it cannot be read or holds a NUL byte, which no text
// of either kind has: read as a C string, everything after it would be lost
// without a word.
std::unique_ptr<char[]> ReadText(const wchar_t* path, const wchar_t* location, const char* kind) {
  size_t length = 0;
  std::unique_ptr<char[]> text(System::ReadFile(path, &length));
  if (!text) return nullptr;
  if (const void* nul = std::memchr(text.get(), 0, length)) {
    Log(Error, location, "%s: a NUL byte at byte %zu; %s is text and holds none", System::NarrowPath(path).c_str(),
        size_t(static_cast<const char*>(nul) - text.get()), kind);
    return nullptr;
  }
  return text;
}

}  // namespace

void AddStubsFromFolder(StubLibrary& library, const wchar_t* folder) {
  std::vector<std::wstring> files;
  System::ReadFilesInFolder(folder, StubPattern, files);
  const size_t folderLength = std::wstring(folder).size();
  const size_t extensionLength = std::wstring(L".shader").size();
  for (const std::wstring& path : files) {
    if (path.size() < folderLength + extensionLength) continue;
    std::wstring wideName = path.substr(folderLength, path.size() - folderLength - extensionLength);
    std::string name;
    for (wchar_t c : wideName) name.push_back(static_cast<char>(c));
    std::unique_ptr<char[]> text(ReadText(path.c_str(), LOG_LOCATION("AddStubsFromFolder"), "a stub"));
    if (!text) continue;
    library.AddStub(name, text.get());
    // The parser's own lines do not say which file they were about.
    if (!library.GetStub(name)->GetMetadata())
      Log(Error, LOG_LOCATION("AddStubsFromFolder"), "%s: not a shader stub (no :name line); left out",
          System::NarrowPath(path.c_str()).c_str());
  }
}

bool LoadScene(TimelineEntry& entry, const wchar_t* path, const LoadStop& stop) {
  std::unique_ptr<char[]> text(ReadText(path, LOG_LOCATION("LoadScene"), "a document"));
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
  const size_t count = std::size(TimelineDocuments);
  while (entries.size() < count) {
    if (stop && stop()) return false;
    if (!AddNext(stop)) return false;
    if (progress) progress(entries.size(), count);
  }
  return true;
}

bool Timeline::AddNext(const LoadStop& stop) {
  const TimelineDocument& document = TimelineDocuments[entries.size()];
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

size_t Timeline::Select(float t) const {
  size_t i = 0;
  while (i + 1 < entries.size() && t >= entries[i + 1].start) ++i;
  return i;
}
