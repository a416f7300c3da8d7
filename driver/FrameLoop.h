// The frame loop: demo time from the millisecond clock, the music started
// once the second entry begins (at the position of the frame's demo time), one
// window message, Escape and the end of the timeline, then the frame
// (RenderFrame, FrameOutput.h) and present. Window, clock and audio come in
// through interfaces so tests can drive the loop with a fixed-step clock; the
// frame output is the session's, held by reference.
//
// Keys while playing (KeyTable.h): Space or p pauses and resumes (the time
// base moves by the pause), Left/Right seek 5 s (1 s with Shift), Page Up goes
// to the start of the entry shown (in its first 2 s: of the one before), Page
// Down to the next entry's, Home to the start of the range, 9/0 and m change
// the volume and mute, q ends like Escape, f toggles fullscreen, o and ? (F1)
// the on-screen status line and key list. Every seek positions the music as a
// start at that time would. Other keys go to the hooks, and so does a change
// of the window's drawable size. The on-screen display, when there is one,
// tells of each and is drawn into the window after the frame is presented.
#pragma once

#include <cstdint>
#include <functional>

#include "driver/FrameHooks.h"
#include "driver/FrameOutput.h"
#include "driver/FrameStats.h"
#include "driver/OnScreenDisplay.h"
#include "driver/Timeline.h"
#include "platform/AudioBackend.h"
#include "platform/Clock.h"
#include "platform/DisplayWindow.h"

class FrameLoop {
 public:
  FrameLoop(Timeline& timeline, DisplayWindow& window, Clock& clock, AudioBackend& audio, AudioStream music,
            const FrameOutput& output);

  // Before Start: one frame of every entry, at its start, drawn into the
  // output and finished. The device generates code for each new draw state
  // at its first draw; done here, under the loading bar, that cost neither
  // counts against demo time nor freezes the picture at a cut. progress
  // follows each entry; stop, asked before each, ends it early (false).
  bool WarmUp(const std::function<void(size_t done, size_t total)>& progress = {},
              const LoadStop& stop = {});
  // Renders one frame of entry at its start into the output and waits for
  // the device to finish it; the seconds that took.
  float RenderFinished(size_t entry);

  // Plays the section from..to of demo time (to below 0: the end of the
  // timeline); with loop each round starts again at from. Home goes to from.
  void SetRange(float from, float to);
  // Positions the music for a start at demo time startSeconds (playing at
  // once when the music would already be running) and takes the time base.
  void Start(float startSeconds);
  // One frame; false when the loop ends (Escape or q, or past the end
  // without looping), in which case nothing was drawn.
  bool Frame();
  // Frames until Frame ends it or the window asks to quit.
  void Run();

  // Goes to demo time t (held within the timeline), keeping pause as it is.
  void SeekTo(float t);
  // Pauses or resumes as Space does (a page's play button).
  void SetPaused(bool pause);

  bool loop = false;              // start again at the end instead of ending
  FrameHooks* hooks = nullptr;    // none: only the loop's own keys
  FrameStats* stats = nullptr;    // none: nothing measured
  // With stats: the GPU time of the parts of each frame (published as
  // gPassTimer while the frame is drawn). None: no timer query at all.
  PassTimer* passTimer = nullptr;
  OnScreenDisplay* display = nullptr;  // none: nothing told on screen
  int volume = 100;               // percent, as last given to the audio
  bool muted = false;

  // What the last frame did, for tests.
  float lastTime = 0;
  size_t lastEntry = 0;
  bool musicStarted = false;
  bool paused = false;

 private:
  float MusicStart() const;
  // Positions the music at demo time t and plays it.
  void StartMusicAt(float t);
  float Now();
  // Sets the music's position for demo time t and whether it runs there;
  // false when the stream did not take it.
  bool PositionMusic(float t);
  void TogglePause(float t);
  // Volume and mute to the audio, and on screen.
  void ApplyVolume();
  // Tells where the demo is now (after a seek).
  void ShowPlace(float t);
  // Applies the pending key presses; false when one ends the loop. t follows
  // any seek.
  bool HandleKeys(float& t);
  float RangeEnd() const { return rangeTo < 0 ? timeline.total : rangeTo; }
  void MeasureFrame();

  Timeline& timeline;
  DisplayWindow& window;
  Clock& clock;
  AudioBackend& audio;
  AudioStream music;
  const FrameOutput& output;
  uint32_t base = 0;
  uint64_t frameBegan = 0;  // microseconds, for stats
  bool frameShown = false;  // the frame that began then was presented
  bool musicStartPending = false;  // started; its start not measured yet
  float pausedAt = 0;  // the demo time held while paused
  uint8_t marks = 0;   // FrameStats::Marks since the last frame drawn
  PassTimer::FrameTimes gpuTimes;  // reused for each frame's results
  float rangeFrom = 0, rangeTo = -1;
  int drawableWidth, drawableHeight;  // as last seen, to tell the hooks of a change
};
