// How a run played, for --stats: per timeline entry how long each frame shown
// stayed on screen (from its start to the next frame's), and when the music
// first reached the audio device compared with the demo time.
//
// Recording allocates nothing: every entry's times go into storage reserved
// up front; frames past it are counted (in fps) but not in the percentiles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

  void Add(size_t entry, float seconds);

  struct Summary {
    size_t frames = 0;
    double seconds = 0;  // on screen in all
    float first = 0, median = 0, p95 = 0, worst = 0;
  };
  Summary Summarize(size_t entry) const;

  // The report: the render size, a line per entry (named by its file) and the
  // music's start.
  void Print(std::FILE* out, const std::vector<std::string>& names, int width, int height) const;

  MusicStartStats music;

 private:
  struct Entry {
    std::vector<float> times;
    size_t frames = 0;
    double seconds = 0;
    float first = 0, worst = 0;
  };
  std::vector<Entry> entries;
};
