#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "base/Logger.h"
#include "drawing/DrawingAPI.h"
#include "driver/desktop/AudioCallLog.h"
#include "driver/DataFolder.h"
#include "driver/DemoContent.h"
#include "driver/DemoVersion.h"
#include "driver/DeviceRenderSize.h"
#include "driver/FrameLoop.h"
#include "driver/desktop/LiveReload.h"
#include "driver/desktop/Modes.h"
#include "driver/desktop/PlayerHooks.h"
#include "driver/desktop/RenderSizeCache.h"
#include "driver/SizeLadder.h"
#include "driver/Session.h"
#include "driver/desktop/SessionSDL.h"
#include "driver/StatsPlot.h"
#include "platform/desktop/AudioBackendSDL.h"
#include "platform/desktop/ClockSDL.h"
#include "platform/desktop/DisplayWindowSDL.h"
#include "platform/desktop/ProcessMemory.h"
#include "platform/desktop/Signals.h"
#include "platform/desktop/StagedFile.h"
#include "render/Drawable.h"

namespace {

// The device --audio-device names: a number from --list-audio-devices or a
// device's name; 1 (the system's default output) when none is given, 0 when
// the named one is not there.
int ChooseAudioDevice(AudioBackend& audio, const std::string& wanted) {
  if (wanted.empty()) return 1;
  AudioDeviceInfo info;
  for (int n = 1; audio.GetDeviceInfo(n, info); ++n)
    if (info.name == wanted || std::to_string(n) == wanted) return n;
  return 0;
}

// The audio steps of start-up: list the devices, start the chosen one, open
// the music. A failure is logged and the demo runs silently.
AudioStream StartAudio(AudioBackend& audio, int device) {
  AudioDeviceInfo info;
  for (int n = 1; audio.GetDeviceInfo(n, info); ++n)
    if (info.enabled) Log(Info, L"[WinMain():83]: ", "dev %d: %s\n", n, info.name.c_str());
  if (!audio.Init(device, MusicRate)) {
    Log(Error, L"[WinMain():86]: ", "Can't initialize BASS");
    const std::string why = audio.InitFailure();
    std::fprintf(stderr, "demoplayer: no audio device: playing without sound%s%s%s\n", why.empty() ? "" : " (SDL: ",
                 why.c_str(), why.empty() ? "" : ")");
  }
  return audio.CreateStreamFromFile(DataPath(MusicFile).c_str());
}

// Stands in for the audio device with --mute: every call fails silently.
class NoAudio final : public AudioBackend {
 public:
  bool GetDeviceInfo(int, AudioDeviceInfo&) override { return false; }
  bool Init(int, int) override { return true; }  // nothing to start: no "Can't initialize" line
  AudioStream CreateStreamFromFile(const wchar_t*) override { return 0; }
  uint64_t Seconds2Bytes(AudioStream, double) override { return InvalidPosition; }
  bool SetPosition(AudioStream, uint64_t) override { return false; }
  bool Play(AudioStream, bool) override { return false; }
  bool Pause(AudioStream) override { return false; }
  bool FreeStream(AudioStream) override { return false; }
  bool Free() override { return false; }
};

// Without --size, a device that cannot draw the window's size at 30 fps
// renders at the largest size of the ladder it can (else the smallest),
// scaled to the screen. The choice is remembered per device; a device met for
// the first time (or --measure) starts at the smallest size and measures.
struct LadderStart {
  RenderSize largest;
  std::string cachePath, device;
  bool measure = true;
};

// Before the warm-up: the render size remembered for this device, else the
// smallest, to be measured.
LadderStart StartOnLadder(Session& session, bool measure) {
  LadderStart ladder;
  ladder.largest = {session.output.Width(), session.output.Height()};
  ladder.cachePath = RenderSizeCachePath();
  ladder.device = RenderSizeDeviceKey(gDrawing->DeviceName(), session.window->DrawableWidth(),
                                      session.window->DrawableHeight(), DemoVersion());
  RenderSize size = SizeLadder[std::size(SizeLadder) - 1];
  RenderSize remembered{0, 0};
  if (!measure && !ladder.cachePath.empty() &&
      FindRememberedRenderSize(ReadRenderSizeCache(ladder.cachePath), ladder.device, remembered) &&
      remembered.width <= ladder.largest.width && remembered.height <= ladder.largest.height) {
    ladder.measure = false;
    size = remembered;
    Log(Info, LOG_LOCATION("RunPlayer"),
        "Rendering at %dx%d, as measured on this device before (--measure measures again, --size WxH forces a "
        "size)",
        size.width, size.height);
  }
  if (size != ladder.largest) session.SetRenderSize(size.width, size.height);
  return ladder;
}

// After the warm-up at the smallest size: the size this device reaches, each
// size measured on one finished frame of every entry (the slowest counting),
// then remembered.
void MeasureRenderSize(Session& session, FrameLoop& loop, const LadderStart& ladder) {
  auto frameSeconds = [&](RenderSize size) { return SlowestFrameAt(session, loop, size); };
  const RenderSizeChoice choice = ChooseRenderSize(ladder.largest, frameSeconds);
  UseRenderSize(session, loop, choice.size);
  if (choice.size != ladder.largest)
    Log(Warning, LOG_LOCATION("RunPlayer"),
        "Rendering at %dx%d, scaled to the screen: this device draws it at %.1f fps, %dx%d at about %.1f "
        "(30 wanted); --size WxH forces a size, --measure measures again",
        choice.size.width, choice.size.height, choice.seconds > 0 ? 1.0 / choice.seconds : 0.0,
        choice.larger.width, choice.larger.height, choice.largerSeconds > 0 ? 1.0 / choice.largerSeconds : 0.0);
  if (ladder.cachePath.empty()) {
    Log(Info, LOG_LOCATION("RunPlayer"), "Measured the render size on this device: %dx%d (no cache folder to keep it in)",
        choice.size.width, choice.size.height);
    return;
  }
  std::string error;
  if (!WriteRenderSizeCache(ladder.cachePath,
                            RememberRenderSize(ReadRenderSizeCache(ladder.cachePath), ladder.device, choice.size),
                            error)) {
    Log(Warning, LOG_LOCATION("RunPlayer"), "Cannot remember the render size for the next start: %s", error.c_str());
    return;
  }
  Log(Info, LOG_LOCATION("RunPlayer"), "Measured the render size on this device: %dx%d, remembered in %s",
      choice.size.width, choice.size.height, ladder.cachePath.c_str());
}

}  // namespace

int RunPlayer(const Options& options) {
  ClockSDL clock;
  const uint64_t startedAt = clock.Microseconds();
  if (!DisplayAvailable()) {
    std::fprintf(stderr, "demoplayer: no display to play on; render the demo with --capture instead\n");
    return 1;
  }
  // Told before the run rather than after it.
  if (std::string why; !options.statsPlot.empty() && !StagedFile::CheckTarget(options.statsPlot, why)) {
    std::fprintf(stderr, "demoplayer: cannot write the plot %s: %s\n", options.statsPlot.c_str(), why.c_str());
    return 1;
  }
  InstallQuitSignalHandlers();  // before audio start-up, so an early SIGINT still ends cleanly
  // Watching starts before loading, so that a file saved meanwhile is
  // reloaded at the first frame.
  std::unique_ptr<FileWatch> watch;
  if (options.watch) {
    watch = std::make_unique<FileWatch>();
    for (const std::string& folder : SourceFolders(DemoSources())) {
      std::string error;
      if (!watch->AddFolder(folder, error)) {
        std::fprintf(stderr, "demoplayer: --watch: %s\n", error.c_str());
        return 1;
      }
    }
  }
  std::unique_ptr<AudioBackend> audio;
  if (options.mute) {
    audio = std::make_unique<NoAudio>();
  } else {
    auto device = std::make_unique<AudioBackendSDL>();
    device->SetVolume(options.volume);
    audio = std::move(device);
  }
  if (const char* log = std::getenv("DEMOPLAYER_AUDIO_LOG"); log && *log)
    audio = std::make_unique<AudioCallLog>(std::move(audio), log);
  const int device = ChooseAudioDevice(*audio, options.audioDevice);
  if (device == 0) {
    std::fprintf(stderr, "demoplayer: no audio device '%s'; see --list-audio-devices\n", options.audioDevice.c_str());
    return 1;
  }
  AudioStream music = StartAudio(*audio, device);
  bool plotWritten = true;

  {
    Session session;  // its end is graphics tear-down, before the audio shuts down
    WindowOptions windowOptions;
    windowOptions.renderWidth = options.width;
    windowOptions.renderHeight = options.height;
    windowOptions.windowed = options.windowed;
    windowOptions.vsync = options.vsync;
    windowOptions.display = options.display;
    // A window that fits the desktop rather than one cut off on every side,
    // whether opened with --windowed or left fullscreen for with f.
    int usableWidth = 0, usableHeight = 0;
    if (!UsableDesktopSize(options.windowed ? 0 : options.display, usableWidth, usableHeight))
      usableWidth = usableHeight = 0;
    const RenderSize windowSize =
        WindowedSize({options.width, options.height}, options.sizeGiven, usableWidth, usableHeight);
    windowOptions.windowWidth = windowSize.width;
    windowOptions.windowHeight = windowSize.height;
    if (options.windowed && !options.sizeGiven) {
      windowOptions.renderWidth = windowSize.width;
      windowOptions.renderHeight = windowSize.height;
    }
    std::string error;
    if (!OpenSessionWindow(session, windowOptions, error)) {
      std::fprintf(stderr, "demoplayer: cannot create the window or its OpenGL 4.5 context: %s\n",
                   error.c_str());
      audio->Free();
      return 1;
    }
    // Loading, warm-up and sizing render too: a slow draw hears the viewer
    // between its parts (the frame loop asks the window itself).
    Drawable::SetStop([&] { return session.ViewerQuit(); });
    if (!session.Load(true)) {  // the viewer quit while loading
      Drawable::SetStop({});
      audio->Free();
      return ExitCodeAfterQuitSignal(0);
    }

    LadderStart ladder;
    if (!options.sizeGiven) ladder = StartOnLadder(session, options.measure);
    FrameLoop loop(session.timeline, *session.window, clock, *audio, music, session.output);
    if (!loop.WarmUp([&](size_t done, size_t total) { session.ShowWarmUpProgress(done, total); },
                     [&] { return session.ViewerQuit(); })) {
      Drawable::SetStop({});
      audio->Free();
      return ExitCodeAfterQuitSignal(0);
    }
    if (!options.sizeGiven && ladder.measure) MeasureRenderSize(session, loop, ladder);
    Drawable::SetStop({});
    if (session.ViewerQuit()) {
      audio->Free();
      return ExitCodeAfterQuitSignal(0);
    }
    loop.loop = options.loop;
    PlayerHooks hooks(session.timeline, session.output, clock, watch.get(), DemoSources());
    hooks.onWindowChanged = [&] { session.FitOutputToWindow(); };
    hooks.titleWindow = session.window.get();
    loop.hooks = &hooks;
    OnScreenDisplay display(std::make_unique<TextOverlay>());  // gone before graphics tear-down
    loop.display = &display;
    hooks.display = &display;
    loop.volume = options.volume;
    std::unique_ptr<FrameStats> stats;
    std::unique_ptr<PassTimer> passTimer;
    if (options.stats || !options.statsPlot.empty()) {
      stats = std::make_unique<FrameStats>(session.timeline.entries.size());
      stats->startMicroseconds = startedAt;
      loop.stats = stats.get();
      passTimer = std::make_unique<PassTimer>(*gDrawing);
      stats->gpuUnavailable = !passTimer->Available();
      if (passTimer->Available()) loop.passTimer = passTimer.get();
    }
    loop.SetRange(options.from, options.to);
    KeepLargeBlocksMapped();
    loop.Start(options.from > options.start ? options.from : options.start);
    loop.Run();
    std::vector<std::string> names;
    for (const DemoDocument& document : DemoDocuments()) names.push_back(document.name);
    if (options.stats) stats->Print(stdout, names, session.output.Width(), session.output.Height());
    if (!options.statsPlot.empty()) {
      std::vector<PlotCut> cuts;
      for (size_t i = 1; i < session.timeline.entries.size() && i < names.size(); ++i)
        cuts.push_back({session.timeline.entries[i].start, names[i]});
      std::string error;
      if (!WriteStagedFile(options.statsPlot, StatsPlotSvg(*stats, cuts, session.timeline.total), error)) {
        std::fprintf(stderr, "demoplayer: cannot write the plot %s: %s\n", options.statsPlot.c_str(), error.c_str());
        plotWritten = false;
      }
    }
  }
  audio->Free();
  return ExitCodeAfterQuitSignal(plotWritten ? 0 : 1);
}

int ListAudioDevices() {
  AudioBackendSDL audio;
  AudioDeviceInfo info;
  int n = 1;
  for (; audio.GetDeviceInfo(n, info); ++n) std::printf("%d: %s\n", n, info.name.c_str());
  if (n == 1) std::printf("no audio output devices\n");
  else std::printf("1 follows the system's default output; give --audio-device N or NAME\n");
  return 0;
}
