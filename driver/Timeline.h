// The demo's fixed timeline: three scene documents shown one after another,
// in step with the music, which starts with the second entry. Loading reads
// the stub folder, builds the post-processor and loads every document,
// evaluating each document's main graph so that passes compile at load time.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "graph/Document.h"
#include "render/RenderTarget.h"
#include "render/SceneNode.h"

class PostProcessor;
class StubLibrary;

struct TimelineDocument {
  const wchar_t* file;
  float duration;  // seconds
};

// The entries of the demo, in order. Files are named inside the data folder
// (see DataFolder.h).
extern const TimelineDocument TimelineDocuments[3];
extern const wchar_t* const MusicFile;
// The rate the music is decoded at, for the audio device and for a captured video.
constexpr int MusicRate = 44100;  // Hz
// The demo's length as Timeline::Build adds it up, known before anything loads.
float DemoLength();
extern const wchar_t* const StubFolder;
extern const wchar_t* const StubPattern;

struct TimelineEntry {
  float start = 0;  // demo time in seconds
  Document* document = nullptr;
  SceneNode* scene = nullptr;  // the first graph's node named "MainScene"
};

// The stubs the post-processor takes from the library, by name.
extern const char* const PostProcessingStubs[5];
// The files of those stubs missing from the stub library, ", "-separated
// (empty when none is).
std::string MissingPostProcessingStubs();
// The files of the post-processor's stubs whose passes do not build, ", "-
// separated (empty when every pass builds or none was tried).
std::string FailingPostProcessingStubs(const PostProcessor* postProcessor, const StubLibrary* library);

// Reads every "*.shader" of the stub folder into the stub library (named by
// file name without folder and extension), then creates the post-processor.
void LoadStubs();
// The reading part of LoadStubs, from any folder (given with its trailing
// "/") into any library.
void AddStubsFromFolder(StubLibrary& library, const wchar_t* folder);

// Asked between documents and between the nodes (passes) of a document
// while loading; true stops the load there.
using LoadStop = std::function<bool()>;

// Fills an entry's document and scene; a missing or broken document leaves
// both none, and the entry shows black. False when stop ended it early.
bool LoadScene(TimelineEntry& entry, const wchar_t* path, const LoadStop& stop = {});

class Timeline {
 public:
  // Called after each loaded document with (done, total) for progress display.
  using Progress = std::function<void(size_t done, size_t total)>;

  // False when stop ended it early (the entries are then incomplete).
  bool Build(const Progress& progress = {}, const LoadStop& stop = {});
  // Loads the next document of the table as Build does, one per call; false
  // when stop ended it early.
  bool AddNext(const LoadStop& stop = {});
  // Entries without loading (tests): starts accumulate from the durations.
  void BuildEmpty(const std::vector<float>& durations);

  // The demo time at which the music starts: the second entry's start (the
  // first's when there is only one).
  float MusicStart() const;
  // The entry shown at demo time t: at a start time exactly, the later one.
  // Frames are drawn with RenderFrame (FrameOutput.h).
  size_t Select(float t) const;

  std::vector<TimelineEntry> entries;
  float total = 0;  // seconds, accumulated in float in table order
};
