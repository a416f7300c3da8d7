/*
 * Swaps rewritten documents and stub files into a running timeline. A changed path enters at
 * FileChanged, which picks the matching document or the whole stub set; ReloadAll sends everything
 * through the same two reload methods. Both build a fresh copy beside the current one. If that
 * fails they log it, set a failure flag for HasError and leave the current one in place; otherwise
 * they swap, clear the flag and go on to WarmUp.
 */
#include "driver/desktop/LiveReload.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "base/InputFile.h"
#include "base/Logger.h"
#include "base/System.h"
#include "driver/BuildReport.h"
#include "driver/DataFolder.h"
#include "driver/DemoContent.h"
#include "driver/PostProcessing.h"
#include "loader/UnloadDocument.h"
#include "render/Pass.h"
#include "render/PostProcessor.h"
#include "shaders/StubLibrary.h"

LiveSources DemoSources() {
  LiveSources sources;
  // The order here becomes the index that pairs a document with its timeline entry, so it has to
  // match the order of the entries.
  for (const DemoDocument& document : DemoDocuments()) sources.documents.push_back(DataPath(document.file));
  sources.stubFolder = DataPath(StubFolder);
  return sources;
}

// The failure flags are sized from the entries present now, so the timeline must be filled before
// this is constructed.
LiveReload::LiveReload(Timeline& timeline, const FrameOutput* output, LiveSources sources)
    : timeline(timeline),
      output(output),
      sources(std::move(sources)),
      documentFailed(timeline.entries.size(), false) {}

namespace {

// Keeps the trailing slash: "data/a.json" gives "data/". Without a slash, rfind's npos plus 1
// wraps to 0 and the result is empty.
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

}  // namespace

std::vector<std::string> LiveReload::Folders() const { return SourceFolders(sources); }

std::vector<std::string> SourceFolders(const LiveSources& sources) {
  std::vector<std::string> folders;
  auto add = [&](const std::string& folder) {
    for (const std::string& known : folders)
      if (known == folder) return;
    folders.push_back(folder);
  };
  for (const std::wstring& document : sources.documents) add(FolderOf(System::NarrowPath(document.c_str())));
  add(System::NarrowPath(sources.stubFolder.c_str()));
  return folders;
}

bool LiveReload::FileChanged(const std::string& path, float t) {
  for (size_t i = 0; i < sources.documents.size() && i < timeline.entries.size(); ++i)
    if (path == System::NarrowPath(sources.documents[i].c_str())) return ReloadDocument(i, t);
  std::string stubFolder = System::NarrowPath(sources.stubFolder.c_str());
  // The folder must match exactly, so a stub in a subfolder is ignored. One changed stub reloads
  // the whole set.
  if (FolderOf(path) == stubFolder && path.ends_with(".shader")) return ReloadStubs(t);
  return false;
}

void LiveReload::ReloadAll(float t) {
  // Results are dropped on purpose of the loop: one failed document does not keep the rest from
  // reloading.
  for (size_t i = 0; i < sources.documents.size() && i < timeline.entries.size(); ++i) ReloadDocument(i, t);
  ReloadStubs(t);
}

bool LiveReload::HasError() const {
  if (stubsFailed) return true;
  for (bool failed : documentFailed)
    if (failed) return true;
  return false;
}

bool LiveReload::ReloadDocument(size_t index, float t) {
  TimelineEntry& entry = timeline.entries[index];
  const std::string path = System::NarrowPath(sources.documents[index].c_str());
  // Gone, or something else in its place: said once, as the watch reports
  // the deletion once; the file's own read errors would say less.
  struct stat info;
  const bool found = stat(path.c_str(), &info) == 0;
  if (!found || !S_ISREG(info.st_mode)) {
    const std::string what = !found            ? (errno == ENOENT ? "deleted" : std::strerror(errno))
                             : "now " + std::string(InputFile::KindOf(info.st_mode)) + ", not a file";
    Log(Error, LOG_LOCATION("LiveReload::ReloadDocument"), "%s: %s; the previous version goes on",
        path.c_str(), what.c_str());
    documentFailed[index] = true;
    return false;
  }
  // Loaded into a separate entry so that a failure leaves the playing one untouched.
  TimelineEntry fresh;
  fresh.start = entry.start;
  LoadScene(fresh, sources.documents[index].c_str());  // builds every pass of the main graph

  const int failedPasses = fresh.document ? int(JudgeDocument(*fresh.document).failed.size()) : 0;
  if (!fresh.document || !fresh.scene || failedPasses) {
    if (!fresh.document)
      Log(Error, LOG_LOCATION("LiveReload::ReloadDocument"), "%s: NOT LOADED; the previous version goes on",
          path.c_str());
    else if (!fresh.scene)
      Log(Error, LOG_LOCATION("LiveReload::ReloadDocument"),
          "%s: MainScene MISSING; the previous version goes on", path.c_str());
    else
      Log(Error, LOG_LOCATION("LiveReload::ReloadDocument"),
          "%s: passes: %d failed; the previous version goes on", path.c_str(), failedPasses);
    UnloadDocument(fresh.document);
    documentFailed[index] = true;
    return false;
  }

  // The entry gets its new document and scene before the old document is unloaded, so the timeline
  // never points at a destroyed one.
  Document* previous = entry.document;
  entry.document = fresh.document;
  entry.scene = fresh.scene;
  UnloadDocument(previous);
  documentFailed[index] = false;
  Log(Info, LOG_LOCATION("LiveReload::ReloadDocument"), "%s: reloaded", path.c_str());
  WarmUp(index, t);
  return true;
}

bool LiveReload::ReloadStubs(float t) {
  const std::string folder = System::NarrowPath(sources.stubFolder.c_str());
  StubSet fresh = ReadStubs(sources.stubFolder.c_str());
  // Prepare has to succeed before UseStubs, since the set is moved away there and the previous
  // stubs stay in use until then.
  if (!fresh.postProcessor->Prepare()) {
    Log(Error, LOG_LOCATION("LiveReload::ReloadStubs"),
        "%s: post-processing: FAILED; the previous stubs go on", folder.c_str());
    if (const std::string failing = FailingPostProcessingStubs(fresh.postProcessor.get(), fresh.library.get());
        !failing.empty())
      Log(Error, LOG_LOCATION("LiveReload::ReloadStubs"), "%s does not build", failing.c_str());
    stubsFailed = true;
    return false;
  }
  UseStubs(std::move(fresh));
  stubsFailed = false;
  Log(Info, LOG_LOCATION("LiveReload::ReloadStubs"), "%s: stubs reloaded", folder.c_str());
  // Select's result indexes the entries in WarmUp, hence the check for an empty timeline.
  if (!timeline.entries.empty()) WarmUp(timeline.Select(t), t);
  return true;
}

void LiveReload::WarmUp(size_t index, float t) {
  if (!output || !output->Target()) return;
  // An entry not being shown is warmed up at its own start.
  RenderFrame(timeline, *output, timeline.Select(t) == index ? t : timeline.entries[index].start);
}
