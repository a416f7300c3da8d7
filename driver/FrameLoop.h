// The frame loop: demo time from the millisecond clock, the music started
// once the second entry begins (at the position of the frame's demo time), the frame event, one window message, Escape
// and the end of the timeline, then clear, pick the entry, render, present.
// Window, clock and audio come in through interfaces so tests can drive the
// loop with a fixed-step clock.
#pragma once

#include <cstdint>

#include "driver/Timeline.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/DisplayWindow.h"

class FrameLoop {
 public:
  struct Output {
    RenderTarget* renderTarget;  // none: entries are selected but nothing is drawn
    uint32_t framebuffer;        // where post-processing writes, 0 the window
    int width, height;           // render size
  };

  FrameLoop(Timeline& timeline, DisplayWindow& window, Clock& clock, AudioBackend& audio, AudioStream music,
            const Output& output);

  // Positions the music for a start at demo time startSeconds (playing at
  // once when the music would already be running) and takes the time base.
  void Start(float startSeconds);
  // One frame; false when the loop ends (Escape, or past the end without
  // looping), in which case nothing was drawn.
  bool Frame();
  // Frames until Frame ends it or the window asks to quit.
  void Run();

  bool loop = false;  // start again at the end instead of ending

  // What the last frame did, for tests.
  float lastTime = 0;
  size_t lastEntry = 0;
  bool musicStarted = false;

 private:
  float MusicStart() const;
  // Positions the music at demo time t and plays it.
  void StartMusicAt(float t);

  Timeline& timeline;
  DisplayWindow& window;
  Clock& clock;
  AudioBackend& audio;
  AudioStream music;
  Output output;
  uint32_t base = 0;
};
