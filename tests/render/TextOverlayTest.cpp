// The on-screen text on real devices, the desktop's OpenGL 4.5 and OpenGL ES
// 3.0 (the web's): both programs build, and a line drawn over grey shows
// white letters with a dark rim where the text is, grey elsewhere, and
// fainter letters at half opacity.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "drawing/DrawingAPI.h"
#include "drawing/DrawingGLES.h"
#include "drawing/ResourceManager.h"
#include "render/Graphics.h"
#include "render/TextOverlay.h"
#include "support/GLESTestContext.h"
#include "support/GLGraphicsTest.h"
#include "support/GLTestContext.h"

namespace {

const int Width = 160, Height = 80;

struct Counts {
  int white = 0, dark = 0, brightest = 0;
  bool cornerGrey = false;  // far from the text
};

// "Hi" at 40 pixels from (10, 10) over grey, read back.
Counts DrawText(float opacity) {
  Texture* target = gResourceManager->CreateRenderTargetTexture(Width, Height, RGBA8, false);
  const uint32_t framebuffer = gDrawing->CreateFramebuffer(0, target->handle, false, false);
  gDrawing->SetFramebuffer(framebuffer);
  gDrawing->Clear(true, false, 0x808080);
  Counts counts;
  {
    TextOverlay overlay;
    overlay.Begin();
    overlay.Add("Hi", 10, 10, 40, opacity);
    EXPECT_TRUE(overlay.Draw(framebuffer, Width, Height));
  }
  std::vector<uint8_t> pixels(size_t(Width) * Height * 4);
  gDrawing->ReadPixels(framebuffer, Width, Height, pixels.data());
  for (size_t i = 0; i < pixels.size(); i += 4) {
    const int low = std::min({pixels[i], pixels[i + 1], pixels[i + 2]});
    const int high = std::max({pixels[i], pixels[i + 1], pixels[i + 2]});
    counts.white += low > 230;
    counts.dark += high < 40;
    counts.brightest = std::max(counts.brightest, high);
  }
  const uint8_t* corner = &pixels[(size_t(5) * Width + Width - 5) * 4];  // bottom right
  counts.cornerGrey = corner[0] == 0x80 && corner[1] == 0x80 && corner[2] == 0x80;
  gDrawing->DestroyFramebuffer(framebuffer);
  gResourceManager->DestroyTexture(target);
  return counts;
}

void ExpectLettersWithARim() {
  const Counts full = DrawText(1.0f);
  EXPECT_GT(full.white, 60);
  EXPECT_GT(full.dark, 20);
  EXPECT_TRUE(full.cornerGrey);
  const Counts half = DrawText(0.5f);
  EXPECT_EQ(half.white, 0);
  EXPECT_GT(half.brightest, 170);  // (128 + 255) / 2
  EXPECT_LT(half.brightest, 200);
}

class TextOverlayDesktop : public GLGraphicsTest {};

class TextOverlayES : public GLESTestContext {
 protected:
  void SetUp() override {
    GLESTestContext::SetUp();
    InitGraphics(new DrawingGLES());
    gDrawing->ResetState();
  }
  void TearDown() override {
    ShutdownGraphics();
    GLESTestContext::TearDown();
  }
};

TEST_F(TextOverlayDesktop, WhiteLettersWithADarkRimFadingWithOpacity) { ExpectLettersWithARim(); }

TEST_F(TextOverlayES, WhiteLettersWithADarkRimFadingWithOpacity) { ExpectLettersWithARim(); }

}  // namespace
