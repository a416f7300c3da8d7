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

namespace fs = std::filesystem;

namespace {

constexpr int SourceRate = 44100;
constexpr int SourceFrames = SourceRate * 3 / 2;  // 1.5 s
constexpr int MarkerFrame = SourceRate;           // the click at exactly 1.0 s

void PutLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// 16-bit stereo PCM: a quiet 440 Hz sine with a one-sample full-scale click.
std::string SineWithMarkerWav() {
  std::string pcm;
  for (int i = 0; i < SourceFrames; ++i) {
    int value = static_cast<int>(6000.0 * std::sin(2.0 * M_PI * 440.0 * i / SourceRate));
    if (i == MarkerFrame) value = 32000;
    PutLittleEndian(pcm, static_cast<uint16_t>(static_cast<int16_t>(value)), 2);
    PutLittleEndian(pcm, static_cast<uint16_t>(static_cast<int16_t>(value)), 2);
  }
  std::string wav = "RIFF";
  PutLittleEndian(wav, static_cast<uint32_t>(36 + pcm.size()), 4);
  wav += "WAVEfmt ";
  PutLittleEndian(wav, 16, 4);
  PutLittleEndian(wav, 1, 2);  // PCM
  PutLittleEndian(wav, 2, 2);  // channels
  PutLittleEndian(wav, SourceRate, 4);
  PutLittleEndian(wav, SourceRate * 4, 4);
  PutLittleEndian(wav, 4, 2);
  PutLittleEndian(wav, 16, 2);
  wav += "data";
  PutLittleEndian(wav, static_cast<uint32_t>(pcm.size()), 4);
  return wav + pcm;
}

// The frame with the largest left-channel magnitude in [first, last).
size_t LoudestFrame(const DecodedAudio& audio, size_t first, size_t last) {
  size_t best = first;
  for (size_t i = first; i < last && i < audio.FrameCount(); ++i)
    if (std::abs(audio.samples[i * 2]) > std::abs(audio.samples[best * 2])) best = i;
  return best;
}

class PlatformAudioTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = fs::temp_directory_path() / ("demo_platform_audio_" + std::to_string(getpid()));
    fs::create_directories(folder);
    mp3 = folder / "marker.mp3";
    if (std::system("command -v lame > /dev/null 2>&1") != 0) return;
    std::ofstream(folder / "marker.wav", std::ios::binary) << SineWithMarkerWav();
    const std::string command =
        "lame --quiet '" + (folder / "marker.wav").string() + "' '" + mp3.string() + "'";
    if (std::system(command.c_str()) != 0) fs::remove(mp3);
  }
  static void TearDownTestSuite() { fs::remove_all(folder); }

  void SetUp() override {
    if (!fs::exists(mp3)) GTEST_SKIP() << "lame is not available to encode the test file";
  }

  static inline fs::path folder;
  static inline fs::path mp3;
};

}  // namespace

TEST_F(PlatformAudioTest, DecodesGaplessStereoAtTheFileRate) {
  DecodedAudio audio;
  std::string error;
  ASSERT_TRUE(DecodeMp3File(mp3.c_str(), SourceRate, audio, error)) << error;
  EXPECT_EQ(audio.sourceRate, SourceRate);
  EXPECT_EQ(audio.rate, SourceRate);
  EXPECT_EQ(audio.samples.size() % DecodedAudio::Channels, 0u);
  // Gapless decoding strips the encoder delay and padding; without it the
  // length would be rounded up to whole 1152-sample frames plus ~1100 samples.
  EXPECT_NEAR(static_cast<double>(audio.FrameCount()), SourceFrames, 64.0);
  // Both channels carry the same signal.
  EXPECT_NEAR(audio.samples[MarkerFrame * 2], audio.samples[MarkerFrame * 2 + 1], 2.0);
}

// The fuzzer decodes from memory; what it covers must be what the player runs.
TEST_F(PlatformAudioTest, DecodingFromMemoryGivesTheSameSamplesAsFromTheFile) {
  std::ifstream in(mp3, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (int rate : {SourceRate, 48000}) {
    SCOPED_TRACE(rate);
    DecodedAudio fromFile, fromMemory;
    std::string error;
    ASSERT_TRUE(DecodeMp3File(mp3.c_str(), rate, fromFile, error)) << error;
    ASSERT_TRUE(DecodeMp3Memory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), rate, fromMemory,
                                error))
        << error;
    EXPECT_EQ(fromMemory.sourceRate, fromFile.sourceRate);
    EXPECT_TRUE(fromMemory.samples == fromFile.samples);
  }
  // A cut-off copy decodes what it holds; no bytes at all is no audio.
  DecodedAudio part;
  std::string error;
  EXPECT_TRUE(DecodeMp3Memory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() / 2, SourceRate, part,
                              error))
      << error;
  EXPECT_LT(part.FrameCount(), size_t(SourceFrames));
  EXPECT_FALSE(DecodeMp3Memory(nullptr, 0, SourceRate, part, error));
  EXPECT_FALSE(error.empty());
}

TEST_F(PlatformAudioTest, ByteOffsetOfOneSecondLandsOnTheMarker) {
  for (int rate : {44100, 48000, 22050}) {
    SCOPED_TRACE(rate);
    DecodedAudio audio;
    std::string error;
    ASSERT_TRUE(DecodeMp3File(mp3.c_str(), rate, audio, error)) << error;
    EXPECT_EQ(audio.rate, rate);
    EXPECT_NEAR(static_cast<double>(audio.FrameCount()), 1.5 * rate, 64.0 * rate / SourceRate + 1);
    const uint64_t bytes = SecondsToStereo16Bytes(1.0, rate);
    EXPECT_EQ(bytes, static_cast<uint64_t>(rate) * 4);
    const size_t frame = static_cast<size_t>(bytes / 4);
    const size_t loudest = LoudestFrame(audio, frame - rate / 10, frame + rate / 10);
    EXPECT_NEAR(static_cast<double>(loudest), static_cast<double>(frame), 4.0);
  }
}

TEST(PlatformMp3Decoder, MissingAndNonMpegFilesFailWithAReason) {
  const fs::path folder = fs::temp_directory_path() / ("demo_platform_mp3_" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "text.mp3") << std::string(5000, 'x');
  for (const fs::path& path : {folder / "missing.mp3", folder / "text.mp3"}) {
    SCOPED_TRACE(path.string());
    DecodedAudio audio;
    std::string error;
    EXPECT_FALSE(DecodeMp3File(path.c_str(), SourceRate, audio, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(audio.samples.empty());
  }
  fs::remove_all(folder);
}

TEST(PlatformMp3Decoder, LinearResampleInterpolatesAndScalesLength) {
  // A ramp keeps its shape under linear interpolation.
  std::vector<int16_t> ramp;
  for (int i = 0; i < 100; ++i) ramp.insert(ramp.end(), {static_cast<int16_t>(i * 100), static_cast<int16_t>(-i * 100)});
  const std::vector<int16_t> doubled = ResampleStereoLinear(ramp, 100, 200);
  ASSERT_EQ(doubled.size(), 400u);
  EXPECT_EQ(doubled[2 * 3], 150);   // halfway between frames 1 and 2
  EXPECT_EQ(doubled[2 * 3 + 1], -150);
  EXPECT_EQ(doubled[2 * 198], 9900);  // past the last input frame it holds
  EXPECT_EQ(ResampleStereoLinear(ramp, 44100, 48000).size() / 2, 109u);  // round(100 * 48000 / 44100)
  EXPECT_TRUE(ResampleStereoLinear({}, 44100, 48000).empty());
}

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
