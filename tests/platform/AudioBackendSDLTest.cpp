// The SDL audio backend on the dummy driver: devices, streams that position,
// play, loop and free themselves, volume, and when playback counts from.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>
#include <malloc.h>

#include "platform/AudioBackend.h"
#include "platform/desktop/AudioBackendSDL.h"
#include "platform/desktop/Mp3Decoder.h"
#include "support/LogCapture.h"
#include "support/MarkerMp3.h"

namespace fs = std::filesystem;

namespace {

class PlatformAudioTest : public MarkerMp3Test {};

}  // namespace

TEST(PlatformSecondsToBytes, FloorsToWholeStereoFrames) {
  EXPECT_EQ(SecondsToStereo16Bytes(0.0, 44100), 0u);
  EXPECT_EQ(SecondsToStereo16Bytes(10.0, 44100), 1764000u);
  EXPECT_EQ(SecondsToStereo16Bytes(1.0 / 44100 * 0.999, 44100), 0u);
  EXPECT_EQ(SecondsToStereo16Bytes(2.5, 48000), 480000u);
  EXPECT_EQ(SecondsToStereo16Bytes(-0.5, 44100), AudioBackend::InvalidPosition);
  EXPECT_EQ(SecondsToStereo16Bytes(std::nan(""), 44100), AudioBackend::InvalidPosition);
}

TEST(PlatformAudioBackend, DummyDriverListsAndOpensAt44100) {
  AudioBackendSDL audio(true);
  AudioDeviceInfo info;
  ASSERT_TRUE(audio.GetDeviceInfo(1, info));
  EXPECT_FALSE(info.name.empty());
  EXPECT_TRUE(info.enabled);
  EXPECT_FALSE(audio.GetDeviceInfo(0, info));
  EXPECT_FALSE(audio.GetDeviceInfo(1000, info));
  ASSERT_TRUE(audio.Init(1, 44100));
  EXPECT_EQ(audio.DeviceRate(), 44100);
  EXPECT_FALSE(audio.Init(1, 44100));  // already started
  EXPECT_TRUE(audio.Free());
  EXPECT_FALSE(audio.Free());
  EXPECT_TRUE(audio.Init(1, 44100));  // can start again after Free
}

TEST(PlatformAudioBackend, EveryCallFailsQuietlyWithoutInit) {
  AudioBackendSDL audio(true);
  EXPECT_EQ(audio.CreateStreamFromFile(L"data/ilyen.mp3"), 0u);
  EXPECT_EQ(audio.Seconds2Bytes(1, 0.0), AudioBackend::InvalidPosition);
  EXPECT_FALSE(audio.SetPosition(1, 0));
  EXPECT_FALSE(audio.Play(1, false));
  EXPECT_FALSE(audio.Free());
}

TEST(PlatformAudioBackend, MissingFileGivesNoStreamAndALogLine) {
  AudioBackendSDL audio(true);
  ASSERT_TRUE(audio.Init(1, 44100));
  LogCapture capture;
  EXPECT_EQ(audio.CreateStreamFromFile(L"/nonexistent/ilyen.mp3"), 0u);
  ASSERT_EQ(capture.records.size(), 1u);
  EXPECT_EQ(capture.records[0].level, Warning);
  EXPECT_TRUE(capture.Contains(L"Cannot play music file /nonexistent/ilyen.mp3"));
  EXPECT_FALSE(audio.Play(0, false));
}

TEST_F(PlatformAudioTest, StreamPositionsPlaysAndFreesItselfAtTheEnd) {
  AudioBackendSDL audio(true);
  ASSERT_TRUE(audio.Init(1, 44100));
  const AudioStream stream = audio.CreateStreamFromFile(mp3.wstring().c_str());
  ASSERT_NE(stream, 0u);
  EXPECT_EQ(audio.Seconds2Bytes(stream, 1.0), 176400u);
  EXPECT_TRUE(audio.SetPosition(stream, audio.Seconds2Bytes(stream, 0.0)));
  EXPECT_FALSE(audio.SetPosition(stream, audio.Seconds2Bytes(stream, 2.0)));  // past the end
  EXPECT_FALSE(audio.SetPosition(stream + 1, 0));
  // Near the end, so playback finishes quickly and the stream frees itself.
  ASSERT_TRUE(audio.SetPosition(stream, audio.Seconds2Bytes(stream, 1.45)));
  EXPECT_TRUE(audio.Play(stream, false));
  EXPECT_TRUE(audio.Play(stream, false));  // already playing: no change, still fine
  bool freed = false;
  for (int i = 0; i < 300 && !freed; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    freed = audio.Seconds2Bytes(stream, 0.0) == AudioBackend::InvalidPosition;
  }
  EXPECT_TRUE(freed) << "the stream should free itself once played to its end";
  EXPECT_FALSE(audio.Play(stream, false));
  const AudioStream second = audio.CreateStreamFromFile(mp3.wstring().c_str());
  EXPECT_NE(second, 0u);
  EXPECT_NE(second, stream);  // handles are not reused
  EXPECT_TRUE(audio.Play(second, true));
  EXPECT_TRUE(audio.Free());  // while playing
  EXPECT_FALSE(audio.Play(second, false));
}

// The Info frame's frame count (4 bytes after the flags that follow the tag)
// claims 0xFFFFFFF0 frames: decoding must neither trust nor reserve it.
TEST_F(PlatformAudioTest, FrameCountClaimedByTheFileIsNotTrusted) {
  std::ifstream in(mp3, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t tag = bytes.find("Info");
  if (tag == std::string::npos) tag = bytes.find("Xing");
  ASSERT_NE(tag, std::string::npos);
  ASSERT_GT(bytes.size(), tag + 12);
  ASSERT_TRUE(bytes[tag + 7] & 1) << "no frame count in the Info frame";
  bytes.replace(tag + 8, 4, "\xFF\xFF\xFF\xF0", 4);
  const fs::path damaged = folder / "claims-too-many-frames.mp3";
  std::ofstream(damaged, std::ios::binary) << bytes;

  DecodedAudio original, audio;
  std::string error;
  ASSERT_TRUE(DecodeMp3File(mp3.c_str(), SourceRate, original, error)) << error;
  EXPECT_TRUE(DecodeMp3File(damaged.c_str(), SourceRate, audio, error)) << error;
  EXPECT_FALSE(audio.truncated);
  EXPECT_LE(audio.FrameCount(), original.FrameCount() + 1152 * 2);
  EXPECT_GE(audio.FrameCount(), size_t(SourceFrames));
}

TEST_F(PlatformAudioTest, FreeStreamStopsAndReleasesOnlyThatStream) {
  AudioBackendSDL audio(true);
  ASSERT_TRUE(audio.Init(1, 44100));
  const AudioStream first = audio.CreateStreamFromFile(mp3.wstring().c_str());
  const AudioStream second = audio.CreateStreamFromFile(mp3.wstring().c_str());
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_TRUE(audio.Play(first, false));
  EXPECT_TRUE(audio.FreeStream(first));
  EXPECT_FALSE(audio.Play(first, false));  // gone
  EXPECT_FALSE(audio.FreeStream(first));
  EXPECT_FALSE(audio.FreeStream(0));
  EXPECT_TRUE(audio.Play(second, false));  // untouched
}

// Each round of a looping demo opens the music again: an unchanged file is not
// decoded a second time nor held twice, and a file changed on disk since (as
// live editing does) is decoded afresh.
TEST_F(PlatformAudioTest, ReopeningAFileDecodesItAgainOnlyWhenItChanged) {
  const fs::path music = folder / "reopened.mp3";
  fs::copy_file(mp3, music, fs::copy_options::overwrite_existing);
  AudioBackendSDL audio(true);
  ASSERT_TRUE(audio.Init(1, 44100));
  auto heapInUse = [] {
    const struct mallinfo2 info = mallinfo2();
    return int64_t(info.uordblks + info.hblkhd);
  };
  const AudioStream first = audio.CreateStreamFromFile(music.wstring().c_str());
  ASSERT_NE(first, 0u);
  [[maybe_unused]] const int64_t before = heapInUse();
  const AudioStream again = audio.CreateStreamFromFile(music.wstring().c_str());
  [[maybe_unused]] const int64_t after = heapInUse();
  ASSERT_NE(again, 0u);
  EXPECT_TRUE(audio.SetPosition(again, audio.Seconds2Bytes(again, 1.4)));
  // A sanitizer's allocator is not the one mallinfo2 reports on.
#ifndef __SANITIZE_ADDRESS__
  const int64_t samplesBytes = int64_t(SourceFrames) * 4;
  EXPECT_LT(after - before, samplesBytes / 4) << "the second stream holds its own copy of the samples";
#endif

  // Half the file: the same name, a shorter piece of music.
  std::ifstream in(music, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::ofstream(music, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
  const AudioStream changed = audio.CreateStreamFromFile(music.wstring().c_str());
  ASSERT_NE(changed, 0u);
  EXPECT_FALSE(audio.SetPosition(changed, audio.Seconds2Bytes(changed, 1.0))) << "the old samples were played";
  EXPECT_TRUE(audio.SetPosition(first, audio.Seconds2Bytes(first, 1.4)));  // streams already open keep theirs
}

// What the device is handed, through SDL's disk driver: --volume scales every
// sample (half at 50, nothing at 0) and 100 plays them as decoded.
TEST_F(PlatformAudioTest, VolumeScalesWhatIsPlayed) {
  auto peakPlayed = [&](int percent) {
    const fs::path out = folder / ("played-" + std::to_string(percent) + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    {
      AudioBackendSDL audio;
      audio.SetVolume(percent);
      EXPECT_TRUE(audio.Init(1, 44100));
      const AudioStream stream = audio.CreateStreamFromFile(mp3.wstring().c_str());
      EXPECT_NE(stream, 0u);
      EXPECT_TRUE(audio.SetPosition(stream, audio.Seconds2Bytes(stream, 0.9)));  // 0.1 s before the click
      EXPECT_TRUE(audio.Play(stream, false));
      // The stream frees itself once the device has taken its last sample;
      // on a busy machine the device's thread may take many times 0.6 s.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (audio.Seconds2Bytes(stream, 0.0) != AudioBackend::InvalidPosition &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_EQ(audio.Seconds2Bytes(stream, 0.0), AudioBackend::InvalidPosition) << "the stream never ended";
      audio.Free();
    }
    std::ifstream file(out, std::ios::binary);
    int peak = 0;
    for (int16_t sample; file.read(reinterpret_cast<char*>(&sample), sizeof sample);)
      peak = std::max(peak, std::abs(int(sample)));
    return peak;
  };
  const int full = peakPlayed(100), half = peakPlayed(50), none = peakPlayed(0);
  EXPECT_GT(full, 20000);  // the click
  EXPECT_NEAR(half, full / 2, full / 50);
  EXPECT_EQ(none, 0);
}

// The dummy device asks for a buffer now and then: the first samples it gets
// are those of the position plus the time since Play, and the start is
// reported with the clock reading and the device's frame count at that point.
TEST_F(PlatformAudioTest, PlaybackCountsFromThePlayCallAndReportsItsStart) {
  AudioBackendSDL audio(true);
  ASSERT_TRUE(audio.Init(1, 44100));
  const AudioStream stream = audio.CreateStreamFromFile(mp3.wstring().c_str());
  ASSERT_NE(stream, 0u);
  AudioPlaybackStart start;
  EXPECT_FALSE(audio.PlaybackStart(stream, start));  // not played yet
  std::this_thread::sleep_for(std::chrono::milliseconds(60));  // the device runs meanwhile
  ASSERT_TRUE(audio.SetPosition(stream, audio.Seconds2Bytes(stream, 0.5)));
  const uint32_t played = SDL_GetTicks();
  ASSERT_TRUE(audio.Play(stream, false));
  bool started = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!started && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    started = audio.PlaybackStart(stream, start);
  }
  ASSERT_TRUE(started);
  EXPECT_EQ(start.rate, 44100);
  EXPECT_GT(start.bufferFrames, 0);
  EXPECT_GT(start.deviceFrame, 0u);  // the device had been given silence before
  EXPECT_EQ(start.deviceFrame % uint64_t(start.bufferFrames), 0u);
  // Both sides in whole milliseconds of the same clock: allow their rounding.
  const double waited = (start.milliseconds - played) / 1000.0;
  EXPECT_NEAR(start.position, 0.5 + waited, 0.0025);
  EXPECT_GE(start.position, 0.5);
}
