// DrawingGLES on a device without float colour buffers or float filtering
// (WebGL 2 without EXT_color_buffer_float and OES_texture_float_linear): Mesa
// hides the extensions when MESA_EXTENSION_OVERRIDE says so, which it reads
// once per process, so ctest runs these in a process of their own
// (tests/CMakeLists.txt); elsewhere they are skipped.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "drawing/DrawingGLES.h"
#include "drawing/ResourceManager.h"
#include "driver/DataFolder.h"
#include "driver/FrameOutput.h"
#include "driver/PostProcessing.h"
#include "driver/Timeline.h"
#include "loader/UnloadDocument.h"
#include "render/Graphics.h"
#include "render/PostProcessor.h"
#include "support/GLESTestContext.h"
#include "support/LogCapture.h"

namespace {

class GLESFallbackTest : public GLESTestContext {
 protected:
  static void SetUpTestSuite() {
    const char* hidden = std::getenv("MESA_EXTENSION_OVERRIDE");
    if (hidden && std::string(hidden).find("-GL_EXT_color_buffer_float") != std::string::npos)
      GLESTestContext::SetUpTestSuite();
  }
  void SetUp() override {
    const char* hidden = std::getenv("MESA_EXTENSION_OVERRIDE");
    if (!hidden || std::string(hidden).find("-GL_EXT_color_buffer_float") == std::string::npos)
      GTEST_SKIP() << "runs with Mesa's float extensions hidden (ctest GLESFallback.WithoutFloatExtensions)";
    GLESTestContext::SetUp();
  }
};

GLint TextureParameter(uint32_t texture, GLenum name) {
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint value = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
  return value;
}

}  // namespace

TEST_F(GLESFallbackTest, FloatFormatsLoseWhatTheDeviceCannotDoAndSayOnce) {
  LogCapture log;
  DrawingGLES drawing;
  std::vector<std::string> warnings = log.Lines(Warning);
  for (std::string& line : warnings) line = std::regex_replace(line, std::regex(R"(\(\):\d+\])"), "():#]");
  EXPECT_EQ(warnings,
            (std::vector<std::string>{"[DrawingGLES::DrawingGLES():#]: Half-float colour targets are not renderable "
                                      "here; drawing into 8-bit targets instead."}));
  // Half floats still filter (core ES 3.0) but get no chain; 32-bit floats
  // are sampled nearest; neither is drawn into.
  const struct {
    int32_t format;
    GLint minFilter, magFilter;
  } cases[] = {{RGBA8, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
               {RGBA16F, GL_LINEAR, GL_LINEAR},
               {RGBA32F, GL_NEAREST, GL_NEAREST}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const uint32_t texture = drawing.CreateTexture(8, 4, c.format, false, false);
    EXPECT_EQ(TextureParameter(texture, GL_TEXTURE_MIN_FILTER), c.minFilter);
    EXPECT_EQ(TextureParameter(texture, GL_TEXTURE_MAG_FILTER), c.magFilter);
    EXPECT_EQ(TextureParameter(texture, GL_TEXTURE_MAX_LEVEL), c.format == RGBA8 ? 1000 : 0);
    drawing.DestroyTexture(texture);
  }
}

// The render target asks for half floats; it gets 8-bit images it can draw
// into, and a frame of the demo renders without a GL error and not black.
// (Mesa's ES 3.2 context still draws into half floats with the extensions
// hidden, so this shows what the fallback chooses, not that it is needed.)
TEST_F(GLESFallbackTest, ADemoFrameRendersIntoEightBitTargets) {
  InitGraphics(new DrawingGLES());
  gDrawing->ResetState();
  SetDataFolder(DEMO_SOURCE_DIR "/data/");
  LoadStubs();
  ASSERT_TRUE(gPostProcessor->Prepare());
  constexpr int Width = 160, Height = 90;
  auto target = std::make_unique<RenderTarget>(vec2{Width, Height});
  gDrawing->SetFramebuffer(target->sceneFramebuffer);
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glBindRenderbuffer(GL_RENDERBUFFER, target->colorTexture->handle & ~DrawingGLES::RenderbufferFlag);
  GLint sceneFormat = 0;
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &sceneFormat);
  EXPECT_EQ(sceneFormat, GL_RGBA8);
  EXPECT_EQ(TextureParameter(target->blurTextures[0]->handle, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
  Texture* output = gResourceManager->CreateRenderTargetTexture(Width, Height, RGBA8, false);
  const uint32_t outputFramebuffer = gDrawing->CreateFramebuffer(0, output->handle, false, false);
  FrameOutput frameOutput;
  frameOutput.Use(std::move(target), outputFramebuffer);
  gDrawing->SetViewport(0, 0, Width, Height, 0, 1);
  Timeline timeline;
  ASSERT_TRUE(timeline.Build());

  RenderFrame(timeline, frameOutput, 30);
  std::vector<uint8_t> pixels(size_t(Width * Height * 4));
  gDrawing->ReadPixels(outputFramebuffer, Width, Height, pixels.data());
  long sum = 0;
  for (size_t i = 0; i < pixels.size(); i += 4) sum += pixels[i] + pixels[i + 1] + pixels[i + 2];
  EXPECT_GT(double(sum) / double(Width * Height * 3), 8.0) << "the frame is (nearly) black";

  for (TimelineEntry& entry : timeline.entries) UnloadDocument(entry.document);
  frameOutput.Release();
  gDrawing->DestroyFramebuffer(outputFramebuffer);
  gResourceManager->DestroyTexture(output);
  ShutdownGraphics();
  SetDataFolder("data/");
}
