// DrawingOpenGL and the resource manager on a real device (llvmpipe):
// start-up, textures of every format, render targets and drawing.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drawing/DrawingOpenGL.h"
#include "drawing/ResourceManager.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"

namespace {

// Each test gets a device and a manager of its own. The manager is built on a reference to the
// device, which fixes the order: device first on the way up, manager first on the way down.
class DrawingOpenGLTest : public GLTestContext {
 protected:
  void SetUp() override {
    GLTestContext::SetUp();
    drawing = std::make_unique<DrawingOpenGL>();
    manager = std::make_unique<ResourceManager>(*drawing);
  }
  void TearDown() override {
    // Reversed on purpose: the manager still refers to the device here, so resetting the device
    // first would leave that reference dangling. The base class comes last because it set the
    // context up before either of them.
    manager.reset();
    drawing.reset();
    GLTestContext::TearDown();
  }

  std::unique_ptr<DrawingOpenGL> drawing;
  std::unique_ptr<ResourceManager> manager;
};

// Lays typed values out as raw bytes in the machine's byte order, which is also how GL takes and
// returns pixels by default. Uploads and expected read-backs can so be written as numbers and
// compared as bytes: two uint16_t values become four bytes.
template <typename T>
std::vector<uint8_t> Bytes(std::initializer_list<T> values) {
  std::vector<uint8_t> bytes(values.size() * sizeof(T));
  std::memcpy(bytes.data(), values.begin(), bytes.size());
  return bytes;
}

// Makes a copy with new[] to hand to CreateTexture. The tests never delete it, so passing it on
// gives its ownership away, which the storage inside a vector could not do.
uint8_t* Owned(const std::vector<uint8_t>& bytes) {
  auto* copy = new uint8_t[bytes.size()];
  std::memcpy(copy, bytes.data(), bytes.size());
  return copy;
}

// Queries by texture name instead of through a bind point, so looking at a texture does not
// disturb the bindings that the device keeps track of.
GLint TextureParameter(uint32_t texture, GLenum name) {
  GLint value = 0;
  glGetTextureParameteriv(texture, name, &value);
  return value;
}

}  // namespace

TEST_F(DrawingOpenGLTest, StartUpReportsTheVersionAndFindsAUsableSampleCount) {
  // Has to exist before the second device, whose constructor writes the message. The fixture's own
  // device was made in SetUp, before this capture, so it adds nothing to the count of one.
  LogCapture capture;
  DrawingOpenGL second;
  ASSERT_EQ(capture.records.size(), 1u);
  EXPECT_EQ(capture.records[0].level, Info);
  EXPECT_EQ(capture.records[0].text, L"[DrawingOpenGL::DrawingOpenGL():51]: OpenGL version 4.3 found.");

  GLint colorSamples = 0;
  GLint depthSamples = 0;
  glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &colorSamples);
  glGetIntegerv(GL_MAX_DEPTH_TEXTURE_SAMPLES, &depthSamples);
  // Eight samples are wanted, capped by the colour and the depth limit, because the attachments of
  // one framebuffer must agree on their count. With limits of 4 and 8 the result would be 4.
  EXPECT_EQ(second.MultisampleCount(), std::min({8, colorSamples, depthSamples}));
  EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));
}

TEST_F(DrawingOpenGLTest, EveryTextureFormatUploadsBlueGreenRedAlphaAndReadsBack) {
  struct Case {
    int32_t format;
    std::vector<uint8_t> upload;    // two pixels as the format's table row lays them out
    GLenum readFormat;
    GLenum readType;
    std::vector<uint8_t> expected;  // the same two pixels read back in that format
  };
  // The exponent bias of a half float is 15, and 0x3C00 holds exactly that exponent with an empty
  // mantissa, hence 1.0. Each step of 0x0400 doubles or halves the value: 0x4000 is 2.0, 0x4400 is
  // 4.0 and 0x3800 is 0.5.
  const uint16_t one = 0x3C00, two = 0x4000, half = 0x3800, four = 0x4400;  // half floats
  // Colour goes in blue first and is read back red first, so the first and third components trade
  // places while green and alpha stay: 10, 20, 30, 40 returns as 30, 20, 10, 40. The four values
  // of a pixel differ from each other, so a wrong order cannot pass. The float rows also go above
  // 1 and below 0, which shows that nothing is clamped. Depth has one component and returns as it
  // went in.
  const Case cases[] = {
      {RGBA8, Bytes<uint8_t>({10, 20, 30, 40, 50, 60, 70, 80}), GL_RGBA, GL_UNSIGNED_BYTE,
       Bytes<uint8_t>({30, 20, 10, 40, 70, 60, 50, 80})},
      {RGBA16, Bytes<uint16_t>({1000, 2000, 3000, 4000, 5000, 6000, 7000, 65535}), GL_RGBA, GL_UNSIGNED_SHORT,
       Bytes<uint16_t>({3000, 2000, 1000, 4000, 7000, 6000, 5000, 65535})},
      {RGBA16F, Bytes<uint16_t>({one, two, half, four, four, half, two, one}), GL_RGBA, GL_FLOAT,
       Bytes<float>({0.5f, 2.0f, 1.0f, 4.0f, 2.0f, 0.5f, 4.0f, 1.0f})},
      {RGBA32F, Bytes<float>({0.25f, 0.5f, 0.75f, 1.5f, -1.0f, 2.0f, 3.0f, 4.0f}), GL_RGBA, GL_FLOAT,
       Bytes<float>({0.75f, 0.5f, 0.25f, 1.5f, 3.0f, 2.0f, -1.0f, 4.0f})},
      {Depth32F, Bytes<float>({0.125f, 0.75f}), GL_DEPTH_COMPONENT, GL_FLOAT, Bytes<float>({0.125f, 0.75f})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Texture* texture = manager->CreateTexture(2, 1, c.format, Owned(c.upload));
    // The size covers level 0 only, although a smaller level exists too: two RGBA8 pixels are 8
    // bytes, two RGBA32F pixels 32.
    EXPECT_EQ(texture->dataSize, static_cast<int32_t>(c.upload.size()));
    // The filler differs from the expected bytes, so a read that fails and writes nothing cannot
    // be taken for a match.
    std::vector<uint8_t> read(c.expected.size(), 0xEE);
    glGetTextureImage(texture->handle, 0, c.readFormat, c.readType, static_cast<GLsizei>(read.size()), read.data());
    EXPECT_EQ(read, c.expected);
    GLint mipWidth = 0;  // the chain was generated
    // Level 1 of a 2 x 1 image is 1 x 1. A level that was never created would report a width of 0.
    glGetTextureLevelParameteriv(texture->handle, 1, GL_TEXTURE_WIDTH, &mipWidth);
    EXPECT_EQ(mipWidth, 1);
    manager->DestroyTexture(texture);
  }
}

TEST_F(DrawingOpenGLTest, TexturesSampleTrilinearlyAndRepeatOnlyWhenAsked) {
  for (bool repeat : {false, true}) {
    // The two flags after the null pixels are multisample and repeat. Wrapping and filtering are
    // sampler state, which multisample textures do not have, so the first stays false.
    Texture* texture = manager->CreateRenderTexture(4, 4, RGBA16F, nullptr, false, repeat);
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    EXPECT_EQ(TextureParameter(texture->handle, GL_TEXTURE_WRAP_S), wrap);
    EXPECT_EQ(TextureParameter(texture->handle, GL_TEXTURE_WRAP_T), wrap);
    EXPECT_EQ(TextureParameter(texture->handle, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(TextureParameter(texture->handle, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    manager->DestroyTexture(texture);
  }
}

// Render-target textures are drawn into and read at level 0 only; a chain on
// them costs memory and a generate pass for nothing. Document textures keep theirs.
TEST_F(DrawingOpenGLTest, RenderTargetTexturesHaveOneLevelAndDocumentTexturesAChain) {
  struct Case {
    const char* what;
    Texture* texture;
    GLint minFilter;
    GLint level1Width;  // 0: the level does not exist
  };
  // Building this table creates the textures, so all three are alive at once, and each pass of the
  // loop destroys its own. Level 1 of an 8 x 4 image is 4 wide.
  const Case cases[] = {
      {"document", manager->CreateTexture(8, 4, RGBA8, Owned(std::vector<uint8_t>(8 * 4 * 4, 7))),
       GL_LINEAR_MIPMAP_LINEAR, 4},
      {"render texture", manager->CreateRenderTexture(8, 4, RGBA16F, nullptr, false, false), GL_LINEAR_MIPMAP_LINEAR,
       4},
      {"render target", manager->CreateRenderTargetTexture(8, 4, RGBA16F, false), GL_LINEAR, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TextureParameter(c.texture->handle, GL_TEXTURE_MIN_FILTER), c.minFilter);
    EXPECT_EQ(TextureParameter(c.texture->handle, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(TextureParameter(c.texture->handle, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    // Starts at -1 so that the 0 expected for the render target has to come from GL and not from
    // this initial value.
    GLint width = -1;
    glGetTextureLevelParameteriv(c.texture->handle, 1, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, c.level1Width);
    // Complete: drawable into and sampled without a chain.
    uint32_t framebuffer = drawing->CreateFramebuffer(0, c.texture->handle, false, false);
    EXPECT_EQ(glCheckNamedFramebufferStatus(framebuffer, GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // Creating a framebuffer leaves it bound, so the default one is bound again before the
    // deletion.
    drawing->SetFramebuffer(0);
    drawing->DestroyFramebuffer(framebuffer);
    manager->DestroyTexture(c.texture);
  }
  // A depth format this time: the sample count found at start-up has to hold for depth as well as
  // colour, or the two could not share a framebuffer.
  Texture* multisampled = manager->CreateRenderTargetTexture(8, 4, Depth32F, true);
  GLint samples = 0;
  glGetTextureLevelParameteriv(multisampled->handle, 0, GL_TEXTURE_SAMPLES, &samples);
  EXPECT_EQ(samples, drawing->MultisampleCount());
  EXPECT_TRUE(multisampled->multisample);
  manager->DestroyTexture(multisampled);
}

TEST_F(DrawingOpenGLTest, UpdateTextureRegionReplacesARectangle) {
  Texture* texture = manager->CreateTexture(2, 2, RGBA8, Owned(std::vector<uint8_t>(16, 0)));
  const uint8_t bgra[] = {1, 2, 3, 4};
  // The region is the single pixel in column 1 of row 1. In the 16 bytes read back it starts at (1
  // * 2 + 1) * 4 = 12, so the twelve zeros before it show that the other pixels were left alone.
  drawing->UpdateTextureRegion(texture->handle, {1, 1, 1, 1}, RGBA8, bgra);
  std::vector<uint8_t> read(16);
  // Reads in the order of the upload, blue first, so the four bytes come back without the swap
  // seen in the format test.
  glGetTextureImage(texture->handle, 0, GL_BGRA, GL_UNSIGNED_BYTE, 16, read.data());
  EXPECT_EQ(read, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}));
  manager->DestroyTexture(texture);
}

TEST_F(DrawingOpenGLTest, MultisampleRenderTargetIsCompleteAndResolves) {
  Texture* depth = manager->CreateRenderTexture(16, 8, Depth32F, nullptr, true, false);
  Texture* color = manager->CreateRenderTexture(16, 8, RGBA16F, nullptr, true, false);
  uint32_t framebuffer = drawing->CreateFramebuffer(depth->handle, color->handle, false, true);
  EXPECT_EQ(glCheckNamedFramebufferStatus(framebuffer, GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(static_cast<uint32_t>(bound), framebuffer);
  // The read buffer is part of the state of the framebuffer bound at this point, so the query is
  // about the new one. The blit further down takes its colour from that attachment.
  GLint readBuffer = 0;
  glGetIntegerv(GL_READ_BUFFER, &readBuffer);
  EXPECT_EQ(readBuffer, GL_COLOR_ATTACHMENT0);
  for (const Texture* texture : {depth, color}) {
    GLint samples = 0;
    glGetTextureLevelParameteriv(texture->handle, 0, GL_TEXTURE_SAMPLES, &samples);
    EXPECT_EQ(samples, drawing->MultisampleCount());
  }

  // Clears whatever is bound, so it has to come before the next CreateFramebuffer, which binds its
  // own. The colour is packed as red, green, blue: 0x33, 0x66 and 0xCC, with alpha written as
  // 0xFF.
  drawing->Clear(true, true, 0x3366CC);
  Texture* resolved = manager->CreateRenderTexture(16, 8, RGBA8, nullptr, false, false);
  uint32_t single = drawing->CreateFramebuffer(0, resolved->handle, false, false);
  // Both rectangles have the same size because GL does not allow scaling while it resolves
  // samples. Each sample holds the clear colour, so combining them leaves it unchanged.
  glBlitNamedFramebuffer(framebuffer, single, 0, 0, 16, 8, 0, 0, 16, 8, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  uint8_t pixel[4] = {};
  glGetTextureSubImage(resolved->handle, 0, 5, 5, 0, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4, pixel);
  EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{0x33, 0x66, 0xCC, 0xFF}));

  drawing->SetFramebuffer(0);
  drawing->DestroyFramebuffer(single);
  drawing->DestroyFramebuffer(framebuffer);
  for (Texture* texture : {depth, color, resolved}) manager->DestroyTexture(texture);
}

// The fixture's window is 64x64: a 32x18 picture fills 64x36 of it from row 14.
TEST_F(DrawingOpenGLTest, PresentingScalesIntoTheLetterboxBetweenBlackBars) {
  // The width limits the scale: 64 / 32 = 2, while the height would allow more than 3. That makes
  // 18 rows 36 and leaves 64 - 36 = 28, split into 14 below and 14 above. The square picture
  // leaves no bars.
  for (const auto& [width, height, firstRow, rows] : {std::array<int32_t, 4>{32, 18, 14, 36}, {64, 64, 0, 64}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    Texture* picture = manager->CreateRenderTexture(width, height, RGBA8, nullptr, false, false);
    uint32_t source = drawing->CreateFramebuffer(0, picture->handle, false, false);
    // The picture's framebuffer is still bound from its creation, so red goes into the picture.
    // The white clear follows the switch to 0 and lands in the window.
    drawing->Clear(true, false, 0xFF0000);
    drawing->SetFramebuffer(0);
    drawing->Clear(true, false, 0xFFFFFF);  // the bars must not keep this
    drawing->PresentFramebuffer(source, width, height, 64, 64);
    std::vector<uint8_t> pixels(64 * 64 * 4);
    drawing->ReadPixels(0, 64, 64, pixels.data());
    // Steps of 7 hit the picture's first row, 14, and its last, 49, as well as rows 0, 7, 56 and
    // 63 in the bars. The columns are both edges and the middle.
    for (int y = 0; y < 64; y += 7)
      for (int x : {0, 31, 63}) {
        const uint8_t* p = &pixels[size_t(y * 64 + x) * 4];
        const bool inside = y >= firstRow && y < firstRow + rows;
        EXPECT_EQ(std::vector<uint8_t>(p, p + 3), (std::vector<uint8_t>{uint8_t(inside ? 255 : 0), 0, 0}))
            << x << ", " << y;
      }
    drawing->SetFramebuffer(0);
    drawing->DestroyFramebuffer(source);
    manager->DestroyTexture(picture);
  }
}

TEST_F(DrawingOpenGLTest, ARectangleClearTouchesOnlyItsRowsAndReadsBackBottomFirst) {
  Texture* color = manager->CreateRenderTexture(4, 3, RGBA8, nullptr, false, false);
  uint32_t framebuffer = drawing->CreateFramebuffer(0, color->handle, false, false);
  drawing->Clear(true, false, 0x0000FF);
  drawing->ClearRectangle(0, 2, 4, 1, 0xFF0000);  // the top row
  drawing->SetFramebuffer(0);                     // reading binds the framebuffer itself
  std::vector<uint8_t> pixels(4 * 3 * 4);
  drawing->ReadPixels(framebuffer, 4, 3, pixels.data());
  // Row 0 in memory is the bottom of the image, so the cleared top row comes last and starts at
  // byte 2 * 4 * 4 = 32.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint8_t* p = &pixels[size_t(y * 4 + x) * 4];
      const std::vector<uint8_t> expected = y == 2 ? std::vector<uint8_t>{255, 0, 0, 255}
                                                   : std::vector<uint8_t>{0, 0, 255, 255};
      EXPECT_EQ(std::vector<uint8_t>(p, p + 4), expected) << x << ", " << y;
    }
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << "later clears would be cut";
  drawing->SetFramebuffer(0);
  drawing->DestroyFramebuffer(framebuffer);
  manager->DestroyTexture(color);
}

// A lower-left triangle in an 8 x 8 target: pixel (1, 1) is inside, (6, 6) outside.
class DrawingTriangleTest : public DrawingOpenGLTest {
 protected:
  void SetUp() override {
    DrawingOpenGLTest::SetUp();
    target = manager->CreateRenderTexture(8, 8, RGBA8, nullptr, false, false);
    framebuffer = drawing->CreateFramebuffer(0, target->handle, false, false);
    drawing->SetViewport(0, 0, 8, 8, 0.0f, 1.0f);
    program = drawing->CreateShaderFromSource(
        "#version 450\nin vec3 aPosition;\nvoid main() { gl_Position = vec4(aPosition, 1.0); }\n",
        "#version 450\nuniform vec4 uColor;\nout vec4 color;\nvoid main() { color = uColor; }\n");
    ASSERT_NE(program, nullptr);
    drawing->SetShaderProgram(program->program);
    const float red[4] = {1, 0, 0, 1};
    // Code 3 stands for a vec4. The shaders declare a single uniform, so it is entry 0, and at()
    // throws if introspection found none.
    drawing->SetUniform(program->uniforms.at(0).location, 3, red);

    mesh = manager->CreateVertexBuffer();
    const uint32_t indices[] = {0, 1, 2};
    // UploadIndices receives a bare pointer, so the count has to be set before it. The same goes
    // for the vertices below.
    mesh->SetIndexCount(3);
    mesh->UploadIndices(indices);
    // In clip space the slanted edge is the line x + y = 0. The centre of pixel (1, 1) is at 1.5 /
    // 8 * 2 - 1 = -0.625 on both axes, a sum of -1.25 and so inside; pixel (6, 6) is at 0.625 on
    // both and so outside.
    const float positions[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0};  // counter-clockwise: front-facing
    mesh->SetVertexCount(manager->GetVertexFormat(1), 3);
    mesh->UploadVertices(positions);
  }
  void TearDown() override {
    manager->DestroyVertexBuffer(mesh);
    // gtest runs TearDown even after a fatal failure in SetUp, so the program can be null here if
    // its shaders did not compile.
    if (program) drawing->DestroyShaderProgram(program->program);
    drawing->SetFramebuffer(0);
    drawing->DestroyFramebuffer(framebuffer);
    manager->DestroyTexture(target);
    DrawingOpenGLTest::TearDown();
  }

  // Whether the pixel at (x, y) is the triangle's red (else the clear colour).
  bool Red(int x, int y) {
    uint8_t pixel[4] = {};
    // Reads from the framebuffer that is bound at the moment, so the target must still be bound as
    // SetUp left it.
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return pixel[0] == 255 && pixel[1] == 0 && pixel[2] == 0;
  }

  Texture* target = nullptr;
  uint32_t framebuffer = 0;
  std::unique_ptr<ShaderProgram> program;
  VertexBuffer* mesh = nullptr;
};

TEST_F(DrawingTriangleTest, EveryDrawPathFillsTheTriangleOnly) {
  const std::vector<VertexFormatEntry>& entries = manager->GetVertexFormat(1)->entries;
  std::unique_ptr<AttributeMapper> mapper = drawing->CreateAttributeMapper(entries, program->attributes, 12);
  // The order matters: the second path sets the mesh's index count to 0 and nothing restores it,
  // so the indexed draw has to run first. The last two only borrow the mesh's vertex buffer and
  // pass their own count of 3.
  const std::pair<const char*, std::function<void()>> paths[] = {
      {"Render indexed", [&] { mesh->Render(program->attributes, 1, TriangleList); }},
      {"Render without indices",
       [&] {
         mesh->SetIndexCount(0);
         mesh->Render(program->attributes, 2, TriangleList);
       }},
      {"RenderMesh", [&] { drawing->RenderMesh(mesh->GetVertexBufferHandle(), 3, *mapper, TriangleList); }},
      {"RenderIndexedMesh",
       [&] {
         uint32_t indices = drawing->CreateIndexBuffer(12);
         auto* mapped = static_cast<uint32_t*>(drawing->MapIndexBuffer(indices));
         mapped[0] = 0, mapped[1] = 1, mapped[2] = 2;
         // GL rejects a draw that reads from an ordinarily mapped buffer, so the indices are
         // unmapped before they are used.
         drawing->UnmapIndexBuffer(indices);
         drawing->RenderIndexedMesh(indices, 3, mesh->GetVertexBufferHandle(), *mapper, TriangleList);
         drawing->DestroyIndexBuffer(indices);
       }},
  };
  for (const auto& [name, draw] : paths) {
    SCOPED_TRACE(name);
    drawing->Clear(true, false, 0x000000);
    // Proves that the clear removed the red of the previous path; without it a path that draws
    // nothing could pass.
    ASSERT_FALSE(Red(1, 1));
    draw();
    EXPECT_TRUE(Red(1, 1));
    EXPECT_FALSE(Red(6, 6));
  }
}

TEST_F(DrawingTriangleTest, CullModesZeroAndOneBothCullFrontFaces) {
  // The mesh is counter-clockwise and so front-facing: modes 0 and 1 make it vanish, and mode 2,
  // which turns culling off, lets it through.
  const std::pair<int32_t, bool> cases[] = {{0, false}, {1, false}, {2, true}};
  for (auto [cullMode, drawn] : cases) {
    SCOPED_TRACE(cullMode);
    drawing->SetRenderState({false, cullMode, 0});
    drawing->Clear(true, false, 0x000000);
    mesh->Render(program->attributes, 1, TriangleList);
    EXPECT_EQ(Red(1, 1), drawn);
  }
}
