#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

#include <SDL2/SDL.h>

#include "driver/FrameLoop.h"
#include "driver/PostProcessing.h"
#include "driver/KeyTable.h"
#include "loader/UnloadDocument.h"
#include "platform/Clock.h"
#include "platform/desktop/ClockSDL.h"
#include "support/GLGraphicsTest.h"
#include "support/GLTestContext.h"
#include "drawing/ResourceManager.h"
#include "nodes/SceneTime.h"
#include "platform/desktop/DisplayWindowSDL.h"
#include "render/Graphics.h"
#include "render/PostProcessor.h"
#include "shaders/StubLibrary.h"
#include "support/LogCapture.h"
#include "support/NodeTracker.h"
#include "support/RecordingGraphics.h"
#include "support/ScopedDrawing.h"

namespace fs = std::filesystem;

namespace {

class SteppedClock final : public Clock {
 public:
  uint32_t now = 5000;  // any origin: only differences count
  uint32_t step = 0;    // added after every reading
  uint32_t Milliseconds() override {
    const uint32_t reading = now;
    now += step;
    return reading;
  }
};

// The demo times the frame event carried, in order.
struct FrameTimes {
  FrameTimes() { GetFrameEvent().Subscribe(Handler()); }
  ~FrameTimes() { GetFrameEvent().Unsubscribe(Handler()); }
  void Receive(float t) { times.push_back(t); }
  Delegate<float> Handler() { return Delegate<float>::FromMember<FrameTimes, &FrameTimes::Receive>(this); }
  std::vector<float> times;
};

class ScriptedWindow final : public DisplayWindow {
 public:
  bool PumpMessage() override {
    ++pumps;
    width = 320 + 1600 * (toggles % 2);
    if (closeOnPump) quit = true;
    return closeOnPump;
  }
  bool QuitRequested() const override { return quit; }
  bool EscapeState() override { return escape; }
  bool TakeKeyPress(KeyPress& press) override {
    if (keys.empty()) return false;
    press = keys.front();
    keys.erase(keys.begin());
    return true;
  }
  // The new size shows after the next message, as with a window manager.
  void ToggleFullscreen() override { ++toggles; }
  int DrawableWidth() const override { return width; }
  int DrawableHeight() const override { return 180; }
  void Present() override { ++presents; }

  bool closeOnPump = false, quit = false, escape = false;
  int pumps = 0, presents = 0, toggles = 0, width = 320;
  std::vector<KeyPress> keys;
};

class RecordingAudio final : public AudioBackend {
 public:
  bool GetDeviceInfo(int, AudioDeviceInfo&) override { return false; }
  bool Init(int, int) override { return true; }
  AudioStream CreateStreamFromFile(const wchar_t*) override {
    calls.push_back("CreateStream " + std::to_string(nextStream));
    return nextStream++;
  }
  uint64_t Seconds2Bytes(AudioStream, double seconds) override { return SecondsToStereo16Bytes(seconds, 44100); }
  bool SetPosition(AudioStream stream, uint64_t bytes) override {
    calls.push_back("SetPosition " + std::to_string(stream) + " " + std::to_string(bytes));
    return stream != gone;
  }
  bool Play(AudioStream stream, bool restart) override {
    calls.push_back("Play " + std::to_string(stream) + (restart ? " restart" : ""));
    return true;
  }
  bool Pause(AudioStream stream) override {
    calls.push_back("Pause " + std::to_string(stream));
    return true;
  }
  bool FreeStream(AudioStream stream) override {
    calls.push_back("FreeStream " + std::to_string(stream));
    return true;
  }
  bool Free() override { return true; }
  void SetVolume(int percent) override { calls.push_back("SetVolume " + std::to_string(percent)); }
  bool PlaybackStart(AudioStream, AudioPlaybackStart& start) override {
    if (!started) return false;
    start = playbackStart;
    return true;
  }
  std::vector<std::string> calls;
  bool started = false;  // PlaybackStart reports playbackStart
  AudioPlaybackStart playbackStart;
  AudioStream nextStream = 8;
  AudioStream gone = 0;  // a stream that played to its end and freed itself
};

struct LoopFixture {
  LoopFixture() {
    timeline.BuildEmpty({10.0f, 7.37f, 31.0f});
    loop = std::make_unique<FrameLoop>(timeline, window, clock, audio, 7, output);
    loop->Start(0);
  }
  bool FrameAt(uint32_t milliseconds) {
    clock.now = 5000 + milliseconds;
    return loop->Frame();
  }
  // A frame at the clock time given that sees the key pressed.
  bool KeyAt(uint32_t milliseconds, Key key, bool shift = false) {
    window.keys.push_back({key, shift});
    return FrameAt(milliseconds);
  }
  Timeline timeline;
  SteppedClock clock;
  ScriptedWindow window;
  RecordingAudio audio;
  FrameOutput output{320, 180};  // nothing drawn
  std::unique_ptr<FrameLoop> loop;
};

// A loop not yet started, drawing on a recording device: for the warm-up.
struct WarmUpFixture {
  // Built before the loop that reads it.
  Timeline timeline = [] {
    Timeline built;
    built.BuildEmpty({10.0f, 7.37f, 31.0f});
    return built;
  }();
  SteppedClock clock;
  ScriptedWindow window;
  RecordingAudio audio;
  RecordingDrawing drawing;
  const ScopedDrawing useDrawing{drawing};
  FrameOutput output{320, 180};
  FrameLoop loop{timeline, window, clock, audio, 7, output};
};

}  // namespace

TEST(FrameLoop, EntriesAndMusicFollowTheTimeline) {
  LoopFixture f;
  EXPECT_FLOAT_EQ(f.timeline.total, 48.37f);
  EXPECT_EQ(f.audio.calls, std::vector<std::string>{"SetPosition 7 0"});

  ASSERT_TRUE(f.FrameAt(9999));
  EXPECT_EQ(f.loop->lastEntry, 0u);
  EXPECT_FALSE(f.loop->musicStarted);

  ASSERT_TRUE(f.FrameAt(10000));
  EXPECT_EQ(f.loop->lastEntry, 1u);
  EXPECT_TRUE(f.loop->musicStarted);
  EXPECT_EQ(f.audio.calls, (std::vector<std::string>{"SetPosition 7 0", "SetPosition 7 0", "Play 7"}));

  ASSERT_TRUE(f.FrameAt(12500));
  EXPECT_EQ(*GetSceneTimeNode().GetValue(), 2.5f);  // scene-local time

  ASSERT_TRUE(f.FrameAt(17370));
  EXPECT_EQ(f.loop->lastEntry, 2u);
  EXPECT_EQ(f.audio.calls.size(), 3u);  // played once, never restarted
  EXPECT_EQ(f.window.pumps, 4);
}

// Each warm-up frame is drawn at its entry's start and finished; the warm-up
// (however slow) is over before Start takes the time base, plays no music,
// and no frame after it is a warm-up frame.
TEST(FrameLoop, WarmUpRendersEveryEntryBeforeTheTimeBaseAndNoneAfter) {
  WarmUpFixture f;
  Timeline& timeline = f.timeline;
  SteppedClock& clock = f.clock;
  RecordingAudio& audio = f.audio;
  RecordingDrawing& drawing = f.drawing;
  ScriptedWindow& window = f.window;
  FrameLoop& loop = f.loop;
  FrameTimes frames;
  std::vector<size_t> progress;
  clock.step = 1500;  // a slow device: every clock reading is 1.5 s later
  ASSERT_TRUE(loop.WarmUp([&](size_t done, size_t total) {
    EXPECT_EQ(total, 3u);
    progress.push_back(done);
  }));
  EXPECT_EQ(frames.times, (std::vector<float>{0.0f, 10.0f, timeline.entries[2].start}));
  EXPECT_EQ(progress, (std::vector<size_t>{1, 2, 3}));
  EXPECT_EQ(drawing.Count("Finish"), 3u);
  EXPECT_EQ(drawing.Count("Clear"), 3u);
  EXPECT_TRUE(audio.calls.empty());
  EXPECT_EQ(window.presents, 0);  // the loading bar stays on screen

  clock.step = 0;
  loop.Start(0);
  clock.now += 40;
  ASSERT_TRUE(loop.Frame());
  EXPECT_NEAR(loop.lastTime, 0.04f, 1e-4);  // none of the warm-up's 9 s counted
  clock.now += 10000;
  ASSERT_TRUE(loop.Frame());
  EXPECT_EQ(frames.times.size(), 5u);
  EXPECT_EQ(drawing.Count("Finish"), 3u);  // frames are not waited for
}

TEST(FrameLoop, WarmUpStopsWhenAskedBeforeAnEntry) {
  WarmUpFixture f;
  FrameLoop& loop = f.loop;
  RecordingDrawing& drawing = f.drawing;
  int checks = 0;
  EXPECT_FALSE(loop.WarmUp({}, [&] { return ++checks == 2; }));
  EXPECT_EQ(drawing.Count("Finish"), 1u);
}

// Each frame counts from its start to the next frame's, under the entry it
// showed; the music's start is turned into demo time with the loop's base.
TEST(FrameLoop, StatsTimeEachFrameUnderItsEntryAndMeasureTheMusicStart) {
  LoopFixture f;
  FrameStats stats(3);
  f.loop->stats = &stats;
  for (uint32_t at : {9900u, 9950u, 10150u, 10400u, 10700u}) ASSERT_TRUE(f.FrameAt(at));
  EXPECT_FALSE(stats.music.measured);  // the device has not taken a sample yet
  f.audio.started = true;
  f.audio.playbackStart.milliseconds = 5000 + 10163;  // clock reading when handed over
  f.audio.playbackStart.position = 0.150;
  f.audio.playbackStart.deviceFrame = 4096;
  f.audio.playbackStart.bufferFrames = 1024;
  f.audio.playbackStart.rate = 44100;
  ASSERT_TRUE(f.FrameAt(11000));
  const FrameStats::Summary first = stats.Summarize(0), second = stats.Summarize(1);
  EXPECT_EQ(first.frames, 2u);  // 9.90 -> 9.95 -> 10.15
  EXPECT_NEAR(first.seconds, 0.250, 1e-6);
  EXPECT_NEAR(first.worst, 0.200, 1e-6);
  EXPECT_EQ(second.frames, 3u);  // 10.15, 10.40, 10.70; the last frame's end is not known yet
  EXPECT_NEAR(second.first, 0.250, 1e-6);
  EXPECT_NEAR(second.worst, 0.300, 1e-6);
  ASSERT_TRUE(stats.music.measured);
  EXPECT_NEAR(stats.music.demoTime, 10.163f, 1e-4);
  EXPECT_NEAR(stats.music.offset, 0.013f, 1e-4);  // 10.163 - (10 + 0.150)
  EXPECT_EQ(stats.music.deviceFrame, 4096u);
}

TEST(FrameLoop, EndOfTimelineEndsBeforeDrawing) {
  LoopFixture f;
  RecordingDrawing drawing;
  const ScopedDrawing useDrawing(drawing);
  EXPECT_TRUE(f.FrameAt(48370));  // t == total still renders
  EXPECT_EQ(f.window.presents, 1);
  size_t calls = drawing.calls.size();
  EXPECT_EQ(drawing.Count("Clear"), 1u);
  EXPECT_FALSE(f.FrameAt(48371));
  EXPECT_EQ(drawing.calls.size(), calls);  // no clear after the end
  EXPECT_EQ(f.window.presents, 1);
}

// The real window: Escape behind a queue of mouse motion ends the very next
// frame, not one frame per queued event later.
TEST(FrameLoop, EscapeBehindQueuedEventsEndsTheNextFrame) {
  WindowOptions options;
  options.renderWidth = 320;
  options.renderHeight = 180;
  options.offscreen = true;
  std::string error;
  std::unique_ptr<DisplayWindowSDL> window = DisplayWindowSDL::Create(options, error);
  ASSERT_TRUE(window) << error;
  while (window->PumpMessage()) {
  }
  Timeline timeline;
  timeline.BuildEmpty({10.0f, 7.37f, 31.0f});
  SteppedClock clock;
  RecordingAudio audio;
  FrameOutput output(320, 180);
  FrameLoop loop(timeline, *window, clock, audio, 7, output);
  loop.Start(0);
  for (int i = 0; i < 50; ++i) {
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = i;
    ASSERT_EQ(SDL_PushEvent(&motion), 1);
  }
  SDL_Event escape = {};
  escape.type = SDL_KEYDOWN;
  escape.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  ASSERT_EQ(SDL_PushEvent(&escape), 1);
  clock.now += 20;
  EXPECT_FALSE(loop.Frame());
  while (window->PumpMessage()) {
  }
}

TEST(FrameLoop, EscapeEndsAndQuitFinishesTheFrame) {
  LoopFixture escape;
  escape.window.escape = true;
  EXPECT_FALSE(escape.FrameAt(100));
  EXPECT_EQ(escape.window.presents, 0);

  LoopFixture closed;
  closed.window.closeOnPump = true;
  closed.loop->Run();  // the frame that saw the close message is still shown
  EXPECT_EQ(closed.window.presents, 1);
}

// The music is positioned at the demo time of the frame that starts it, so
// however late that frame comes the music is where the picture is. Bytes are
// 16-bit stereo at 44100 Hz: 0.25 s is 44100 bytes.
struct MusicStartCase {
  const char* name;
  float start;                        // --start
  std::vector<uint32_t> frames;       // milliseconds after Start
  std::vector<std::string> calls;     // every audio call, Start's included
  float lastTime;
};

TEST(FrameLoop, MusicStartsAtThePositionOfTheDemoTimeOfItsFirstFrame) {
  const MusicStartCase cases[] = {
      {"crossing frame on time", 0, {9999, 10000}, {"SetPosition 7 0", "SetPosition 7 0", "Play 7"}, 10.0f},
      {"crossing frame 250 ms late", 0, {9900, 10250}, {"SetPosition 7 0", "SetPosition 7 44100", "Play 7"}, 10.25f},
      {"a slow frame: 2.5 s late", 0, {9000, 12500}, {"SetPosition 7 0", "SetPosition 7 441000", "Play 7"}, 12.5f},
      {"start 9.9, next frame at 10.05", 9.9f, {0, 150}, {"SetPosition 7 0", "SetPosition 7 8820", "Play 7"}, 10.05f},
      {"start 12: plays at once", 12.0f, {0, 40}, {"SetPosition 7 352800", "Play 7"}, 12.04f},
      {"start 10 exactly", 10.0f, {0}, {"SetPosition 7 0", "Play 7"}, 10.0f},
  };
  for (const MusicStartCase& test : cases) {
    SCOPED_TRACE(test.name);
    Timeline timeline;
    timeline.BuildEmpty({10.0f, 7.37f, 31.0f});
    SteppedClock clock;
    ScriptedWindow window;
    RecordingAudio audio;
    FrameOutput output(320, 180);
  FrameLoop loop(timeline, window, clock, audio, 7, output);
    const uint32_t origin = clock.now;
    loop.Start(test.start);
    for (uint32_t at : test.frames) {
      clock.now = origin + at;
      ASSERT_TRUE(loop.Frame());
    }
    EXPECT_EQ(audio.calls, test.calls);
    EXPECT_NEAR(loop.lastTime, test.lastTime, 1e-4);
    EXPECT_EQ(loop.lastEntry, 1u);
    EXPECT_TRUE(loop.musicStarted);
  }
}

TEST(FrameLoop, LoopingFreesTheOldStreamAndStartsAgainWithAFreshOne) {
  LoopFixture f;
  f.loop->loop = true;
  f.FrameAt(20000);
  f.audio.calls.clear();
  EXPECT_TRUE(f.FrameAt(48400));
  EXPECT_EQ(f.loop->lastEntry, 0u);
  EXPECT_FALSE(f.loop->musicStarted);
  EXPECT_LT(f.loop->lastTime, 0.01f);
  // Stopped before the new one opens, so the rounds never overlap.
  EXPECT_EQ(f.audio.calls, (std::vector<std::string>{"FreeStream 7", "CreateStream 8", "SetPosition 8 0"}));
  f.audio.calls.clear();
  f.FrameAt(48400 + 20000);  // the round's first frame past 10 s is at 20 s: 10 s into the music
  EXPECT_TRUE(f.FrameAt(2 * 48400));
  EXPECT_EQ(f.audio.calls, (std::vector<std::string>{"SetPosition 8 1764000", "Play 8", "FreeStream 8", "CreateStream 9",
                                                     "SetPosition 9 0"}));
}

std::string MusicAt(AudioStream stream, double seconds) {
  return "SetPosition " + std::to_string(stream) + " " + std::to_string(SecondsToStereo16Bytes(seconds, 44100));
}

TEST(FrameLoopKeys, PauseHoldsPictureAndMusicAndResumesBothFromTheHeldTime) {
  LoopFixture f;
  f.FrameAt(12000);
  f.audio.calls.clear();
  ASSERT_TRUE(f.KeyAt(12500, Key::Space));
  EXPECT_TRUE(f.loop->paused);
  EXPECT_EQ(f.audio.calls, std::vector<std::string>{"Pause 7"});
  ASSERT_TRUE(f.FrameAt(30000));  // long after: still the held frame, and the loop goes on
  EXPECT_FLOAT_EQ(f.loop->lastTime, 12.5f);
  EXPECT_EQ(f.loop->lastEntry, 1u);
  EXPECT_EQ(f.window.presents, 3);

  f.audio.calls.clear();
  ASSERT_TRUE(f.KeyAt(60000, Key::Space));
  EXPECT_FALSE(f.loop->paused);
  EXPECT_FLOAT_EQ(f.loop->lastTime, 12.5f);
  EXPECT_EQ(f.audio.calls, (std::vector<std::string>{"Pause 7", MusicAt(7, 2.5), "Play 7"}));
  ASSERT_TRUE(f.FrameAt(61000));  // the time base moved by the pause
  EXPECT_FLOAT_EQ(f.loop->lastTime, 13.5f);

  // Paused before the music starts: resuming keeps it silent until 10 s.
  LoopFixture early;
  early.KeyAt(4000, Key::Space);
  early.FrameAt(20000);
  early.audio.calls.clear();
  early.KeyAt(21000, Key::Space);
  EXPECT_EQ(early.audio.calls, (std::vector<std::string>{"Pause 7", MusicAt(7, 0)}));
  early.FrameAt(21000 + 6000);
  EXPECT_EQ(early.audio.calls.back(), "Play 7");
  EXPECT_FLOAT_EQ(early.loop->lastTime, 10.0f);
}

// A page's play button and seek bar call the loop between frames; at the
// end the page holds it paused, and a seek from there plays on from the new
// time.
TEST(FrameLoopKeys, PlayButtonAndSeekBarBetweenFramesActAsTheKeysDo) {
  LoopFixture f;
  f.FrameAt(12000);
  f.audio.calls.clear();
  f.clock.now = 5000 + 12500;
  f.loop->SetPaused(true);
  f.loop->SetPaused(true);  // already paused: nothing more
  EXPECT_TRUE(f.loop->paused);
  EXPECT_EQ(f.audio.calls, std::vector<std::string>{"Pause 7"});
  ASSERT_TRUE(f.FrameAt(30000));
  EXPECT_FLOAT_EQ(f.loop->lastTime, 12.5f);

  f.audio.calls.clear();
  f.loop->SeekTo(20.0f);  // paused: the held time and the music move, silent
  ASSERT_TRUE(f.FrameAt(31000));
  EXPECT_FLOAT_EQ(f.loop->lastTime, 20.0f);
  EXPECT_TRUE(f.loop->paused);
  f.loop->SetPaused(false);
  f.loop->SetPaused(false);
  EXPECT_FALSE(f.loop->paused);
  EXPECT_EQ(f.audio.calls,
            (std::vector<std::string>{"Pause 7", MusicAt(7, 10.0), "Pause 7", MusicAt(7, 10.0), "Play 7"}));
  ASSERT_TRUE(f.FrameAt(32000));
  EXPECT_FLOAT_EQ(f.loop->lastTime, 21.0f);
}

struct SeekCase {
  const char* name;
  uint32_t at;  // milliseconds of demo time when the key is seen
  KeyPress press;
  float to;      // demo time shown by that frame
  bool music;    // music running there
};
void PrintTo(const SeekCase& seek, std::ostream* out) { *out << seek.name; }

class FrameLoopSeek : public testing::TestWithParam<SeekCase> {};

TEST_P(FrameLoopSeek, ShowsTheTargetAndPositionsTheMusicAsAStartThereWould) {
  const SeekCase& seek = GetParam();
  LoopFixture f;
  f.FrameAt(seek.at - 1);
  f.audio.calls.clear();
  ASSERT_TRUE(f.KeyAt(seek.at, seek.press.key, seek.press.shift));
  EXPECT_FLOAT_EQ(f.loop->lastTime, seek.to);
  EXPECT_EQ(f.loop->lastEntry, f.timeline.Select(seek.to));
  EXPECT_EQ(f.loop->musicStarted, seek.music);
  EXPECT_EQ(*GetSceneTimeNode().GetValue(), f.loop->lastTime - f.timeline.entries[f.loop->lastEntry].start);
  // Entry keys go to the entry's start as the timeline holds it.
  const Key key = seek.press.key;
  const bool toEntry = key == Key::PageUp || key == Key::PageDown || key == Key::Home;
  const float target = toEntry ? f.timeline.entries[f.loop->lastEntry].start : seek.to;
  std::vector<std::string> music{"Pause 7", MusicAt(7, seek.music ? double(target - 10.0f) : 0.0)};
  if (seek.music) music.push_back("Play 7");
  EXPECT_EQ(f.audio.calls, music);

  // The clock goes on from the target.
  ASSERT_TRUE(f.FrameAt(seek.at + 250));
  EXPECT_NEAR(f.loop->lastTime, seek.to + 0.25f, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FrameLoopSeek,
    testing::Values(SeekCase{"RightFiveSeconds", 12000, {Key::Right, false}, 17.0f, true},
                    SeekCase{"LeftFiveSecondsIntoTheSilence", 12000, {Key::Left, false}, 7.0f, false},
                    SeekCase{"ShiftLeftOneSecond", 12000, {Key::Left, true}, 11.0f, true},
                    SeekCase{"ShiftRightOneSecond", 12000, {Key::Right, true}, 13.0f, true},
                    SeekCase{"RightOutOfTheSilence", 6000, {Key::Right, false}, 11.0f, true},
                    SeekCase{"LeftHeldAtTheStart", 500, {Key::Left, false}, 0.0f, false},
                    SeekCase{"PageDownToTheNextEntry", 12000, {Key::PageDown, false}, 17.37f, true},
                    SeekCase{"PageUpToThisEntrysStart", 20000, {Key::PageUp, false}, 17.37f, true},
                    SeekCase{"PageUpEarlyInAnEntryToThePrevious", 18000, {Key::PageUp, false}, 10.0f, true},
                    SeekCase{"PageUpInTheFirstEntry", 1000, {Key::PageUp, false}, 0.0f, false},
                    SeekCase{"HomeRestarts", 30000, {Key::Home, false}, 0.0f, false}),
    [](const testing::TestParamInfo<SeekCase>& info) { return std::string(info.param.name); });

class CountingHooks final : public FrameHooks {
 public:
  void BeforeDraw(float t) override { order += "before " + std::to_string(int(t)) + ";"; }
  void AfterDraw(float t) override { order += "after " + std::to_string(int(t)) + ";"; }
  void KeyPressed(const KeyPress& press, float t) override {
    order += "key " + std::to_string(int(press.key)) + " " + std::to_string(int(t)) + ";";
  }
  void WindowChanged() override { order += "window;"; }
  std::string order;
};

TEST(FrameLoopKeys, QuitsLikeEscapeTogglesTheWindowAndHandsOtherKeysToTheHooks) {
  LoopFixture f;
  CountingHooks hooks;
  f.loop->hooks = &hooks;
  ASSERT_TRUE(f.KeyAt(3000, Key::F));
  EXPECT_EQ(f.window.toggles, 1);
  EXPECT_EQ(hooks.order, "before 3;after 3;");
  ASSERT_TRUE(f.KeyAt(4000, Key::F12));  // the size changed with this frame's message
  EXPECT_EQ(hooks.order, "before 3;after 3;key " + std::to_string(int(Key::F12)) + " 4;window;before 4;after 4;");

  EXPECT_FALSE(f.KeyAt(5000, Key::Q));
  EXPECT_EQ(f.window.presents, 2) << "q ends before drawing, like Escape";

  // Page Down in the last entry has nowhere to go.
  LoopFixture last;
  last.FrameAt(40000);
  last.audio.calls.clear();
  ASSERT_TRUE(last.KeyAt(40100, Key::PageDown));
  EXPECT_FLOAT_EQ(last.loop->lastTime, 40.1f);
  EXPECT_TRUE(last.audio.calls.empty());
}

// Every row of the key table, pressed 4.1 s into entry 1 (the music
// playing, the volume at half), and what the loop must have done with it; the
// on-screen display tells of it.
TEST(FrameLoopKeys, EveryRowOfTheKeyTableDoesWhatTheKeyListSays) {
  for (const KeyBinding& row : KeyBindings) {
    SCOPED_TRACE(row.name);
    LoopFixture f;
    CountingHooks hooks;
    OnScreenDisplay display(nullptr);
    f.loop->hooks = &hooks;
    f.loop->display = &display;
    f.loop->volume = 50;
    ASSERT_TRUE(f.FrameAt(14000));
    f.audio.calls.clear();
    hooks.order.clear();
    bool running;
    if (row.key == Key::Escape) {
      f.window.escape = true;  // seen through the window's Escape state, never queued
      running = f.FrameAt(14100);
    } else {
      running = f.KeyAt(14100, row.key, row.shift);
    }
    const float t = f.loop->lastTime;
    const std::string message = display.Message();
    EXPECT_EQ(running, row.command != Command::Quit);
    switch (row.command) {
      case Command::Pause:
        EXPECT_TRUE(f.loop->paused);
        EXPECT_EQ(f.audio.calls, std::vector<std::string>{"Pause 7"});
        EXPECT_EQ(message, "paused");
        break;
      case Command::SeekBack: EXPECT_NEAR(t, 9.1f, 1e-3); break;
      case Command::SeekForward: EXPECT_NEAR(t, 19.1f, 1e-3); break;
      case Command::SeekBackShort: EXPECT_NEAR(t, 13.1f, 1e-3); break;
      case Command::SeekForwardShort: EXPECT_NEAR(t, 15.1f, 1e-3); break;
      case Command::PreviousScene: EXPECT_FLOAT_EQ(t, 10.0f); break;  // more than 2 s in: this scene's start
      case Command::NextScene: EXPECT_FLOAT_EQ(t, f.timeline.entries[2].start); break;
      case Command::Restart: EXPECT_FLOAT_EQ(t, 0.0f); break;
      case Command::VolumeDown:
        EXPECT_EQ(f.audio.calls, std::vector<std::string>{"SetVolume 45"});
        EXPECT_EQ(message, "volume 45%");
        break;
      case Command::VolumeUp:
        EXPECT_EQ(f.audio.calls, std::vector<std::string>{"SetVolume 55"});
        EXPECT_EQ(message, "volume 55%");
        break;
      case Command::Mute:
        EXPECT_EQ(f.audio.calls, std::vector<std::string>{"SetVolume 0"});
        EXPECT_EQ(message, "muted");
        break;
      case Command::Fullscreen: EXPECT_EQ(f.window.toggles, 1); break;
      case Command::StatusLine: EXPECT_TRUE(display.StatusLineShown()); break;
      case Command::KeyList: EXPECT_TRUE(display.KeyListShown()); break;
      case Command::Shot:
      case Command::Reload:
        EXPECT_EQ(hooks.order, "key " + std::to_string(int(row.key)) + " 14;before 14;after 14;");
        break;
      case Command::Quit: EXPECT_EQ(f.window.presents, 1) << "ends before drawing"; break;
    }
    const bool seeks = row.command >= Command::SeekBack && row.command <= Command::Restart;
    if (seeks) {
      // Where the seek went, on screen: the time, the demo's length and the scene.
      char place[64];
      display.Describe(place, sizeof place, t, f.timeline.Select(t), f.timeline.total);
      EXPECT_EQ(message, place);
      EXPECT_EQ(f.audio.calls.front(), "Pause 7");
    } else if (row.command != Command::Pause && row.command != Command::VolumeDown &&
               row.command != Command::VolumeUp && row.command != Command::Mute) {
      EXPECT_NEAR(t, 14.1f, 1e-3) << "only seeks move the time";
      EXPECT_TRUE(f.audio.calls.empty()) << testing::PrintToString(f.audio.calls);
    }
  }
  // Shift with a key whose row has none takes that row; a key list without
  // the desktop's keys leaves out those rows.
  Command command;
  ASSERT_TRUE(CommandOf({Key::Space, true}, command));
  EXPECT_EQ(command, Command::Pause);
  EXPECT_NE(KeyListText().find("\n  F12 "), std::string::npos);
  EXPECT_EQ(KeyListText(false).find("F12"), std::string::npos);
}

TEST(FrameLoopKeys, SeekingAfterTheMusicEndedOpensAFreshStream) {
  LoopFixture f;
  f.FrameAt(45000);
  f.audio.gone = 7;
  f.audio.calls.clear();
  ASSERT_TRUE(f.KeyAt(45000, Key::Left));
  EXPECT_EQ(f.audio.calls, (std::vector<std::string>{"Pause 7", MusicAt(7, 30), "FreeStream 7", "CreateStream 8",
                                                     MusicAt(8, 30), "Play 8"}));
}

TEST(FrameLoopRange, ASectionLoopsWithTheMusicRepositionedEachRound) {
  LoopFixture f;
  f.loop->SetRange(12.0f, 14.0f);
  f.loop->loop = true;
  f.loop->Start(12.0f);
  f.audio.calls.clear();
  ASSERT_TRUE(f.FrameAt(2000));  // clock times from here on count from the start at 12 s
  EXPECT_FLOAT_EQ(f.loop->lastTime, 14.0f);
  ASSERT_TRUE(f.FrameAt(2200));
  EXPECT_FLOAT_EQ(f.loop->lastTime, 12.0f);
  EXPECT_EQ(f.audio.calls, (std::vector<std::string>{"Pause 7", MusicAt(7, 2), "Play 7"}));
  ASSERT_TRUE(f.FrameAt(3000));
  EXPECT_FLOAT_EQ(f.loop->lastTime, 12.8f);
  ASSERT_TRUE(f.KeyAt(3000, Key::Home));
  EXPECT_FLOAT_EQ(f.loop->lastTime, 12.0f);

  // Without looping the section ends the run.
  LoopFixture once;
  once.loop->SetRange(12.0f, 14.0f);
  once.loop->Start(12.0f);
  EXPECT_TRUE(once.FrameAt(2000));
  EXPECT_FALSE(once.FrameAt(2001));
}

class TimelineLoading : public RecordingGraphicsTest {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("demo_timeline_" + std::to_string(getpid()));
    fs::create_directories(folder / "data" / "engine");
    previous = fs::current_path();
    fs::current_path(folder);
    RecordingGraphicsTest::SetUp();
  }
  void TearDown() override {
    tracker.DestroyNodes();  // the player keeps its documents for good; tests do not
    RecordingGraphicsTest::TearDown();
    fs::current_path(previous);
    fs::remove_all(folder);
  }
  void Write(const std::string& path, const std::string& text) { std::ofstream(folder / path) << text; }
  fs::path folder, previous;
  NodeTracker tracker;
};

TEST_F(TimelineLoading, StubNamesComeFromFileNames) {
  Write("data/engine/postproc-fullscreen-vertex.shader", ":name \"anything\"\nSHADER {}\n");
  Write("data/engine/notes.txt", "not a stub");
  LoadStubs();
  ASSERT_NE(gStubLibrary->GetStub("postproc-fullscreen-vertex"), nullptr);
  EXPECT_EQ(gStubLibrary->GetStub("anything"), nullptr);
  EXPECT_EQ(gStubLibrary->GetStub("notes"), nullptr);
  EXPECT_NE(gPostProcessor, nullptr);
}

// Quitting while loading: the stop check is asked before each node of a
// document is built and before each document; loading ends at the first yes.
TEST_F(TimelineLoading, StopEndsLoadingBetweenNodesAndBetweenDocuments) {
  const std::string document = R"({"nodes": [
    {"node": "Document", "id": 1, "slots": {"graphs": [2]}},
    {"node": "Graph", "id": 2, "slots": {"nodes": [3, 4]}},
    {"node": "Float", "id": 3, "value": 1},
    {"node": "Scene", "id": 4, "name": "MainScene"}]})";
  for (const char* file : {"data/megtolt.grf", "data/megpirosodik.grf", "data/end.grf"}) Write(file, document);
  struct Case {
    int stopAtCheck;      // the check (counted from 1) that says stop; 0 never
    size_t entries;       // entries made
    size_t loaded;        // documents loaded whole (progress reported)
    bool lastHasScene;    // the last entry's MainScene was reached
  };
  // Checks per document: one before it, one before each of its 2 nodes.
  const Case cases[] = {{0, 3, 3, true},  {1, 0, 0, false}, {2, 1, 0, false},
                        {3, 1, 0, false}, {4, 1, 1, true},  {7, 2, 2, true}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.stopAtCheck);
    Timeline timeline;
    int checks = 0;
    size_t progressed = 0;
    const bool complete = timeline.Build([&](size_t done, size_t) { progressed = done; },
                                         [&] { return ++checks == test.stopAtCheck; });
    EXPECT_EQ(complete, test.stopAtCheck == 0);
    ASSERT_EQ(timeline.entries.size(), test.entries);
    if (test.entries) {
      EXPECT_EQ(timeline.entries.back().scene != nullptr, test.lastHasScene);
    }
    EXPECT_EQ(checks, test.stopAtCheck == 0 ? 9 : test.stopAtCheck);
    EXPECT_EQ(progressed, test.loaded);
  }
}

TEST_F(TimelineLoading, LaterMainSceneWinsAndMissingDocumentsShowBlack) {
  Write("data/megtolt.grf", R"({"nodes": [
    {"node": "Document", "id": 1, "slots": {"graphs": [2]}},
    {"node": "Graph", "id": 2, "slots": {"nodes": [3, 4, 5]}},
    {"node": "Scene", "id": 3, "name": "MainScene"},
    {"node": "Float", "id": 4, "name": "MainScene", "value": 1},
    {"node": "Scene", "id": 5, "name": "MainScene"}]})");
  Write("data/megpirosodik.grf", "{ not json");
  Timeline timeline;
  LogCapture capture;
  timeline.Build();
  ASSERT_EQ(timeline.entries.size(), 3u);
  ASSERT_NE(timeline.entries[0].document, nullptr);
  ASSERT_NE(timeline.entries[0].scene, nullptr);
  Graph* graph = timeline.entries[0].document->graphs.GetNodeAt(0);
  EXPECT_EQ(timeline.entries[0].scene, graph->nodes.GetNodes()[2]);
  EXPECT_EQ(timeline.entries[1].document, nullptr);
  EXPECT_EQ(timeline.entries[2].document, nullptr);
  EXPECT_EQ(timeline.entries[1].start, 10.0f);
  EXPECT_FLOAT_EQ(timeline.entries[2].start, 17.37f);
  EXPECT_TRUE(capture.Contains(L"Cannot open file for read: data/end.grf"));
}

// ------------------------------------------------------------- GPU time per pass

// The shipped first scene on entry 0 of the loop's timeline, with the stubs
// and post-processing of data/engine, over the drawing object already made.
// Its render target draws into output, for the window.
struct ShippedScene {
  ShippedScene(Timeline& timeline, FrameOutput& output, int width, int height)
      : entry(timeline.entries[0]), output(output) {
    AddStubsFromFolder(*gStubLibrary, L"data/engine/");
    gPostProcessor = new PostProcessor(*gStubLibrary);
    output.Use(std::make_unique<RenderTarget>(vec2{float(width), float(height)}), 0);
    LoadScene(entry, L"data/megtolt.grf");
  }
  ~ShippedScene() {
    UnloadDocument(entry.document);
    output.Release();
    delete gPostProcessor;
    gPostProcessor = nullptr;
  }
  TimelineEntry& entry;
  FrameOutput& output;
};

class FrameLoopPassTimes : public RecordingGraphicsTest {};

// Without stats no timer query exists at all; with them every part of every
// frame is timed, in drawing order (the scene's passes, then downsampling,
// blur and blend), each frame's results reaching the stats once.
TEST_F(FrameLoopPassTimes, OnlyWithStatsAndThenEveryPartOfEveryFrame) {
  for (bool measured : {false, true}) {
    SCOPED_TRACE(measured ? "with stats" : "without stats");
    LoopFixture f;
    ShippedScene scene(f.timeline, f.output, 64, 48);
    ASSERT_NE(scene.entry.scene, nullptr);
    FrameStats stats(3);
    std::unique_ptr<PassTimer> timer;
    if (measured) {
      timer = std::make_unique<PassTimer>(*gDrawing);
      f.loop->stats = &stats;
      f.loop->passTimer = timer.get();
    }
    drawing->timerNanoseconds = 250000;  // 0.25 ms per part
    for (uint32_t at = 1000; at <= 1200; at += 20) ASSERT_TRUE(f.FrameAt(at));
    EXPECT_EQ(gPassTimer, nullptr);  // published only while a frame is drawn

    const size_t queries = drawing->Count("CreateTimerQuery") + drawing->Count("BeginTimerQuery") +
                           drawing->Count("EndTimerQuery") + drawing->Count("ReadTimerQuery");
    if (!measured) {
      EXPECT_EQ(queries, 0u);
      continue;
    }
    EXPECT_EQ(drawing->Count("CreateTimerQuery"), PassTimer::FramesInFlight * PassTimer::MaxSpans);
    ASSERT_EQ(stats.Frames().size(), 11u);
    EXPECT_EQ(stats.GpuFrames(), 11u);
    const size_t parts = stats.Frames()[0].spanCount;
    ASSERT_GE(parts, 4u);
    EXPECT_EQ(drawing->Count("BeginTimerQuery"), 11 * parts);
    EXPECT_EQ(drawing->Count("EndTimerQuery"), 11 * parts);
    const FrameStats::FrameRecord& first = stats.Frames()[0];
    EXPECT_STREQ(stats.PartName(0, first.part[0]), "Sky pass");
    EXPECT_STREQ(stats.PartName(0, first.part[parts - 3]), "downsampling");
    EXPECT_STREQ(stats.PartName(0, first.part[parts - 2]), "blur");
    EXPECT_STREQ(stats.PartName(0, first.part[parts - 1]), "blend");
    const std::set<uint8_t> names(first.part.begin(), first.part.begin() + parts);
    for (const FrameStats::FrameRecord& frame : stats.Frames()) {
      EXPECT_EQ(frame.spanCount, parts);
      float sum = 0;
      for (size_t i = 0; i < frame.spanCount; ++i) sum += frame.gpu[i];
      EXPECT_NEAR(sum, parts * 0.00025f, 1e-6f);
      if (frame.seconds >= 0) {
        EXPECT_LE(sum, frame.seconds);
      }
    }
    const std::vector<FrameStats::GpuSummary> summary = stats.SummarizeGpu(0);
    ASSERT_EQ(summary.size(), names.size() + 1);
    EXPECT_EQ(summary.back().name, "all parts");
    EXPECT_NEAR(summary.back().median, parts * 0.00025f, 1e-6f);
    EXPECT_EQ(summary.back().frames, 11u);
  }
}

// On the OpenGL device, frames played in real time: every part of every
// frame gets its time back, in drawing order, without the CPU waiting (a
// frame whose results come too late is dropped, not waited for). That the
// parts add up to no more than the frame is not asserted here: llvmpipe bins
// every pass of a frame and rasterizes their tiles side by side at the flush,
// so each of its timer queries spans the others (the recording test above
// holds the accounting to it).
class FrameLoopPassTimesOnGL : public GLGraphicsTest {};

TEST_F(FrameLoopPassTimesOnGL, EveryPartOfEveryFrameComesBackWithoutWaiting) {
  Timeline timeline;
  timeline.BuildEmpty({1000.0f});  // however slow the frames, all show the scene
  FrameOutput output;
  ShippedScene scene(timeline, output, 320, 180);
  ASSERT_NE(scene.entry.scene, nullptr);
  ScriptedWindow window;
  RecordingAudio audio;
  ClockSDL clock;
  FrameLoop loop(timeline, window, clock, audio, 7, output);
  FrameStats stats(3);
  PassTimer timer(*gDrawing);
  ASSERT_TRUE(timer.Available());
  loop.stats = &stats;
  loop.passTimer = &timer;
  loop.Start(2.0f);
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(loop.Frame());

  size_t measured = 0, partCount = 0;
  for (const FrameStats::FrameRecord& frame : stats.Frames()) {
    if (frame.spanCount == 0) continue;
    if (!partCount) partCount = frame.spanCount;
    EXPECT_EQ(frame.spanCount, partCount);
    for (size_t i = 0; i < frame.spanCount; ++i) EXPECT_GT(frame.gpu[i], 0.0f) << "part " << i;
    ++measured;
  }
  // Frames whose results were late are dropped, never waited for.
  EXPECT_LE(stats.GpuFrames() + timer.Dropped(), 30u);
  EXPECT_GE(stats.GpuFrames() + timer.Dropped(), 30u - PassTimer::FramesInFlight);
  EXPECT_EQ(measured, stats.GpuFrames());
  EXPECT_GE(measured, 1u);
  EXPECT_GE(partCount, 4u);
  const FrameStats::FrameRecord& timed =
      *std::find_if(stats.Frames().begin(), stats.Frames().end(), [](const auto& f) { return f.spanCount > 0; });
  EXPECT_STREQ(stats.PartName(0, timed.part[0]), "Sky pass");
  EXPECT_STREQ(stats.PartName(0, timed.part[partCount - 1]), "blend");
}
