// The sizes of the ladder: what a desktop window takes, what a page's surface
// takes, and the size a device plays at from its measured frame times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/SizeLadder.h"

namespace {

TEST(SizeLadder, LargestThatFitsElseTheSmallest) {
  const struct {
    int width, height;
    RenderSize expected;
  } cases[] = {
      {1920, 1080, {1920, 1080}}, {2560, 1440, {1920, 1080}}, {1920, 1050, {1600, 900}},  // a task bar
      {1280, 1024, {1280, 720}},  {1279, 1024, {960, 540}},   {800, 600, {640, 360}},
      {320, 200, {640, 360}},     {0, 0, {640, 360}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::to_string(test.width) + "x" + std::to_string(test.height));
    EXPECT_EQ(LargestLadderSizeWithin(test.width, test.height), test.expected);
  }
}

// The window --windowed opens is the one fullscreen is left for: never
// larger than the usable desktop.
TEST(SizeLadder, WindowedSizeFitsTheDesktop) {
  const struct {
    RenderSize asked;
    bool given;
    int usableWidth, usableHeight;
    RenderSize expected;
  } cases[] = {
      {{1920, 1080}, false, 1280, 1024, {1280, 720}},  // the default, on a small screen
      {{1920, 1080}, false, 2560, 1440, {1920, 1080}},
      {{800, 600}, true, 1280, 1024, {800, 600}},      // asked for and fits
      {{1920, 1080}, true, 1280, 1024, {1280, 720}},   // asked for, too large
      {{1920, 1080}, false, 0, 0, {1920, 1080}},       // desktop unknown
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::to_string(test.asked.width) + (test.given ? " given on " : " on ") +
                 std::to_string(test.usableWidth));
    EXPECT_EQ(WindowedSize(test.asked, test.given, test.usableWidth, test.usableHeight), test.expected);
  }
}

}  // namespace

// The size a slow device plays at, from the frame times it would measure at
// each size: the smallest measured first, the others predicted by pixel count
// and measured only when predicted to fit.
struct SlowDeviceCase {
  const char* name;
  RenderSize largest;
  std::vector<std::pair<RenderSize, float>> frameSeconds;  // what measuring each size gives
  RenderSize chosen;
  std::vector<RenderSize> measured;
  float largerSeconds;  // reported for the next size up (0: none)
};

TEST(SizeLadder, PageSurfaceSizeKeepsItsShapeWithinTheDevicesPixels) {
  const long p720 = 1280 * 720;
  const struct {
    int width, height;
    long maxPixels;
    RenderSize expected;
  } cases[] = {
      {1000, 700, 0, {1000, 700}},          {1000, 700, p720, {1000, 700}},    // within the limit
      {2560, 1440, p720, {1280, 720}},      {3840, 2160, p720, {1280, 720}},   // the ladder's shape
      {1080, 2400, p720, {643, 1431}},      {2400, 1000, 640 * 360, {743, 309}},  // a phone; a wide window
      {0, 0, 0, {16, 16}},                  {10000, 20, 0, {8192, 20}},          // held within 16..8192
      {8192, 16, 4096, {1448, 16}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::to_string(test.width) + "x" + std::to_string(test.height) + " " +
                 std::to_string(test.maxPixels));
    const RenderSize size = RenderSizeForSurface(test.width, test.height, test.maxPixels);
    EXPECT_EQ(size, test.expected) << size.width << "x" << size.height;
    if (test.maxPixels > 0 && size.width > 16 && size.height > 16) {
      EXPECT_LE(long(size.width) * size.height, test.maxPixels);
    }
  }
}

TEST(RenderSizeForDevice, LargestLadderSizeReaching30FpsMeasuredFromTheSmallest) {
  const RenderSize full{1920, 1080}, p900{1600, 900}, p720{1280, 720}, p540{960, 540}, p360{640, 360};
  const SlowDeviceCase cases[] = {
      {"fast enough", full, {{p360, 0.002f}, {full, 0.010f}}, full, {p360, full}, 0},
      {"exactly 30 fps", full, {{p360, 0.003f}, {full, 1.0f / 30}}, full, {p360, full}, 0},
      {"llvmpipe: nothing fits", full, {{p360, 0.050f}}, p360, {p360}, 0.050f * 2.25f},
      // 8 ms predicts 32 ms at 720p, really 20 ms (fixed costs), which
      // predicts 31 ms at 900p, really 27 ms, which predicts 39 ms at 1080p.
      {"fixed costs: confirmed sizes predict again", full, {{p360, 0.008f}, {p720, 0.020f}, {p900, 0.027f}}, p900,
       {p360, p720, p900}, 0.027f * 1.44f},
      // 6 ms predicts 24 ms at 720p, really 40 ms, which predicts 22.5 ms at 540p.
      {"predicted to fit, measured too slow", full, {{p360, 0.006f}, {p720, 0.040f}, {p540, 0.025f}}, p540,
       {p360, p720, p540}, 0.040f},
      {"starting from a window's size", p720, {{p360, 0.010f}, {p540, 0.020f}}, p540, {p360, p540},
       0.020f * 16.0f / 9.0f},
      {"a window of the smallest size", p360, {{p360, 0.050f}}, p360, {p360}, 0},
  };
  for (const SlowDeviceCase& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<RenderSize> measured;
    const RenderSizeChoice choice = ChooseRenderSize(test.largest, [&](RenderSize size) {
      measured.push_back(size);
      for (const auto& [at, seconds] : test.frameSeconds)
        if (at == size) return seconds;
      ADD_FAILURE() << "measured " << size.width << "x" << size.height;
      return 1.0f;
    });
    EXPECT_EQ(choice.size, test.chosen) << choice.size.width << "x" << choice.size.height;
    EXPECT_EQ(measured, test.measured);
    EXPECT_NEAR(choice.largerSeconds, test.largerSeconds, 1e-5f);
    EXPECT_EQ(choice.larger.width == 0, test.largerSeconds == 0);
  }
}
