// The player in a web page: the same timeline, frame loop and session as on
// the desktop, stepped from the browser's animation frames. Loading, the
// warm-up and playing each take a step per frame, because the browser shows
// nothing until a frame's callback returns. The demo starts when it has
// loaded and the viewer has clicked "click to start" (browsers start audio
// only after a gesture); with ?t= the page renders that one frame and stops.
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/Logger.h"
#include "base/System.h"
#include "driver/DataFolder.h"
#include "driver/FrameLoop.h"
#include "driver/FrameStats.h"
#include "driver/PageParameters.h"
#include "driver/Session.h"
#include "driver/Timeline.h"
#include "platform/web/BrowserClock.h"
#include "platform/web/CanvasWindow.h"
#include "platform/web/WebAudio.h"
#include "platform/web/WebPage.h"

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
    if (audio.Init(1, 44100)) music = audio.CreateStreamFromFile(DataPath(MusicFile).c_str());
    else Log(Error, LOG_LOCATION("WebPlayer::StartPlaying"), "This browser offers no Web Audio: the demo plays silently");
    session.ShowLoadProgress();
    emscripten_request_animation_frame_loop([](double, void* self) -> EM_BOOL {
      return static_cast<WebPlayer*>(self)->Step();
    }, this);
  }

 private:
  enum class Stage { Loading, WarmingUp, WaitingForClick, Playing };

  // One animation frame; false once the demo has ended.
  bool Step() {
    if (stage == Stage::Loading) {
      if (!session.LoadDone()) {
        session.LoadNext();
        session.ShowLoadProgress();
        return true;
      }
      loop = std::make_unique<FrameLoop>(
          session.timeline, *session.window, clock, audio, music,
          FrameLoop::Output{session.renderTarget.get(), session.outputFramebuffer, session.width, session.height});
      stats = std::make_unique<FrameStats>(session.timeline.entries.size());
      loop->stats = stats.get();
      stage = Stage::WarmingUp;
    }
    if (stage == Stage::WarmingUp) {
      const size_t total = session.timeline.entries.size();
      if (warmedUp < total) {
        loop->RenderFinished(warmedUp++);
        session.ShowWarmUpProgress(warmedUp, total);
        return true;
      }
      stage = Stage::WaitingForClick;
    }
    if (stage == Stage::WaitingForClick) {
      if (!StartClicked()) return true;  // the full loading bar stays on the canvas
      loop->Start(parameters.start);
      stage = Stage::Playing;
    }
    if (loop->Frame()) return true;
    Finish();
    return false;
  }

  // The end (the timeline's, Escape or q): the music stops and the frame
  // statistics go to the console.
  void Finish() {
    audio.Free();
    std::vector<std::string> names;
    for (const TimelineDocument& document : TimelineDocuments) names.push_back(System::NarrowPath(document.file));
    stats->Print(stdout, names, session.width, session.height);
    std::fflush(stdout);
    ShowPageStatus("The end. Reload the page to see it again.");
    MarkPageDone();
  }

  PageParameters parameters;
  Session session;
  BrowserClock clock;
  AudioBackendWeb audio;
  AudioStream music = 0;
  std::unique_ptr<FrameLoop> loop;
  std::unique_ptr<FrameStats> stats;
  Stage stage = Stage::Loading;
  size_t warmedUp = 0;
};

}  // namespace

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
    BrowserWindowSize(width, height);
    width = std::clamp(width, 16, 8192);
    height = std::clamp(height, 16, 8192);
  }
  // The page lives as long as the player; it is never torn down.
  auto* player = new WebPlayer(parameters);
  if (!player->Open(width, height)) return 1;
  if (parameters.frameGiven) player->RenderOneFrame();
  else player->StartPlaying();
  return 0;
}
