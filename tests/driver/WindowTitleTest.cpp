// The window's title: scene, demo time and frame rate, refreshed a few times
// a second, and plain when fullscreen.
#include <gtest/gtest.h>

#include "driver/WindowTitle.h"

namespace {

TEST(WindowTitle, SceneTimeAndRateAFewTimesASecondAndPlainWhenFullscreen) {
  WindowTitle title;
  ASSERT_TRUE(title.FrameShown(100.0, 12.0f, "megpirosodik", false));
  EXPECT_STREQ(title.Text(), "demoplayer - megpirosodik - 12.0 s");
  // 20 frames at 50 ms: the title changes once per quarter second, with the rate.
  int changes = 0;
  for (int frame = 1; frame <= 20; ++frame)
    if (title.FrameShown(100.0 + frame * 0.05, 12.0f + frame * 0.05f, "megpirosodik", false)) ++changes;
  EXPECT_EQ(changes, 4);
  EXPECT_STREQ(title.Text(), "demoplayer - megpirosodik - 13.0 s - 20.0 fps");

  EXPECT_TRUE(title.FrameShown(101.1, 13.1f, "end", true));
  EXPECT_STREQ(title.Text(), "demoplayer");
  EXPECT_FALSE(title.FrameShown(101.2, 13.2f, "end", true));  // nothing to change while fullscreen
  EXPECT_TRUE(title.FrameShown(101.3, 13.3f, nullptr, false));
  EXPECT_STREQ(title.Text(), "demoplayer - - - 13.3 s");
}

}  // namespace
