/*
 * Writes small RGBA images through WritePng and reads them back to check size, pixels, alpha and
 * row order, then makes writing fail and checks what is left behind. The fixture supplies a
 * scratch folder and a 3x2 image that the tests share. Failures are judged by the return value,
 * the captured log and the state of the target. One test lowers a limit of the whole process and
 * has to restore it before its expectations run.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/desktop/PngWriter.h"
#include "support/LogCapture.h"
#include "support/PngImage.h"

namespace fs = std::filesystem;

namespace {

// Reads a PNG back as RGBA rows, top first; empty on failure.
std::vector<uint8_t> ReadRgba(const fs::path& path, int& width, int& height) {
  // On failure width and height are left untouched, so callers set them to 0 first.
  PngImage image;
  if (!ReadPng(path, image)) return {};
  width = image.width;
  height = image.height;
  return image.pixels;
}

class PngWriterTest : public testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("demo_png_test_" + std::to_string(getpid()));
    fs::create_directories(folder);
    // 3x2, every pixel distinct, with a translucent one to check alpha survives.
    for (int i = 0; i < 6; ++i)
      pixels.insert(pixels.end(), {static_cast<uint8_t>(i * 40), static_cast<uint8_t>(255 - i),
                                   static_cast<uint8_t>(i), static_cast<uint8_t>(i == 4 ? 128 : 255)});
  }
  void TearDown() override { fs::remove_all(folder); }

  fs::path folder;
  std::vector<uint8_t> pixels;
};

}  // namespace

TEST_F(PngWriterTest, RoundTripsPixelsWithAndWithoutFlip) {
  for (bool flip : {false, true}) {
    SCOPED_TRACE(flip);
    const fs::path path = folder / (flip ? "flipped.png" : "plain.png");
    ASSERT_TRUE(WritePng(path.c_str(), 3, 2, pixels.data(), flip));
    int width = 0, height = 0;
    const std::vector<uint8_t> read = ReadRgba(path, width, height);
    ASSERT_EQ(width, 3);
    ASSERT_EQ(height, 2);
    std::vector<uint8_t> expected = pixels;
    // A row is 3 pixels of 4 bytes, so swapping bytes 0-11 with 12-23 turns the two rows upside
    // down.
    if (flip) std::swap_ranges(expected.begin(), expected.begin() + 12, expected.begin() + 12);
    EXPECT_EQ(read, expected);
  }
}

TEST_F(PngWriterTest, UnwritablePathOrEmptyImageFailsWithALogLine) {
  LogCapture capture;
  const fs::path missingFolder = folder / "no" / "such" / "frame.png";
  EXPECT_FALSE(WritePng(missingFolder.c_str(), 3, 2, pixels.data(), false));
  EXPECT_TRUE(capture.Contains(L"Cannot open file for write: " + missingFolder.wstring()));
  EXPECT_EQ(capture.CountAtLevel(Error), 1u);

  const fs::path empty = folder / "empty.png";
  EXPECT_FALSE(WritePng(empty.c_str(), 0, 2, pixels.data(), false));
  EXPECT_FALSE(fs::exists(empty));
  // The capture spans both attempts, so a total of 2 means the empty image logged exactly one
  // error of its own.
  EXPECT_EQ(capture.CountAtLevel(Error), 2u);
}

// A full disk, simulated by a file size limit: the write fails, the file that
// was there keeps its bytes and no temporary file is left beside it.
TEST_F(PngWriterTest, FailedWriteLeavesTheTargetAsItWasAndNoTemporaryFile) {
  const fs::path keep = folder / "keep.png";
  ASSERT_TRUE(WritePng(keep.c_str(), 3, 2, pixels.data(), false));
  const auto before = fs::file_size(keep);
  std::vector<uint8_t> big(64 * 64 * 4);
  // Varied bytes keep the compressed image from fitting into the 100 bytes allowed below; if it
  // fitted, the write would succeed.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7919 >> 3);

  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
  // write return an error instead.
  auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, since an ordinary process cannot raise its hard limit again.
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  LogCapture capture;
  const bool written = WritePng(keep.c_str(), 64, 64, big.data(), false);
  // The limit goes back before any expectation, as it would also cut off test output sent to a
  // file.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedHandler);

  EXPECT_FALSE(written);
  EXPECT_TRUE(capture.Contains(L"Cannot write file: " + keep.wstring()));
  EXPECT_EQ(fs::file_size(keep), before);
  // A temporary file left in the folder would show up here as a second entry.
  for (const auto& entry : fs::directory_iterator(folder)) EXPECT_EQ(entry.path(), keep);
}

// A device is written in place and never removed, even when writing fails.
TEST_F(PngWriterTest, FailedWriteToADeviceKeepsTheDevice) {
  // On Linux each write to this device fails as if the disk were full, while opening it succeeds.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  LogCapture capture;
  EXPECT_FALSE(WritePng("/dev/full", 3, 2, pixels.data(), false));
  EXPECT_TRUE(capture.Contains(L"Cannot write file: /dev/full"));
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}
