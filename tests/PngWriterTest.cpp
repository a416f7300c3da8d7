/*
 * Writes a 3x2 RGBA image with WritePng, reads the file back and compares all its bytes, once in
 * the stored row order and once flipped. A path that can't be opened and an image of zero width
 * must each return false and log one error. The fixture makes the pixels and a folder before each
 * test and removes the folder afterwards.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/PngWriter.h"
#include "support/LogCapture.h"
#include "support/PngImage.h"

namespace fs = std::filesystem;

namespace {

// Reads a PNG back as RGBA rows, top first; empty on failure.
std::vector<uint8_t> ReadRgba(const fs::path& path, int& width, int& height) {
  // On failure width and height keep the caller's values, so a caller that starts them at 0 sees
  // the failure in its size checks.
  PngImage image;
  if (!ReadPng(path, image)) return {};
  width = image.width;
  height = image.height;
  return image.pixels;
}

class PngWriterTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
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
    // A row is 3 pixels of 4 bytes, so swapping bytes 0-11 with bytes 12-23 reverses the two rows.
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
  // The count adds up over the whole test: the second failure brings it from 1 to 2.
  EXPECT_EQ(capture.CountAtLevel(Error), 2u);
}
