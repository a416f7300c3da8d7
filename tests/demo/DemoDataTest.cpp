// The shipped demo data: every document loads and builds, chosen frames still
// look like the committed golden pictures, and the scene generator writes
// exactly the committed documents, the same bytes on every run.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/GoldenFrames.h"
#include "support/PngImage.h"

namespace fs = std::filesystem;

namespace {

const char* const Documents[] = {"megtolt.grf", "megpirosodik.grf", "end.grf"};
const int Width = 320, Height = 180;

// Tolerances. Measured on llvmpipe at 320x180: two renders of one frame are
// identical; frames 1/30 s apart differ by a mean of 4.0 to 5.2 steps per
// channel, with 2.5 % to 3.3 % of pixels far off and 8x8 block means 1.5 to
// 2.2 apart, so a timing slip of one frame fails. Dropping the glow from the
// final blend fails four of the golden frames (block means 5.8 to 41 apart);
// the others hold little above the bright-pass threshold. Another
// rasteriser's edge coverage moves single pixels, which the block means
// average away and the far-pixel share allows for.
const double MaxMeanDifference = 3.0;     // per channel, in 8-bit steps
const double MaxFarPixelFraction = 0.01;  // pixels with a channel off by more than
const int FarDifference = 64;             //   this many steps
const double MaxBlockDifference = 1.4;    // mean over 8x8 blocks of the difference of their averages
const int Block = 8;

using Image = PngImage;  // RGBA

struct Difference {
  double mean = 0;         // mean absolute difference over the RGB channels
  double farFraction = 0;  // fraction of pixels with some channel beyond FarDifference
  double block = 0;        // mean absolute difference of the channels' 8x8 block averages
  bool Within() const {
    return mean < MaxMeanDifference && farFraction < MaxFarPixelFraction && block < MaxBlockDifference;
  }
};

Difference Compare(const Image& a, const Image& b) {
  Difference d;
  long total = 0, far = 0;
  const size_t pixels = a.pixels.size() / 4;
  for (size_t i = 0; i < pixels; ++i) {
    int largest = 0;
    for (int c = 0; c < 3; ++c) {
      int delta = std::abs(int(a.pixels[i * 4 + c]) - int(b.pixels[i * 4 + c]));
      total += delta;
      largest = std::max(largest, delta);
    }
    if (largest > FarDifference) ++far;
  }
  d.mean = double(total) / double(pixels * 3);
  d.farFraction = double(far) / double(pixels);
  const int columns = a.width / Block, rows = a.height / Block;
  double blockTotal = 0;
  for (int by = 0; by < rows; ++by)
    for (int bx = 0; bx < columns; ++bx)
      for (int c = 0; c < 3; ++c) {
        long sum = 0;
        for (int y = by * Block; y < (by + 1) * Block; ++y)
          for (int x = bx * Block; x < (bx + 1) * Block; ++x) {
            size_t i = (size_t(y) * a.width + x) * 4 + c;
            sum += int(a.pixels[i]) - int(b.pixels[i]);
          }
        blockTotal += std::abs(double(sum)) / (Block * Block);
      }
  d.block = columns * rows > 0 ? blockTotal / (columns * rows * 3) : 0;
  return d;
}

int RunShell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class DemoDataTest : public testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("demo_data_test_" + std::to_string(getpid()));
    fs::create_directories(folder);
    player = fs::path(DEMO_BINARY_DIR) / "demoplayer";
    ASSERT_TRUE(fs::exists(player)) << player;
  }
  // A failed comparison keeps its frames for a look.
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(folder);
  }

  // Renders the frame of demo time `time` at the golden size; the player runs in the source folder.
  bool Render(const std::string& time, const fs::path& out, Image& image) {
    std::string command = "cd '" DEMO_SOURCE_DIR "' && SDL_VIDEODRIVER=offscreen '" + player.string() +
                          "' --frame " + time + " --out '" + out.string() + "' --size " + std::to_string(Width) +
                          "x" + std::to_string(Height) + " > /dev/null 2>&1";
    return RunShell(command) == 0 && ReadPng(out, image);
  }

  fs::path folder, player;
};

}  // namespace

TEST_F(DemoDataTest, CheckModeAcceptsTheShippedData) {
  const fs::path report = folder / "check.txt";
  int status = RunShell("cd '" DEMO_SOURCE_DIR "' && SDL_VIDEODRIVER=offscreen '" + player.string() + "' --check > '" +
                   report.string() + "' 2>&1");
  EXPECT_EQ(status, 0) << ReadBytes(report);
  std::string text = ReadBytes(report);
  for (const char* document : Documents) EXPECT_NE(text.find(std::string(document) + ": loaded"), std::string::npos);
  EXPECT_EQ(text.find("MISSING"), std::string::npos) << text;
}

TEST_F(DemoDataTest, FramesMatchTheGoldenPictures) {
  const std::vector<GoldenFrame> frames = ReadGoldenFrames();
  ASSERT_GE(frames.size(), 6u) << "tests/golden/frames.txt is missing or short";
  for (const GoldenFrame& frame : frames) {
    SCOPED_TRACE(frame.name + " at " + frame.time + " s");
    Image golden, rendered;
    ASSERT_TRUE(ReadPng(GoldenFolder() / (frame.name + ".png"), golden));
    ASSERT_EQ(golden.width, Width);
    ASSERT_EQ(golden.height, Height);
    const fs::path out = folder / (frame.name + ".png");
    ASSERT_TRUE(Render(frame.time, out, rendered)) << "the player failed to render the frame";
    ASSERT_EQ(rendered.width, Width);
    ASSERT_EQ(rendered.height, Height);
    Difference d = Compare(golden, rendered);
    EXPECT_TRUE(d.Within()) << "mean difference " << d.mean << " (limit " << MaxMeanDifference << "), "
                            << d.farFraction * 100 << "% of pixels far off (limit " << MaxFarPixelFraction * 100
                            << "%), block difference " << d.block << " (limit " << MaxBlockDifference
                            << "); the frame is in " << out << "; regenerate on purpose with tools/update-golden.sh";
  }
}

// The tolerance must still tell the scenes apart: the frames on both sides of
// each cut are far beyond it, and no golden frame is (nearly) black.
TEST_F(DemoDataTest, ToleranceSeparatesTheScenesAroundEachCut) {
  const std::vector<GoldenFrame> frames = ReadGoldenFrames();
  std::vector<Image> images(frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    ASSERT_TRUE(ReadPng(GoldenFolder() / (frames[i].name + ".png"), images[i]));
    Image black = images[i];
    std::fill(black.pixels.begin(), black.pixels.end(), 0);
    EXPECT_GT(Compare(images[i], black).mean, 8.0) << frames[i].name << " is nearly black";
  }
  for (size_t i = 1; i < frames.size(); ++i) {
    auto scene = [](const std::string& name) { return name.substr(0, name.find('-')); };
    if (scene(frames[i - 1].name) == scene(frames[i].name)) continue;
    SCOPED_TRACE(frames[i - 1].name + " against " + frames[i].name);
    EXPECT_FALSE(Compare(images[i - 1], images[i]).Within());
  }
}

TEST_F(DemoDataTest, GeneratorIsDeterministicAndMatchesTheCommittedDocuments) {
  const fs::path generator = fs::path(DEMO_BINARY_DIR) / "tools/make_data";
  ASSERT_TRUE(fs::exists(generator)) << generator;
  const fs::path first = folder / "first", second = folder / "second";
  fs::create_directories(first);
  fs::create_directories(second);
  ASSERT_EQ(RunShell("'" + generator.string() + "' '" + first.string() + "'"), 0);
  ASSERT_EQ(RunShell("'" + generator.string() + "' '" + second.string() + "'"), 0);
  for (const char* document : Documents) {
    SCOPED_TRACE(document);
    const std::string generated = ReadBytes(first / document);
    ASSERT_FALSE(generated.empty());
    EXPECT_TRUE(generated == ReadBytes(second / document)) << "two runs of make_data differ";
    EXPECT_TRUE(generated == ReadBytes(fs::path(DEMO_SOURCE_DIR) / "data" / document))
        << "data/" << document << " is not what make_data writes; run tools/generate-data.sh";
  }
}

TEST_F(DemoDataTest, GeneratorRefusesAMissingOutputFolder) {
  const fs::path generator = fs::path(DEMO_BINARY_DIR) / "tools/make_data";
  ASSERT_TRUE(fs::exists(generator)) << generator;
  EXPECT_EQ(RunShell("'" + generator.string() + "' > /dev/null 2>&1"), 2);
  EXPECT_EQ(RunShell("'" + generator.string() + "' '" + (folder / "absent/deeper").string() + "' > /dev/null 2>&1"), 1);
}
