// The demo's timeline: the documents of the content table (DemoContent.h)
// shown one after another, in step with the music, which starts with the
// second entry. Loading a document evaluates its main graph so that passes
// compile at load time, and names the passes that do not build.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "graph/Document.h"
#include "render/SceneNode.h"

struct TimelineEntry {
  float start = 0;  // demo time in seconds
  Document* document = nullptr;
  SceneNode* scene = nullptr;  // the first graph's node named "MainScene"
};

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
