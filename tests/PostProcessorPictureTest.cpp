// Post-processing on the device (llvmpipe): the render target's second blur
// texture is only as large as what it holds, and the picture must be exactly
// the one a full-size second texture gives, glow at the borders included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "drawing/DrawingAPI.h"
#include "drawing/ResourceManager.h"
#include "driver/Timeline.h"
#include "render/Graphics.h"
#include "render/PostProcessor.h"
#include "render/RenderTarget.h"
#include "support/GLTestContext.h"

namespace {

class PostProcessorPictureTest : public GLTestContext {
 protected:
  void SetUp() override {
    GLTestContext::SetUp();
    InitGraphics();
    gDrawing->ResetState();
    LoadStubs();  // from data/engine, relative to the repository root
    ASSERT_TRUE(gPostProcessor->Prepare());
  }
  void TearDown() override {
    ShutdownGraphics();
    GLTestContext::TearDown();
  }

  // A dim scene with bright blocks at the corners and edges, so the glow
  // reaches the borders of the small image.
  static void DrawScene(RenderTarget& target, int w, int h) {
    gDrawing->SetFramebuffer(target.sceneFramebuffer);
    gDrawing->Clear(true, true, 0x102030);
    glEnable(GL_SCISSOR_TEST);
    const int blocks[][4] = {{0, 0, w / 5, h / 6},         {w - w / 7, 0, w / 7, h / 3},
                             {w - w / 9, h - h / 8, w / 9, h / 8}, {0, h - h / 4, w / 6, h / 4},
                             {w / 2, h / 2, w / 10, h / 10}};
    const uint32_t colours[] = {0xFFFFFF, 0xFFE040, 0x40FFFF, 0xFF40FF, 0xFFFFFF};
    for (int i = 0; i < 5; ++i) {
      glScissor(blocks[i][0], blocks[i][1], blocks[i][2], blocks[i][3]);
      gDrawing->Clear(true, false, colours[i]);
    }
    glDisable(GL_SCISSOR_TEST);
  }

  // Post-processes the scene already in the target into a float texture and
  // reads it back.
  static std::vector<float> Picture(RenderTarget& target, int w, int h) {
    Texture* output = gResourceManager->CreateRenderTargetTexture(w, h, RGBA32F, false);
    uint32_t framebuffer = gDrawing->CreateFramebuffer(0, output->handle, false, false);
    target.SetOutputFramebuffer(framebuffer);
    GlobalUniforms globals;
    gPostProcessor->Run(target, globals);
    std::vector<float> pixels(size_t(w) * size_t(h) * 4);
    glGetTextureImage(output->handle, 0, GL_RGBA, GL_FLOAT, GLsizei(pixels.size() * sizeof(float)), pixels.data());
    gDrawing->SetFramebuffer(0);
    gDrawing->DestroyFramebuffer(framebuffer);
    gResourceManager->DestroyTexture(output);
    return pixels;
  }

  // Gives the target a full-size second blur texture, as it had before.
  static void MakeSecondFullSize(RenderTarget& target, int w, int h) {
    gDrawing->DestroyFramebuffer(target.blurFramebuffers[1]);
    gResourceManager->DestroyTexture(target.blurTextures[1]);
    target.blurTextures[1] = gResourceManager->CreateRenderTargetTexture(w, h, RGBA16F, false);
    target.blurFramebuffers[1] = gDrawing->CreateFramebuffer(0, target.blurTextures[1]->handle, false, false);
  }
};

}  // namespace

TEST_F(PostProcessorPictureTest, TheSmallSecondTextureGivesThePictureOfAFullSizeOne) {
  struct Case {
    int width, height;
  };
  const Case cases[] = {
      {640, 360},   // three levels: the second texture is half size
      {1002, 563},  // half as wide, but an odd height keeps its full height
      {320, 180},   // two levels: the image and the taps' reach need more than half
      {200, 150},   // one level
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    RenderTarget target(vec2{float(c.width), float(c.height)});
    DrawScene(target, c.width, c.height);
    std::vector<float> small = Picture(target, c.width, c.height);
    MakeSecondFullSize(target, c.width, c.height);
    std::vector<float> full = Picture(target, c.width, c.height);

    float largest = 0, brightest = 0;
    for (size_t i = 0; i < small.size(); ++i) {
      largest = std::max(largest, std::abs(small[i] - full[i]));
      brightest = std::max(brightest, full[i]);
    }
    EXPECT_EQ(largest, 0.0f);
    EXPECT_GT(brightest, 0.5f);  // the scene reached the picture
  }
}
