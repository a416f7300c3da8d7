// How a run played, for --stats: per timeline entry how long each frame shown
// stayed on screen (from its start to the next frame's), and when the music
// first reached the audio device compared with the demo time.
//
// With a PassTimer, also the GPU time of each timed part of each frame, per
// entry as median and 95th percentile; and per frame the record a plot is
// drawn from (demo time, frame time, GPU time by part, seeks and pauses).
//
// Recording allocates nothing: every entry's times and the frame records go
// into storage reserved up front; frames past it are counted (in fps) but
// not in the percentiles or the plot.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "render/PassTimer.h"

struct MusicStartStats {
  bool measured = false;
  float demoTime = 0;       // when its first sample was handed to the device
  double position = 0;      // the stream's seconds at that sample
  float offset = 0;         // demoTime minus the demo time of that position
  uint64_t deviceFrame = 0; // frames the device had been given before it
  int bufferFrames = 0, rate = 0;
};

class FrameStats {
 public:
  explicit FrameStats(size_t entries, size_t framesPerEntry = 1 << 16);

  // The frame shown before, from its start to now; it completes the record
  // BeginFrame opened for it.
  void Add(size_t entry, float seconds);

  // What happened between the last frame and this one.
  enum Marks : uint8_t { Seeked = 1, PauseToggled = 2, Paused = 4 };
  struct FrameRecord {
    float t = 0;            // demo time, seconds
    float seconds = -1;     // on screen; below 0 while not known
    uint8_t entry = 0;
    uint8_t marks = 0;      // Marks
    uint8_t spanCount = 0;  // GPU parts measured; 0: none (yet)
    std::array<float, PassTimer::MaxSpans> gpu{};  // seconds per part, in drawing order
    std::array<uint8_t, PassTimer::MaxSpans> part{};  // each one's name in its entry's table (PartName)
  };
  // Opens the record of the frame about to be drawn; its number for the
  // PassTimer (frames past the storage get one that is never recorded).
  uint64_t BeginFrame(float t, size_t entry, uint8_t marks);
  // The GPU times of an earlier frame, when they come.
  void AddGpu(const PassTimer::FrameTimes& times);
  const std::vector<FrameRecord>& Frames() const { return frames; }
  // Parts are told apart by name, not by position: the passes drawn, and so
  // the positions, change from frame to frame. A name as FrameRecord::part
  // gives it; an entry's names beyond PartsPerEntry share one.
  static constexpr size_t PartsPerEntry = 32;
  const char* PartName(size_t entry, uint8_t part) const;
  // Frames whose GPU times came; frames the timer dropped.
  size_t GpuFrames() const { return gpuFrames; }
  size_t gpuDropped = 0;
  bool gpuUnavailable = false;  // measuring was asked for but the device has no timer queries

  struct GpuSummary {
    std::string name;
    size_t frames = 0;
    float median = 0, p95 = 0;  // seconds
  };
  // Per part of the entry's frames, a frame's spans of one name added up: the
  // scene passes as first timed, the post-processing parts, then "all parts".
  std::vector<GpuSummary> SummarizeGpu(size_t entry) const;

  struct Summary {
    size_t frames = 0;
    double seconds = 0;  // on screen in all
    float first = 0, median = 0, p95 = 0, worst = 0;
  };
  Summary Summarize(size_t entry) const;

  // The report: the render size, the time to the first frame, a line per entry (named by its file) and the
  // music's start.
  void Print(std::FILE* out, const std::vector<std::string>& names, int width, int height) const;

  MusicStartStats music;
  // The player's start and the first frame's presenting, on the frame clock
  // (microseconds); none shown: 0.
  uint64_t startMicroseconds = 0, firstShownMicroseconds = 0;

 private:
  struct Entry {
    std::vector<float> times;
    size_t frames = 0;
    double seconds = 0;
    float first = 0, worst = 0;
  };
  std::vector<Entry> entries;
  std::vector<FrameRecord> frames;
  struct PartNames {
    std::array<std::array<char, PassTimer::NameSize>, PartsPerEntry + 1> names;  // the last for the rest
    size_t count = 0;
  };
  uint8_t PartOf(size_t entry, const char* name);
  std::vector<PartNames> partNames;  // per entry
  size_t gpuFrames = 0;
  bool frameOpen = false;  // the last record waits for its time on screen
};
