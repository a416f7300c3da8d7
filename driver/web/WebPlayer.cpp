// The player in a web page: the same timeline, frame loop and session as on
// the desktop, stepped from the browser's animation frames. Loading, the
// warm-up and playing each take a step per frame, because the browser shows
// nothing until a frame's callback returns. The demo starts when it has
// loaded and, where the browser starts audio only after a gesture, the
// viewer has clicked "Click to start"; with ?t= the page renders that one
// frame and stops.
//
// The page's controls call the exported WebPlayer* functions between frames.
// At the end the demo waits on "The end" with a replay button; seeking
// from there plays again. Without ?size= the render size follows the player
// box on screen in device pixels, within the pixels of the ladder size the
// device keeps up at (measured after the warm-up, as natively).
//
// When the browser takes the WebGL context away the demo pauses under a
// message; when it gives it back, everything is loaded again behind the
// loading bar (the GPU objects are gone) and the demo goes on where it was.
//
// As natively, the on-screen display is drawn over each frame; with ?stats
// its status line is on and the GPU time of each pass is measured (where the
// browser offers timer queries) for the report at the end. Both are made
// again after a lost context.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/Logger.h"
#include "driver/DataFolder.h"
#include "driver/DemoContent.h"
#include "driver/DeviceRenderSize.h"
#include "driver/FrameLoop.h"
#include "driver/FrameStats.h"
#include "driver/OnScreenDisplay.h"
#include "driver/web/PageParameters.h"
#include "driver/Session.h"
#include "driver/SizeLadder.h"
#include "driver/Timeline.h"
#include "driver/WindowTitle.h"
#include "drawing/DrawingAPI.h"
#include "platform/web/BrowserClock.h"
#include "platform/web/CanvasWindow.h"
#include "platform/web/WebAudio.h"
#include "platform/web/WebPage.h"
#include "render/PassTimer.h"
#include "render/TextOverlay.h"

namespace {

// Where the file packager puts the data folder.
const char* const PackedDataFolder = "/data/";

class WebPlayer {
 public:
  explicit WebPlayer(const PageParameters& parameters) : parameters(parameters) {}

  // Opens the canvas and starts graphics; false after telling the viewer.
  bool Open(int width, int height) {
    std::string error;
    std::unique_ptr<CanvasWindow> window = CanvasWindow::Create(width, height, parameters.frameGiven, error);
    if (!window) {
      ShowPageError("Cannot play the demo here: " + error + ".");
      return false;
    }
    canvas = window.get();
    session.UseWindow(std::move(window), width, height);
    session.StartGraphics();
    return true;
  }

  // ?t=: load everything, render that frame into the canvas, and stop.
  void RenderOneFrame() {
    ShowCanvasOnly();
    while (!session.LoadDone()) session.LoadNext();
    session.RenderFrame(parameters.frameTime);
    MarkPageDone();
  }

  void StartPlaying() {
    // Without Web Audio (or without the music) the demo plays silently.
    if (audio.Init(1, MusicRate)) music = audio.CreateStreamFromFile(DataPath(MusicFile).c_str());
    else Log(Error, LOG_LOCATION("WebPlayer::StartPlaying"), "This browser offers no Web Audio: the demo plays silently");
    float start = 0;
    for (const DemoDocument& document : DemoDocuments()) {
      ShowPageScene(start, document.scene);
      start += document.duration;
    }
    ShowPageLength(DemoLength());
    MakeFrameExtras(parameters.stats, false);
    session.ShowLoadProgress();
    RunFrames();
  }

  // The page's controls.
  void TogglePause() {
    if (stage == Stage::Playing) loop->SetPaused(!loop->paused);
  }
  void Seek(float t) {
    if (stage == Stage::Playing) {
      loop->SeekTo(t);
    } else if (stage == Stage::Ended) {
      // Paused at the end: go there silently, then play from it.
      canvas->ForgetKeys();
      loop->SeekTo(t);
      loop->SetPaused(false);
      stage = Stage::Playing;
      RunFrames();
    }
  }
  void Replay() {
    if (stage != Stage::Playing && stage != Stage::Ended) return;
    if (stage == Stage::Playing) loop->SetPaused(false);
    Seek(0);
  }

 private:
  enum class Stage { Loading, WarmingUp, WaitingForClick, Playing, Ended, ContextLost };

  // The on-screen display (with the lines given on) and, with ?stats, the
  // pass timer: for the graphics as they are now, handed to the loop when
  // there is one.
  void MakeFrameExtras(bool statusLine, bool keyList) {
    display = std::make_unique<OnScreenDisplay>(std::make_unique<TextOverlay>(), false);
    if (statusLine) display->ToggleStatusLine();
    if (keyList) display->ToggleKeyList();
    if (parameters.stats) passTimer = std::make_unique<PassTimer>(*gDrawing);
    HandExtrasToLoop();
  }
  void HandExtrasToLoop() {
    if (!loop) return;
    loop->display = display.get();
    loop->passTimer = passTimer && passTimer->Available() ? passTimer.get() : nullptr;
    if (passTimer) stats->gpuUnavailable = !passTimer->Available();
  }
  // Before the graphics go: nothing of theirs may be used or freed after.
  void DropFrameExtras() {
    if (loop) {
      loop->display = nullptr;
      loop->passTimer = nullptr;
    }
    passTimer.reset();
    display.reset();
  }

  void RunFrames() {
    emscripten_request_animation_frame_loop([](double, void* self) -> EM_BOOL {
      return static_cast<WebPlayer*>(self)->Step();
    }, this);
  }

  // The context is gone: pause (once) under a message, and draw nothing.
  void LoseContext() {
    if (stage == Stage::ContextLost) return;
    stageBeforeLoss = stage;
    playAfterRestore = stage == Stage::Playing && !loop->paused;
    if (playAfterRestore) loop->SetPaused(true);
    stage = Stage::ContextLost;
    ShowPageContextLost(true);
  }

  // The context is back, empty: load everything again, then go on from the
  // stage the loss interrupted (lost and restored between two frames: the
  // stage it is in).
  void RestoreContext() {
    if (stage == Stage::ContextLost) stage = stageBeforeLoss;
    restoring = loop != nullptr;
    // The display's lines stay as the viewer set them.
    const bool statusLine = display && display->StatusLineShown(), keyList = display && display->KeyListShown();
    DropFrameExtras();
    session.RestartGraphics();
    MakeFrameExtras(statusLine, keyList);
    warmedUp = 0;
    resumeStage = stage;
    stage = Stage::Loading;
    session.ShowLoadProgress();
  }

  // One animation frame; false once the demo has ended.
  bool Step() {
    if (canvas->ContextLost()) {
      LoseContext();
      return true;  // frames go on, to see the restore
    }
    if (canvas->TakeContextRestored()) RestoreContext();
    if (stage == Stage::Loading) {
      if (!session.LoadDone()) {
        session.LoadNext();
        session.ShowLoadProgress();
        return true;
      }
      if (!loop) {
        loop = std::make_unique<FrameLoop>(session.timeline, *session.window, clock, audio, music, session.output);
        stats = std::make_unique<FrameStats>(session.timeline.entries.size());
        loop->stats = stats.get();
        HandExtrasToLoop();
      }
      stage = Stage::WarmingUp;
    }
    if (stage == Stage::WarmingUp) {
      const size_t total = session.timeline.entries.size();
      if (warmedUp < total) {
        loop->RenderFinished(warmedUp++);
        if (warmedUp == total && display) {
          // The on-screen display's first text, too (with ?stats, the first frame's).
          display->WarmUp(0, session.output.Width(), session.output.Height());
          gDrawing->SetViewport(0, 0, session.output.Width(), session.output.Height(), 0, 1);
          gDrawing->Finish();
        }
        session.ShowWarmUpProgress(warmedUp, total);
        return true;
      }
      if (restoring) return Resume();
      if (parameters.width == 0) {
        const RenderSize own{session.output.Width(), session.output.Height()};
        const RenderSize fitted = FitRenderSizeToDevice(session, *loop, "?size=WxH");
        if (!(fitted == own)) maxPixels = long(fitted.width) * fitted.height;
        FitToPage(true);
      }
      stage = Stage::WaitingForClick;
      MarkPageReady();
    }
    if (stage == Stage::WaitingForClick) {
      FitToPage(false);
      if (!StartClicked()) {
        canvas->ForgetKeys();
        return true;  // the full loading bar stays on the canvas
      }
      loop->Start(parameters.start);
      stage = Stage::Playing;
    }
    FitToPage(false);
    const double takenAt = clock.Milliseconds();  // the frame takes its demo time from this clock now
    if (loop->Frame()) {
      ShowPageFrame(loop->lastTime, loop->paused, takenAt, double(loop->lastTime) - session.timeline.MusicStart());
      const char* scene =
          loop->lastEntry < DemoDocuments().size() ? DemoDocuments()[loop->lastEntry].scene.c_str() : nullptr;
      if (title.FrameShown(clock.Milliseconds() / 1000.0, loop->lastTime, scene, false))
        canvas->SetTitle(title.Text());
      return true;
    }
    Finish();
    return false;
  }

  // After a restore: back where the loss found the demo.
  bool Resume() {
    restoring = false;
    ShowPageContextLost(false);
    stage = resumeStage;
    if (stage == Stage::Loading || stage == Stage::WarmingUp) stage = Stage::WaitingForClick;
    if (stage == Stage::WaitingForClick) MarkPageReady();  // "Click to start" again, where needed
    if (stage == Stage::Ended) {
      ShowPageEnded();
      return false;
    }
    if (stage == Stage::Playing && playAfterRestore) loop->SetPaused(false);
    playAfterRestore = false;
    return true;
  }

  // Without ?size=: the render size follows the player box (at once when
  // force, else after it changed).
  void FitToPage(bool force) {
    if (parameters.width != 0 || (!TakePageResized() && !force)) return;
    int width = 0, height = 0;
    PageCanvasSize(width, height);
    const RenderSize size = RenderSizeForSurface(width, height, maxPixels);
    if (size.width == session.output.Width() && size.height == session.output.Height()) return;
    canvas->Resize(size.width, size.height);
    session.SetRenderSize(size.width, size.height);
  }

  // The end of the timeline: the music pauses there, the frame statistics go
  // to the console, and the page offers a replay.
  void Finish() {
    loop->SetPaused(true);
    std::vector<std::string> names;
    for (const DemoDocument& document : DemoDocuments()) names.push_back(document.name);
    stats->Print(stdout, names, session.output.Width(), session.output.Height());
    std::fflush(stdout);
    canvas->SetTitle("demoplayer");
    title = WindowTitle();
    stage = Stage::Ended;
    ShowPageEnded();
  }

  PageParameters parameters;
  Session session;
  CanvasWindow* canvas = nullptr;  // the session's window
  BrowserClock clock;
  AudioBackendWeb audio;
  AudioStream music = 0;
  std::unique_ptr<FrameLoop> loop;
  std::unique_ptr<FrameStats> stats;
  std::unique_ptr<OnScreenDisplay> display;  // from StartPlaying on
  std::unique_ptr<PassTimer> passTimer;      // with ?stats
  WindowTitle title;
  Stage stage = Stage::Loading;
  size_t warmedUp = 0;
  long maxPixels = 0;  // the device's limit (0: none found)
  // Across a lost context: where the demo was, and whether it played.
  Stage stageBeforeLoss = Stage::Loading, resumeStage = Stage::Loading;
  bool playAfterRestore = false, restoring = false;
};

// The page lives as long as the player; it is never torn down.
WebPlayer* thePlayer = nullptr;

}  // namespace

// Called by the page's controls.
extern "C" {
EMSCRIPTEN_KEEPALIVE void WebPlayerTogglePause() {
  if (thePlayer) thePlayer->TogglePause();
}
EMSCRIPTEN_KEEPALIVE void WebPlayerSeek(double seconds) {
  if (thePlayer) thePlayer->Seek(float(seconds));
}
EMSCRIPTEN_KEEPALIVE void WebPlayerReplay() {
  if (thePlayer) thePlayer->Replay();
}
}

int main() {
  GetLogger().Subscribe(DebugOutputDelegate());
  SetDebugOutputMinimum(Warning);
  PageParameters parameters;
  std::string error;
  if (!ParsePageParameters(PageQuery(), DemoLength(), parameters, error)) {
    ShowPageError("demoplayer: " + error);
    return 2;
  }
  SetDataFolder(PackedDataFolder);
  int width = parameters.width, height = parameters.height;
  if (width == 0) {
    PageCanvasSize(width, height);
    const RenderSize size = RenderSizeForSurface(width, height, 0);
    width = size.width;
    height = size.height;
  }
  thePlayer = new WebPlayer(parameters);
  if (!thePlayer->Open(width, height)) return 1;
  if (parameters.frameGiven) thePlayer->RenderOneFrame();
  else thePlayer->StartPlaying();
  return 0;
}
