// The window's title: "demoplayer", and in a window (not fullscreen) also the
// scene shown, the demo time and the frame rate, refreshed a few times a
// second so that the title bar costs nothing per frame.
#pragma once

#include <cstdint>

class WindowTitle {
 public:
  static constexpr double RefreshSeconds = 0.25;

  // Called once per frame shown; true when the title text changed (then
  // read Text()). now is a monotonic clock in seconds; scene may be null.
  bool FrameShown(double now, float demoTime, const char* scene, bool fullscreen);
  const char* Text() const { return text; }

 private:
  char text[160] = "demoplayer";
  double intervalStart = -1;
  int framesInInterval = 0;
  bool wasFullscreen = false;
};
