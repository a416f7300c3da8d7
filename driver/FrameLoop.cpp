#include "driver/FrameLoop.h"

#include <algorithm>
#include <cmath>

#include "driver/DataFolder.h"
#include "driver/DemoContent.h"
#include "driver/KeyTable.h"
#include "drawing/DrawingAPI.h"
#include "render/Drawable.h"

FrameLoop::FrameLoop(Timeline& timeline, DisplayWindow& window, Clock& clock, AudioBackend& audio,
                     AudioStream music, const FrameOutput& output)
    : timeline(timeline),
      window(window),
      clock(clock),
      audio(audio),
      music(music),
      output(output),
      drawableWidth(window.DrawableWidth()),
      drawableHeight(window.DrawableHeight()) {}

float FrameLoop::MusicStart() const { return timeline.MusicStart(); }

void FrameLoop::StartMusicAt(float t) {
  // Frames are not on a grid: the one that crosses the music's start is late
  // by up to a frame, so the stream begins that far in, not at 0.
  audio.SetPosition(music, audio.Seconds2Bytes(music, t - MusicStart()));
  audio.Play(music, false);
  musicStarted = true;
  musicStartPending = true;
}

void FrameLoop::MeasureFrame() {
  const uint64_t now = clock.Microseconds();
  if (frameShown) stats->Add(lastEntry, float(now - frameBegan) / 1e6f);
  frameBegan = now;
  frameShown = false;
  AudioPlaybackStart start;
  if (musicStartPending && !stats->music.measured && audio.PlaybackStart(music, start)) {
    MusicStartStats& measured = stats->music;
    measured.measured = true;
    measured.demoTime = ElapsedSeconds(start.milliseconds, base);
    measured.position = start.position;
    measured.offset = measured.demoTime - float(double(MusicStart()) + start.position);
    measured.deviceFrame = start.deviceFrame;
    measured.bufferFrames = start.bufferFrames;
    measured.rate = start.rate;
    musicStartPending = false;
  }
}

float FrameLoop::RenderFinished(size_t entry) {
  const uint64_t began = clock.Microseconds();
  RenderFrame(timeline, output, timeline.entries[entry].start);
  if (gDrawing) gDrawing->Finish();
  return float(clock.Microseconds() - began) / 1e6f;
}

bool FrameLoop::WarmUp(const std::function<void(size_t done, size_t total)>& progress, const LoadStop& stop) {
  const size_t count = timeline.entries.size();
  for (size_t i = 0; i < count; ++i) {
    if (stop && stop()) return false;
    RenderFinished(i);
    if (progress) progress(i + 1, count);
  }
  return true;
}

void FrameLoop::SetRange(float from, float to) {
  rangeFrom = from;
  rangeTo = to;
}

bool FrameLoop::PositionMusic(float t) {
  float first = timeline.entries.empty() ? 0.0f : timeline.entries[0].start;
  musicStarted = t > first && t >= MusicStart();
  float musicPosition = musicStarted ? t - MusicStart() : first;
  return audio.SetPosition(music, audio.Seconds2Bytes(music, musicPosition));
}

void FrameLoop::Start(float startSeconds) {
  float first = timeline.entries.empty() ? 0.0f : timeline.entries[0].start;
  musicStarted = false;
  if (startSeconds > first && startSeconds >= MusicStart()) StartMusicAt(startSeconds);
  else audio.SetPosition(music, audio.Seconds2Bytes(music, first));
  paused = false;
  base = TimeBase(clock.Milliseconds(), startSeconds);
}

float FrameLoop::Now() { return paused ? pausedAt : ElapsedSeconds(clock.Milliseconds(), base); }

void FrameLoop::SeekTo(float t) {
  t = std::clamp(t, 0.0f, timeline.total);
  marks |= FrameStats::Seeked;
  audio.Pause(music);  // silent before the music's start, and while paused
  if (!PositionMusic(t)) {
    // The stream played to its end and freed itself: open a fresh one.
    audio.FreeStream(music);
    music = audio.CreateStreamFromFile(DataPath(MusicFile).c_str());
    PositionMusic(t);
  }
  if (paused) {
    pausedAt = t;
    return;
  }
  if (musicStarted) audio.Play(music, false);
  // Whole milliseconds never before t, so that seeking to an entry's start
  // shows that entry.
  int64_t milliseconds = std::llround(double(t) * 1000.0);
  while (float(milliseconds) / 1000.0f < t) ++milliseconds;
  base = clock.Milliseconds() - static_cast<uint32_t>(milliseconds);
}

void FrameLoop::TogglePause(float t) {
  marks |= FrameStats::PauseToggled;
  if (!paused) {
    paused = true;
    pausedAt = t;
    audio.Pause(music);
    return;
  }
  paused = false;
  SeekTo(pausedAt);  // music and picture resume together from the held time
}

void FrameLoop::SetPaused(bool pause) {
  if (pause != paused) TogglePause(Now());
}

void FrameLoop::ApplyVolume() {
  audio.SetVolume(muted ? 0 : volume);
  if (!display) return;
  if (muted) display->Show(clock.Milliseconds(), "muted");
  else display->Show(clock.Milliseconds(), "volume %d%%", volume);
}

void FrameLoop::ShowPlace(float t) {
  if (!display) return;
  char place[192];
  display->Describe(place, sizeof place, t, timeline.entries.empty() ? 0 : timeline.Select(t), timeline.total);
  display->Show(clock.Milliseconds(), "%s", place);
}

bool FrameLoop::HandleKeys(float& t) {
  KeyPress press;
  while (window.TakeKeyPress(press)) {
    Command command;
    if (!CommandOf(press, command)) continue;
    const size_t entry = timeline.Select(t);
    switch (command) {
      case Command::Quit: return false;
      case Command::Pause:
        TogglePause(t);
        if (display) display->Show(clock.Milliseconds(), paused ? "paused" : "playing");
        break;
      case Command::SeekBack: SeekTo(t - 5); break;
      case Command::SeekForward: SeekTo(t + 5); break;
      case Command::SeekBackShort: SeekTo(t - 1); break;
      case Command::SeekForwardShort: SeekTo(t + 1); break;
      case Command::PreviousScene:
        // As chapters go: back to this one's start, or past it when just there.
        if (!timeline.entries.empty())
          SeekTo(timeline.entries[entry > 0 && t - timeline.entries[entry].start <= 2 ? entry - 1 : entry].start);
        break;
      case Command::NextScene:
        if (entry + 1 < timeline.entries.size()) SeekTo(timeline.entries[entry + 1].start);
        break;
      case Command::Restart: SeekTo(rangeFrom); break;
      case Command::VolumeDown:
      case Command::VolumeUp:
        volume = std::clamp(volume + (command == Command::VolumeUp ? 5 : -5), 0, 100);
        muted = false;
        ApplyVolume();
        continue;
      case Command::Mute:
        muted = !muted;
        ApplyVolume();
        continue;
      case Command::Fullscreen:
        window.ToggleFullscreen();  // the new size may arrive with a later message
        continue;
      case Command::StatusLine:
        if (display) display->ToggleStatusLine();
        continue;
      case Command::KeyList:
        if (display) display->ToggleKeyList();
        continue;
      case Command::Shot:
      case Command::Reload:
        if (hooks) hooks->KeyPressed(press, t);
        continue;
    }
    t = Now();
    if (command != Command::Pause) ShowPlace(t);
  }
  return true;
}

bool FrameLoop::Frame() {
  if (stats) MeasureFrame();
  float t = Now();
  lastTime = t;
  if (!musicStarted && !paused && t >= MusicStart()) StartMusicAt(t);
  window.PumpMessage();
  if (window.EscapeState()) return false;
  if (window.TakeResized() && hooks) hooks->WindowChanged();
  if (!HandleKeys(t)) return false;
  if (window.DrawableWidth() != drawableWidth || window.DrawableHeight() != drawableHeight) {
    drawableWidth = window.DrawableWidth();
    drawableHeight = window.DrawableHeight();
    if (hooks) hooks->WindowChanged();
  }
  if (t > RangeEnd()) {
    if (!loop) return false;
    if (rangeFrom > 0 || rangeTo >= 0) {
      // A rehearsed section: back to its start, the music repositioned.
      SeekTo(rangeFrom);
      t = Now();
    } else {
      // A new round starts with the music silent: stop the old stream
      // (unless it has ended and freed itself) and open a fresh one.
      audio.FreeStream(music);
      music = audio.CreateStreamFromFile(DataPath(MusicFile).c_str());
      Start(0);
      marks |= FrameStats::Seeked;
      return Frame();
    }
  }
  lastTime = t;

  if (hooks) hooks->BeforeDraw(t);
  lastEntry = timeline.Select(t);
  if (stats) {
    const uint64_t number = stats->BeginFrame(t, lastEntry, marks | (paused ? FrameStats::Paused : 0));
    if (passTimer) passTimer->BeginFrame(number);
  }
  marks = 0;
  gPassTimer = stats ? passTimer : nullptr;
  RenderFrame(timeline, output, t);
  gPassTimer = nullptr;
  if (stats && passTimer) {
    passTimer->EndFrame();
    bool measured = false;
    while (passTimer->TakeFinished(gpuTimes)) {
      stats->AddGpu(gpuTimes);
      measured = true;
    }
    if (measured && display) {
      float seconds = 0;
      for (size_t i = 0; i < gpuTimes.count; ++i) seconds += gpuTimes.spans[i].seconds;
      display->SetGpuMilliseconds(seconds * 1e3f);
    }
    stats->gpuDropped = passTimer->Dropped();
  }
  if (hooks) hooks->AfterDraw(t);
  // Presenting blits into the window by name; with the window's framebuffer
  // bound as well, Mesa checks the window's size at the blit and follows a
  // resize (unbound, it kept presenting a buffer of the old size).
  if (gDrawing && output.Framebuffer() != 0) {
    gDrawing->SetFramebuffer(0);
    gDrawing->PresentFramebuffer(output.Framebuffer(), output.Width(), output.Height(), window.DrawableWidth(),
                                 window.DrawableHeight());
  }
  if (display) {
    // Over the presented picture, so that no shot or rendered frame holds it.
    const uint32_t now = clock.Milliseconds();
    display->FrameShown(now, t, lastEntry, timeline.total);
    // The next frame's scene pass draws with the viewport post-processing
    // leaves, the render size: put it back.
    if (display->Draw(now, 0, window.DrawableWidth(), window.DrawableHeight()) && gDrawing)
      gDrawing->SetViewport(0, 0, output.Width(), output.Height(), 0, 1);
  }
  window.Present();
  if (stats && !stats->firstShownMicroseconds) stats->firstShownMicroseconds = clock.Microseconds();
  frameShown = true;
  return true;
}

void FrameLoop::Run() {
  // A slow frame (a document asking for a huge instanced draw) still hears
  // Escape and quit requests between the parts of its draws.
  bool escaped = false;
  Drawable::SetStop([&] {
    while (window.PumpMessage()) {
    }
    escaped = escaped || window.EscapeState();
    return escaped || window.QuitRequested();
  });
  while (!escaped && Frame() && !window.QuitRequested()) {
  }
  Drawable::SetStop({});
}
