// Decoding MP3 files and memory to 16-bit stereo at a device rate: gapless
// lengths, the place of a known time, resampling and refused input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/AudioBackend.h"
#include "platform/desktop/Mp3Decoder.h"
#include "support/MarkerMp3.h"

namespace fs = std::filesystem;

namespace {

class PlatformMp3Decoding : public MarkerMp3Test {};

}  // namespace

TEST_F(PlatformMp3Decoding, DecodesGaplessStereoAtTheFileRate) {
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
TEST_F(PlatformMp3Decoding, DecodingFromMemoryGivesTheSameSamplesAsFromTheFile) {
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

TEST_F(PlatformMp3Decoding, ByteOffsetOfOneSecondLandsOnTheMarker) {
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
