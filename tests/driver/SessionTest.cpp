// A session whose GL context was lost and given back (a browser's
// webglcontextrestored): RestartGraphics takes documents and graphics down,
// and loading again must make every GPU object anew, so that the same frame
// comes out as before, glow and all.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "driver/DataFolder.h"
#include "driver/Session.h"
#include "driver/desktop/SessionSDL.h"

namespace {

std::vector<uint8_t> FrameAt(Session& session, float t) {
  session.RenderFrame(t);
  std::vector<uint8_t> pixels(size_t(session.output.Width()) * size_t(session.output.Height()) * 4);
  session.ReadPixels(pixels.data());
  return pixels;
}

TEST(SessionRestart, GraphicsStartedAgainDrawTheSameFrames) {
  SetDataFolder(DEMO_SOURCE_DIR "/data");
  Session session;
  if (!OpenSessionOffscreen(session, 160, 90)) GTEST_SKIP() << "no off-screen GL context here";
  ASSERT_TRUE(session.Load(false));
  const std::vector<uint8_t> before8 = FrameAt(session, 8.0f), before40 = FrameAt(session, 40.0f);
  ASSERT_NE(before8, before40);  // two different pictures, neither black throughout
  ASSERT_NE(before8, std::vector<uint8_t>(before8.size(), 0));

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    session.RestartGraphics();
    EXPECT_FALSE(session.LoadDone());
    EXPECT_TRUE(session.timeline.entries.empty());
    while (!session.LoadDone()) ASSERT_TRUE(session.LoadNext());
    ASSERT_EQ(session.timeline.entries.size(), 3u);
    EXPECT_EQ(FrameAt(session, 40.0f), before40);
    EXPECT_EQ(FrameAt(session, 8.0f), before8);
  }
}

}  // namespace
