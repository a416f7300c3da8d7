#include <gtest/gtest.h>
#include <mpg123.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const MusicPath = DEMO_SOURCE_DIR "/data/ilyen.mp3";
constexpr double DropTime = 7.37;   // track time of the cut to the last scene
constexpr double DemoEnd = 38.37;   // track time at which the demo stops
constexpr double Bar = DropTime / 4;
constexpr double Window = 0.01;     // s, onset analysis resolution

struct DecodedTrack {
  bool ok = false;
  long rate = 0;
  int channels = 0;
  std::vector<short> samples;  // interleaved

  std::size_t Frames() const { return channels ? samples.size() / channels : 0; }
  double Seconds() const { return rate ? static_cast<double>(Frames()) / rate : 0; }
  std::size_t FrameAt(double seconds) const {
    return std::min(Frames(), static_cast<std::size_t>(std::llround(seconds * rate)));
  }
  // RMS of both channels over [from, to), relative to full scale.
  double Rms(double from, double to) const {
    std::size_t first = FrameAt(from), last = FrameAt(to);
    if (last <= first) return 0;
    double sum = 0;
    for (std::size_t i = first * channels; i < last * channels; ++i) sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double((last - first) * channels)) / 32768.0;
  }
};

// Decodes with libmpg123's defaults, which include gapless playback: the encoder's delay and padding,
// recorded in the LAME header, are cut off so sample 0 is the first sample of the original render.
DecodedTrack Decode(const char* path) {
  DecodedTrack track;
  mpg123_init();
  mpg123_handle* handle = mpg123_new(nullptr, nullptr);
  if (!handle) return track;
  int encoding = 0;
  if (mpg123_open(handle, path) == MPG123_OK &&
      mpg123_getformat(handle, &track.rate, &track.channels, &encoding) == MPG123_OK) {
    mpg123_format_none(handle);
    mpg123_format(handle, track.rate, track.channels, MPG123_ENC_SIGNED_16);
    std::vector<unsigned char> buffer(1 << 16);
    int result;
    do {
      std::size_t done = 0;
      result = mpg123_read(handle, buffer.data(), buffer.size(), &done);
      const short* decoded = reinterpret_cast<const short*>(buffer.data());
      track.samples.insert(track.samples.end(), decoded, decoded + done / sizeof(short));
    } while (result == MPG123_OK || result == MPG123_NEW_FORMAT);
    track.ok = result == MPG123_DONE;
  }
  mpg123_close(handle);
  mpg123_delete(handle);
  return track;
}

const DecodedTrack& Track() {
  static const DecodedTrack track = Decode(MusicPath);
  return track;
}

// Onset strength per 10 ms window: how much the level of the next 30 ms exceeds that of the last 30 ms.
std::vector<double> OnsetStrength(const DecodedTrack& track) {
  std::vector<double> level;
  for (double t = 0; t + Window <= track.Seconds(); t += Window) level.push_back(track.Rms(t, t + Window));
  std::vector<double> onset(level.size(), 0.0);
  for (std::size_t k = 3; k + 3 <= level.size(); ++k) {
    double after = (level[k] + level[k + 1] + level[k + 2]) / 3;
    double before = (level[k - 3] + level[k - 2] + level[k - 1]) / 3;
    onset[k] = std::max(0.0, after - before);
  }
  return onset;
}

double Decibels(double rms) { return 20 * std::log10(std::max(rms, 1e-9)); }

std::string ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(MusicTest, IsStereo44100AndLastsUntilTheDemoEnds) {
  const DecodedTrack& track = Track();
  ASSERT_TRUE(track.ok) << "cannot decode " << MusicPath;
  EXPECT_EQ(track.rate, 44100);
  EXPECT_EQ(track.channels, 2);
  EXPECT_GE(track.Seconds(), DemoEnd);
  EXPECT_LE(track.Seconds(), 40.0);
}

TEST(MusicTest, StrongestOnsetIsTheDropOnTheSceneCut) {
  const DecodedTrack& track = Track();
  ASSERT_TRUE(track.ok);
  std::vector<double> onset = OnsetStrength(track);
  auto strongest = std::max_element(onset.begin(), onset.end());
  double time = static_cast<double>(strongest - onset.begin()) * Window;
  // Tight enough that an encoder delay left in (about 25 ms) would fail it.
  EXPECT_NEAR(time, DropTime, 0.015);
  // The drop stands clearly above every other hit in the track.
  double others = 0;
  for (std::size_t k = 0; k < onset.size(); ++k) {
    if (std::fabs(static_cast<double>(k) * Window - DropTime) > 0.1) others = std::max(others, onset[k]);
  }
  EXPECT_GT(*strongest, 1.5 * others);
}

TEST(MusicTest, BuildUpRisesBarByBarIntoALouderFinale) {
  const DecodedTrack& track = Track();
  ASSERT_TRUE(track.ok);
  // The last eighth before the drop is a deliberate silence; leave it out of the last bar.
  const double gapStart = DropTime - Bar / 8;
  double previous = -1000;
  for (int bar = 0; bar < 4; ++bar) {
    double level = Decibels(track.Rms(bar * Bar, std::min((bar + 1) * Bar, gapStart)));
    EXPECT_GT(level, previous) << "bar " << bar;
    previous = level;
  }
  EXPECT_LT(Decibels(track.Rms(gapStart + 0.01, DropTime - 0.01)), -40.0);
  double finale = Decibels(track.Rms(DropTime, DemoEnd - 1.5));
  EXPECT_GT(finale, previous);
  EXPECT_GT(finale, -20.0);
}

TEST(MusicTest, FadesOutBeforeTheDemoEnds) {
  const DecodedTrack& track = Track();
  ASSERT_TRUE(track.ok);
  EXPECT_LT(Decibels(track.Rms(DemoEnd - 0.3, DemoEnd)), -50.0);
}

TEST(MusicTest, NoClippingNoDcAndSomeStereoWidth) {
  const DecodedTrack& track = Track();
  ASSERT_TRUE(track.ok);
  ASSERT_EQ(track.channels, 2);
  std::size_t clipped = 0;
  double sum[2] = {0, 0}, mid = 0, side = 0;
  for (std::size_t i = 0; i < track.Frames(); ++i) {
    double left = track.samples[2 * i], right = track.samples[2 * i + 1];
    clipped += (std::fabs(left) >= 32767) + (std::fabs(right) >= 32767);
    sum[0] += left;
    sum[1] += right;
    mid += (left + right) * (left + right);
    side += (left - right) * (left - right);
  }
  EXPECT_LE(clipped, track.samples.size() / 100000);
  for (double channel : sum) EXPECT_LT(std::fabs(channel / track.Frames()), 0.001 * 32768);
  // Side between -20 dB and 0 dB of mid: audibly wide, still safe in mono.
  EXPECT_GT(side, 0.01 * mid);
  EXPECT_LT(side, mid);
}

TEST(MusicTest, GeneratorWritesTheCommittedFileEveryTime) {
  const fs::path tool = DEMO_BINARY_DIR "/tools/make_music";
  if (!fs::exists(tool)) GTEST_SKIP() << "make_music is not built: " << tool;
  const fs::path folder = fs::temp_directory_path() / ("demo_music_test_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const char* name : {"first.mp3", "second.mp3"}) {
    std::string command = "'" + tool.string() + "' '" + (folder / name).string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  std::string first = ReadBytes(folder / "first.mp3");
  std::string second = ReadBytes(folder / "second.mp3");
  fs::remove_all(folder);
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == second) << "two runs differ";
  EXPECT_TRUE(first == ReadBytes(MusicPath)) << "data/ilyen.mp3 is not what make_music writes now";
}
