#include "driver/FrameLoop.h"

#include "drawing/DrawingAPI.h"
#include "nodes/SceneTime.h"

FrameLoop::FrameLoop(Timeline& timeline, DisplayWindow& window, Clock& clock, AudioBackend& audio,
                     AudioStream music, const Output& output)
    : timeline(timeline), window(window), clock(clock), audio(audio), music(music), output(output) {}

float FrameLoop::MusicStart() const {
  // With a single entry there is no second start: play from the beginning.
  if (timeline.entries.size() > 1) return timeline.entries[1].start;
  return timeline.entries.empty() ? 0.0f : timeline.entries[0].start;
}

void FrameLoop::StartMusicAt(float t) {
  // Frames are not on a grid: the one that crosses the music's start is late
  // by up to a frame, so the stream begins that far in, not at 0.
  audio.SetPosition(music, audio.Seconds2Bytes(music, t - MusicStart()));
  audio.Play(music, false);
  musicStarted = true;
}

void FrameLoop::Start(float startSeconds) {
  float first = timeline.entries.empty() ? 0.0f : timeline.entries[0].start;
  musicStarted = false;
  if (startSeconds > first && startSeconds >= MusicStart()) StartMusicAt(startSeconds);
  else audio.SetPosition(music, audio.Seconds2Bytes(music, first));
  base = TimeBase(clock.Milliseconds(), startSeconds);
}

bool FrameLoop::Frame() {
  float t = ElapsedSeconds(clock.Milliseconds(), base);
  lastTime = t;
  if (!musicStarted && t >= MusicStart()) StartMusicAt(t);
  GetFrameEvent().Fire(t);
  window.PumpMessage();
  if (window.EscapeState()) return false;
  if (t > timeline.total) {
    if (!loop) return false;
    // A new round starts with the music silent: stop the old stream (unless
    // it has ended and freed itself) and open a fresh one.
    audio.FreeStream(music);
    music = audio.CreateStreamFromFile(kMusicFile);
    Start(0);
    return Frame();
  }

  if (gDrawing) {
    gDrawing->SetFramebuffer(output.framebuffer);
    gDrawing->Clear(true, true, 0);
  }
  lastEntry = timeline.Select(t);
  timeline.RenderEntry(timeline.entries[lastEntry], t, output.renderTarget);
  window.Present(output.framebuffer, output.width, output.height);
  return true;
}

void FrameLoop::Run() {
  while (Frame() && !window.QuitRequested()) {
  }
}
