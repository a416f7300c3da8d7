// What the player tells the viewer on the picture: a short message in the
// top left corner for each event (paused, the time and scene after a seek,
// the volume, a saved shot, a reload that failed), shown for two seconds and
// then faded out; with `o` a permanent line of time, scene and frame rate
// (and the GPU time of the last frame measured, with --stats);
// with ? or F1 the key list. Drawn into the window after the frame is
// presented, so it never reaches a saved or rendered picture. Times are the
// player's millisecond clock, not demo time: a message fades while paused.
//
// Ownership: the player owns it and its text overlay; the frame loop and the
// hooks post messages to it. Without an overlay (tests) it keeps its state
// and draws nothing. Nothing here allocates after construction.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/KeyTable.h"
#include "render/TextOverlay.h"

class OnScreenDisplay {
 public:
  static constexpr uint32_t ShownMilliseconds = 2000;  // at full strength
  static constexpr uint32_t FadeMilliseconds = 500;    // then fading out

  // overlay may be none. desktop: the key list has the desktop's keys.
  explicit OnScreenDisplay(std::unique_ptr<TextOverlay> overlay, bool desktop = true);

  // Replaces the message; shown from now.
  void Show(uint32_t now, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // The message's opacity at now: 1 while shown, falling to 0 as it fades.
  float MessageOpacity(uint32_t now) const;
  const char* Message() const { return message; }

  void ToggleStatusLine() { statusLine = !statusLine; }
  void ToggleKeyList() { keyList = !keyList; }
  bool StatusLineShown() const { return statusLine; }
  bool KeyListShown() const { return keyList; }

  // The GPU time of the last frame measured (--stats), added to the status
  // line from now on.
  void SetGpuMilliseconds(float milliseconds) { gpuMilliseconds = milliseconds; }
  // Once per frame shown, whatever is drawn: counts frames for the rate.
  // entry picks the scene name; total is the demo's length.
  void FrameShown(uint32_t now, float t, size_t entry, float total);
  const char* StatusText() const { return status; }
  // A "12.5 / 48.4 s  megpirosodik" description of demo time t.
  void Describe(char* text, size_t capacity, float t, size_t entry, float total) const;

  // Draws into framebuffer (the window, width x height) over what it holds;
  // true when it drew, leaving the viewport at that size.
  bool Draw(uint32_t now, uint32_t framebuffer, int width, int height);
  // Draws a letter into framebuffer, to be drawn over: the device prepares
  // what text needs at its first draw, which then falls on a warm-up rather
  // than on the first frame that shows text. Leaves the viewport at that size.
  void WarmUp(uint32_t framebuffer, int width, int height);

 private:
  std::unique_ptr<TextOverlay> overlay;
  std::vector<KeyListLine> keyLines;
  char message[256] = "";
  uint32_t messageShownAt = 0;
  bool hasMessage = false;
  bool statusLine = false, keyList = false;
  char status[256] = "";
  uint32_t rateIntervalStart = 0;
  int framesInInterval = 0;
  float rate = 0;  // frames per second over the last interval
  float gpuMilliseconds = -1;  // below 0: not measured
};
