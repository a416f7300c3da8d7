// DrawingGLES on a real OpenGL ES 3 context (Mesa's llvmpipe): start-up,
// multisampled images as renderbuffers resolved by a blit, uploads in the
// device's channel order, buffers filled through the staging copy, a draw,
// and the state cache measured by the GL calls that reach the driver.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "drawing/DrawingGLES.h"
#include "drawing/ResourceManager.h"
#include "support/GLESTestContext.h"
#include "support/GLTestContext.h"
#include "support/ProgramFailureMessages.h"

namespace {

class DrawingGLESTest : public GLESTestContext {
 protected:
  void SetUp() override {
    GLESTestContext::SetUp();
    drawing = std::make_unique<DrawingGLES>();
    manager = std::make_unique<ResourceManager>(*drawing);
  }
  void TearDown() override {
    manager.reset();
    drawing.reset();
    GLESTestContext::TearDown();
  }

  // An RGBA8 target of the given size, bound.
  uint32_t ColorTarget(int32_t width, int32_t height, Texture*& texture) {
    texture = manager->CreateRenderTargetTexture(width, height, RGBA8, false);
    return drawing->CreateFramebuffer(0, texture->handle, false, false);
  }

  std::vector<uint8_t> Read(uint32_t framebuffer, int32_t width, int32_t height) {
    std::vector<uint8_t> pixels(size_t(width * height * 4));
    drawing->ReadPixels(framebuffer, width, height, pixels.data());
    return pixels;
  }

  std::unique_ptr<DrawingGLES> drawing;
  std::unique_ptr<ResourceManager> manager;
};

GLCall Call(const char* function, uint32_t first, uint32_t second = 0) { return {function, first, second}; }

}  // namespace

TEST_F(DrawingGLESTest, StartUpTakesGlslEs300AndFindsAUsableSampleCount) {
  EXPECT_EQ(drawing->GetShaderLanguage(), ShaderLanguage::GlslEs300);
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  EXPECT_GE(drawing->MultisampleCount(), 1);
  EXPECT_LE(drawing->MultisampleCount(), std::min(maxSamples, DrawingGLES::MaxMultisampleCount));
  // Mesa offers float colour buffers and float filtering: every colour format
  // is drawn into and gets its chain; depth is never filtered.
  for (int32_t format : {RGBA8, RGBA16, RGBA16F, RGBA32F}) {
    EXPECT_TRUE(drawing->Support(format).renderable) << format;
    EXPECT_TRUE(drawing->Support(format).mipmapped) << format;
  }
  EXPECT_FALSE(drawing->Support(Depth32F).filterable);
}

// The scene's target: multisampled depth and half-float colour, which ES can
// only have as renderbuffers, resolved into a texture by a same-size blit.
TEST_F(DrawingGLESTest, EachFailureLogsTheDesktopBackendsFixedText) {
  ExpectProgramFailureMessages(*drawing, "#version 300 es");
}

TEST_F(DrawingGLESTest, AMultisampledTargetIsRenderbuffersAndResolvesByABlit) {
  Texture* depth = manager->CreateRenderTargetTexture(16, 8, Depth32F, true);
  Texture* color = manager->CreateRenderTargetTexture(16, 8, RGBA16F, true);
  for (const Texture* image : {depth, color}) {
    ASSERT_TRUE(image->handle & DrawingGLES::RenderbufferFlag);
    GLuint renderbuffer = image->handle & ~DrawingGLES::RenderbufferFlag;
    ASSERT_TRUE(glIsRenderbuffer(renderbuffer));
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    GLint samples = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
    EXPECT_GE(samples, drawing->MultisampleCount());
  }
  uint32_t scene = drawing->CreateFramebuffer(depth->handle, color->handle, false, true);
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  drawing->Clear(true, true, 0x3366CC);

  Texture* resolved = manager->CreateRenderTargetTexture(16, 8, RGBA16F, false);
  uint32_t single = drawing->CreateFramebuffer(0, resolved->handle, false, false);
  drawing->BlitFramebuffer(scene, single, 16, 8, 16, 8);
  Texture* output = nullptr;
  uint32_t outputFramebuffer = ColorTarget(8, 4, output);
  drawing->BlitFramebuffer(single, outputFramebuffer, 16, 8, 8, 4);  // half-float into 8 bits, halved
  std::vector<uint8_t> pixels = Read(outputFramebuffer, 8, 4);
  EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 4 * 9, pixels.begin() + 4 * 10),
            (std::vector<uint8_t>{0x33, 0x66, 0xCC, 0xFF}));

  // Deleting the images leaves nothing behind.
  for (uint32_t framebuffer : {scene, single, outputFramebuffer}) drawing->DestroyFramebuffer(framebuffer);
  const GLuint renderbuffer = color->handle & ~DrawingGLES::RenderbufferFlag;
  for (Texture* texture : {depth, color, resolved, output}) manager->DestroyTexture(texture);
  EXPECT_FALSE(glIsRenderbuffer(renderbuffer));
}

// Upload data is B, G, R, A for every colour format; the device must see R, G,
// B, A. Each format's texture is blitted into an RGBA8 target and read back.
TEST_F(DrawingGLESTest, UploadsReachTheDeviceInItsChannelOrderForEveryColourFormat) {
  const float blue = 0.25f, green = 0.5f, red = 0.75f, alpha = 1.0f;
  const uint8_t expected[4] = {191, 128, 64, 255};
  struct Case {
    int32_t format;
    std::vector<uint8_t> bgra;
  };
  auto bytes = [](const auto& values) {
    std::vector<uint8_t> out(sizeof values);
    std::memcpy(out.data(), &values, sizeof values);
    return out;
  };
  const uint16_t halfBlue = 0x3400, halfGreen = 0x3800, halfRed = 0x3A00, halfOne = 0x3C00;
  const Case cases[] = {
      {RGBA8, {64, 128, 191, 255}},
      {RGBA16, bytes(std::array<uint16_t, 4>{16384, 32768, 49151, 65535})},
      {RGBA16F, bytes(std::array<uint16_t, 4>{halfBlue, halfGreen, halfRed, halfOne})},
      {RGBA32F, bytes(std::array<float, 4>{blue, green, red, alpha})},
  };
  Texture* output = nullptr;
  uint32_t outputFramebuffer = ColorTarget(1, 1, output);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 4; ++i) pixels.insert(pixels.end(), c.bgra.begin(), c.bgra.end());
    Texture* texture = manager->CreateRenderTexture(2, 2, c.format, pixels.data(), false, false);
    uint32_t source = drawing->CreateFramebuffer(0, texture->handle, false, false);
    drawing->BlitFramebuffer(source, outputFramebuffer, 1, 1, 1, 1);
    std::vector<uint8_t> read = Read(outputFramebuffer, 1, 1);
    for (int channel = 0; channel < 4; ++channel) EXPECT_NEAR(read[channel], expected[channel], 1) << channel;
    drawing->DestroyFramebuffer(source);
    manager->DestroyTexture(texture);
  }
  drawing->DestroyFramebuffer(outputFramebuffer);
  manager->DestroyTexture(output);
}

// Vertices and indices go through the staging copy (WebGL 2 maps nothing);
// the drawn triangle shows they arrived whole.
TEST_F(DrawingGLESTest, AMeshFilledThroughTheStagingCopyDraws) {
  auto program = drawing->CreateShaderFromSource(
      "#version 300 es\nin vec3 aPosition;\nvoid main() { gl_Position = vec4(aPosition, 1.0); }\n",
      "#version 300 es\nprecision highp float;\nuniform vec4 uColour;\nout vec4 o;\nvoid main() { o = uColour; }\n");
  ASSERT_NE(program, nullptr);
  ASSERT_EQ(program->uniforms.size(), 1u);
  Texture* output = nullptr;
  uint32_t framebuffer = ColorTarget(4, 4, output);
  drawing->SetViewport(0, 0, 4, 4, 0, 1);
  drawing->Clear(true, false, 0);

  VertexBuffer* mesh = manager->CreateVertexBuffer();
  const float vertices[] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
  const uint32_t indices[] = {0, 1, 2};
  mesh->SetVertexCount(manager->GetVertexFormat(1), 3);
  mesh->UploadVertices(vertices);
  mesh->SetIndexCount(3);
  mesh->UploadIndices(indices);
  drawing->SetShaderProgram(program->program);
  const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
  drawing->SetUniform(program->uniforms[0].location, 3, colour);
  mesh->Render(program->attributes, 1, TriangleList);
  std::vector<uint8_t> pixels = Read(framebuffer, 4, 4);
  for (int pixel = 0; pixel < 16; ++pixel)
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + pixel * 4, pixels.begin() + pixel * 4 + 4),
              (std::vector<uint8_t>{51, 102, 153, 255}))
        << pixel;

  manager->DestroyVertexBuffer(mesh);
  drawing->DestroyShaderProgram(program->program);
  drawing->DestroyFramebuffer(framebuffer);
  manager->DestroyTexture(output);
}

// The fixture's window is 64x64: a 32x18 picture fills 64x36 of it from row 14.
TEST_F(DrawingGLESTest, PresentingScalesIntoTheLetterboxBetweenBlackBars) {
  Texture* picture = nullptr;
  uint32_t source = ColorTarget(32, 18, picture);
  drawing->Clear(true, false, 0xFF0000);
  drawing->SetFramebuffer(0);
  drawing->Clear(true, false, 0xFFFFFF);  // the bars must not keep this
  drawing->PresentFramebuffer(source, 32, 18, 64, 64);
  std::vector<uint8_t> pixels = Read(0, 64, 64);
  for (int y = 0; y < 64; y += 7)
    for (int x : {0, 31, 63}) {
      const uint8_t* p = &pixels[size_t(y * 64 + x) * 4];
      const bool inside = y >= 14 && y < 50;
      EXPECT_EQ(std::vector<uint8_t>(p, p + 3), (std::vector<uint8_t>{uint8_t(inside ? 255 : 0), 0, 0}))
          << x << ", " << y;
    }
  drawing->SetFramebuffer(0);
  drawing->DestroyFramebuffer(source);
  manager->DestroyTexture(picture);
}

TEST_F(DrawingGLESTest, BindsReachGLOncePerChangeAndDeletedObjectsAreForgotten) {
  uint32_t vertexBuffer = drawing->CreateVertexBuffer(64);
  uint32_t indexBuffer = drawing->CreateIndexBuffer(64);
  uint32_t color = drawing->CreateRenderTargetTexture(4, 4, RGBA8, false);
  uint32_t framebuffer = drawing->CreateFramebuffer(0, color, false, false);
  uint32_t texture = drawing->CreateTexture(4, 4, RGBA8, false, false);
  auto program = drawing->CreateShaderFromSource(
      "#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n",
      "#version 300 es\nprecision highp float;\nuniform sampler2D uTex;\nout vec4 o;\n"
      "void main() { o = texture(uTex, vec2(0.5)); }\n");
  ASSERT_NE(program, nullptr);
  ASSERT_EQ(program->samplers.size(), 1u);
  drawing->SetShaderProgram(program->program);
  const int32_t location = program->samplers[0].location;

  auto bindAll = [&] {
    drawing->SetVertexBuffer(vertexBuffer);
    drawing->SetIndexBuffer(indexBuffer);
    drawing->SetFramebuffer(framebuffer);
    drawing->SetTexture(location, texture, 3, false);
    drawing->SetRenderState({true, 0, 1});
  };
  bindAll();
  GLCallRecorder recorder;
  bindAll();
  EXPECT_TRUE(recorder.Calls().empty());

  // A blit binds read and draw framebuffers apart; the cache follows, so the
  // next SetFramebuffer binds once, and a second blit of the same pair none.
  uint32_t otherColor = drawing->CreateRenderTargetTexture(4, 4, RGBA8, false);
  uint32_t other = drawing->CreateFramebuffer(0, otherColor, false, false);
  recorder.Clear();
  drawing->BlitFramebuffer(framebuffer, other, 4, 4, 4, 4);
  drawing->BlitFramebuffer(framebuffer, other, 4, 4, 4, 4);
  EXPECT_EQ(recorder.Calls(), (std::vector<GLCall>{Call("glBindFramebuffer", GL_READ_FRAMEBUFFER, framebuffer)}));
  recorder.Clear();
  drawing->SetFramebuffer(other);
  drawing->SetFramebuffer(other);
  EXPECT_EQ(recorder.Calls(), (std::vector<GLCall>{Call("glBindFramebuffer", GL_FRAMEBUFFER, other)}));

  // Deleted names are forgotten: the same names made again bind again.
  drawing->DestroyTexture(texture);
  drawing->DestroyVertexBuffer(vertexBuffer);
  drawing->DestroyFramebuffer(other);
  recorder.Clear();
  drawing->SetTexture(location, texture, 3, false);
  drawing->SetVertexBuffer(vertexBuffer);
  drawing->SetFramebuffer(other);
  // (making the other target's texture went through unit 0)
  EXPECT_EQ(recorder.Calls(), (std::vector<GLCall>{Call("glActiveTexture", GL_TEXTURE3),
                                                   Call("glBindTexture", GL_TEXTURE_2D, texture),
                                                   Call("glBindBuffer", GL_ARRAY_BUFFER, vertexBuffer),
                                                   Call("glBindFramebuffer", GL_FRAMEBUFFER, other)}));
  // A multisampled image is never bound as a texture.
  uint32_t image = drawing->CreateRenderTargetTexture(4, 4, RGBA8, true);
  recorder.Clear();
  drawing->SetTexture(location, image, 3, true);
  EXPECT_EQ(recorder.Calls(), (std::vector<GLCall>{Call("glBindTexture", GL_TEXTURE_2D, 0)}));

  drawing->SetFramebuffer(0);
  drawing->DestroyTexture(image);
  drawing->DestroyFramebuffer(framebuffer);
  drawing->DestroyShaderProgram(program->program);
  drawing->DestroyIndexBuffer(indexBuffer);
  drawing->DestroyTexture(color);
  drawing->DestroyTexture(otherColor);
}
