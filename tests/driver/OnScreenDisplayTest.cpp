// The on-screen display over a recording drawing object: how long a message
// stays, what the status line says, and that a frame's text is one texture
// and one draw call, its buffer written only when the text changed.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "driver/OnScreenDisplay.h"
#include "support/RecordingGraphics.h"

namespace {

class OnScreenDisplayTest : public RecordingGraphicsTest {
 protected:
  void SetUp() override {
    RecordingGraphicsTest::SetUp();
    drawing->nextProgram.uniforms = {{1, 0, "uScreenSize"}};
    drawing->nextProgram.attributes = {{2, 0, Position, "aPosition"}, {1, 1, TexCoord, "aTexCoord"}};
    drawing->nextProgram.samplers = {{2, "uAtlas"}};
    display = std::make_unique<OnScreenDisplay>(std::make_unique<TextOverlay>());
    drawing->calls.clear();
  }
  void TearDown() override {
    display.reset();
    RecordingGraphicsTest::TearDown();
  }
  // The vertices of the frame's one draw call.
  size_t DrawFrame(uint32_t now) {
    drawing->calls.clear();
    display->Draw(now, 0, 1280, 720);
    const auto draws = drawing->CallsOf("RenderInstanced");
    return draws.empty() ? 0 : size_t(draws[0].arguments[1]);
  }

  std::unique_ptr<OnScreenDisplay> display;
};

TEST_F(OnScreenDisplayTest, AMessageStaysTwoSecondsThenFadesOut) {
  EXPECT_EQ(display->MessageOpacity(0), 0.0f);
  display->Show(10000, "volume %d%%", 85);
  EXPECT_STREQ(display->Message(), "volume 85%");
  EXPECT_EQ(display->MessageOpacity(10000), 1.0f);
  EXPECT_EQ(display->MessageOpacity(12000), 1.0f);
  EXPECT_FLOAT_EQ(display->MessageOpacity(12250), 0.5f);
  EXPECT_EQ(display->MessageOpacity(12500), 0.0f);
  EXPECT_EQ(display->MessageOpacity(13000), 0.0f);
}

TEST_F(OnScreenDisplayTest, AFrameOfTextIsOneTextureAndOneDrawCallWrittenOnlyWhenItChanged) {
  EXPECT_EQ(DrawFrame(1000), 0u);
  EXPECT_TRUE(drawing->calls.empty()) << "nothing shown, nothing drawn";

  display->Show(1000, "paused");
  const size_t paused = DrawFrame(1000);
  EXPECT_EQ(paused, 6u * std::strlen("paused"));
  EXPECT_EQ(drawing->Count("RenderInstanced"), 1u);
  EXPECT_EQ(drawing->Count("SetTexture"), 1u);
  ASSERT_EQ(drawing->Count("WriteVertexBuffer"), 1u);
  EXPECT_EQ(drawing->CallsOf("WriteVertexBuffer")[0].arguments[2], int64_t(paused * 5 * sizeof(float)))
      << "only the quads in use are written";
  EXPECT_EQ(drawing->CallsOf("SetFramebuffer")[0].arguments[0], 0) << "into the window";
  EXPECT_EQ(drawing->CallsOf("SetRenderState")[0].arguments, (std::vector<int64_t>{0, 2, 2})) << "blended";

  EXPECT_EQ(DrawFrame(1500), paused);
  EXPECT_EQ(drawing->Count("WriteVertexBuffer"), 0u) << "the same text is not written again";
  EXPECT_EQ(DrawFrame(3250), paused);
  EXPECT_EQ(drawing->Count("WriteVertexBuffer"), 1u) << "fading changes every quad";
  EXPECT_EQ(DrawFrame(3500), 0u) << "faded out";

  // The status line counts the frames shown; spaces draw no quad.
  display->ToggleStatusLine();
  for (uint32_t now = 4000; now <= 5000; now += 20) display->FrameShown(now, 14.1f, 1, 48.37f);
  EXPECT_STREQ(display->StatusText(), "14.1 / 48.4 s  megpirosodik  50.0 fps");
  display->SetGpuMilliseconds(12.25f);  // with --stats, where measured
  display->FrameShown(5000, 14.1f, 1, 48.37f);
  EXPECT_STREQ(display->StatusText(), "14.1 / 48.4 s  megpirosodik  50.0 fps  GPU 12.2 ms");
  display->SetGpuMilliseconds(-1);
  display->FrameShown(5000, 14.1f, 1, 48.37f);
  std::string glyphs = display->StatusText();
  std::erase(glyphs, ' ');
  EXPECT_EQ(DrawFrame(5000), 6 * glyphs.size());

  // The key list comes on top; the text of a whole screen fits the buffer.
  display->ToggleKeyList();
  const size_t withList = DrawFrame(5000);
  EXPECT_GT(withList, 6 * glyphs.size() + 6 * 200);
  EXPECT_LT(withList, 6 * TextOverlay::MaxGlyphs);
}

}  // namespace

namespace {

TEST_F(OnScreenDisplayTest, AWarmUpDrawsOneLetterWhereAskedAndLeavesNothingShown) {
  display->WarmUp(7, 640, 360);
  EXPECT_EQ(drawing->Count("RenderInstanced"), 1u);
  EXPECT_EQ(drawing->CallsOf("RenderInstanced")[0].arguments[1], 6) << "one letter";
  EXPECT_EQ(drawing->CallsOf("SetFramebuffer")[0].arguments[0], 7);
  EXPECT_EQ(DrawFrame(1000), 0u) << "no message, no line afterwards";
}

}  // namespace
