// Post-processing against the recording drawing object with the five stubs
// of data/engine: the screen quad, the blit chain, the twenty blur passes
// and the blend, call by call, at several render target sizes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/Texture.h"
#include "render/Graphics.h"
#include "render/PostProcessor.h"
#include "shaders/StubLibrary.h"
#include "support/LogCapture.h"
#include "support/RecordingDrawing.h"

namespace {

// The names serve twice: as file names under data/engine, without their extension, and as the keys
// under which the stub library holds the texts.
const char* const StubNames[] = {
    "postproc-fullscreen-vertex",      "postproc-gaussianblur-horizontal-first", "postproc-gaussianblur-horizontal",
    "postproc-gaussianblur-vertical", "postproc-gaussianblur-blend",
};

// A file that can't be opened gives an empty string, not an error; SetUp asserts on that, so a
// missing stub is reported by name.
std::string ReadStub(const std::string& name) {
  std::ifstream file(std::string(DEMO_SOURCE_DIR) + "/data/engine/" + name + ".shader");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Uniform and sampler locations the "linked programs" report; each pass binds
// the ones its stubs declare.
constexpr int32_t PixelSizeLocation = 1;
// The four locations differ, so the first argument of a recorded SetUniform or SetTexture call
// tells which name it was for.
constexpr int32_t RelativeSizeLocation = 2;
constexpr int32_t GaussLocation = 3;
constexpr int32_t SceneLocation = 4;

// Runs the post-processor on a drawing object that records calls instead of drawing. The stub
// texts are the real ones, but what a linked program reports comes from nextProgram, so that has
// to be filled in before Prepare builds the passes.
class PostProcessorTest : public testing::Test {
 protected:
  void SetUp() override {
    InitGraphics(new RecordingDrawing());
    drawing = static_cast<RecordingDrawing*>(gDrawing);
    drawing->nextProgram.uniforms = {{1, PixelSizeLocation, "gPPGaussPixelSize"},
                                     {1, RelativeSizeLocation, "gPPGaussRelativeSize"}};
    drawing->nextProgram.samplers = {{GaussLocation, "gPPGauss"}, {SceneLocation, "gGBufferSourceA"}};
    drawing->nextProgram.attributes = {{2, 0, Position, "aPosition"}, {1, 1, TexCoord, "aTexCoord"}};
    for (const char* name : StubNames) {
      std::string text = ReadStub(name);
      ASSERT_FALSE(text.empty()) << name;
      gStubLibrary->AddStub(name, text);
    }
    // Emptying the record just before the construction makes the first CreateVertexBuffer and
    // CreateIndexBuffer found below the screen quad's own, whatever InitGraphics created before.
    // Their second arguments are kept as the keys to drawing->buffers.
    drawing->calls.clear();
    gPostProcessor = new PostProcessor(*gStubLibrary);
    quadVertices = drawing->CallsOf("CreateVertexBuffer").at(0).arguments[1];
    quadIndices = drawing->CallsOf("CreateIndexBuffer").at(0).arguments[1];
  }
  void TearDown() override { ShutdownGraphics(); }

  // Builds the four programs; their calls are dropped.
  void Prepare() {
    // Building ahead of Run keeps shader creation out of the sequence under test. A failed ASSERT
    // leaves just this helper; the test body goes on.
    ASSERT_TRUE(gPostProcessor->Prepare());
    drawing->calls.clear();
  }

  RecordingDrawing* drawing = nullptr;
  int64_t quadVertices = 0;
  int64_t quadIndices = 0;
};

// Copies the bytes rather than casting the pointer, since a byte buffer can't be read as floats
// through a cast. Up to three bytes past the last whole float would be dropped.
std::vector<float> BufferFloats(const std::vector<uint8_t>& bytes) {
  std::vector<float> floats(bytes.size() / 4);
  std::memcpy(floats.data(), bytes.data(), floats.size() * 4);
  return floats;
}

// One render target size with its expected results. blits has one entry per level, the first being
// a copy at full size, and the last destination is the blur size: for 1920x1080 four entries end
// at 240x135.
struct SizeCase {
  float width, height;
  std::vector<std::array<int64_t, 4>> blits;  // source and destination sizes
  int32_t blurWidth, blurHeight;
  int32_t secondWidth, secondHeight;  // of blurTextures[1]
};

// GoogleTest finds this overload by the argument's type and prints the size in failure messages
// instead of the raw bytes.
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.width << "x" << c.height; }

class PostProcessorSizes : public PostProcessorTest, public testing::WithParamInterface<SizeCase> {};

}  // namespace

TEST_F(PostProcessorTest, TheScreenQuadIsTwoIndexedTrianglesOfPositionAndTexCoord) {
  // Four vertices of five floats: x, y, z, then u, v. The corner (-1, -1) has texture coordinate
  // (0, 0) and (1, 1) has (1, 1). The triangles 0-1-2 and 2-1-3 share the edge between vertices 1
  // and 2.
  const std::vector<float> vertices = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, -1, 1, 0, 0, 1, 1, 1, 0, 1, 1};
  EXPECT_EQ(BufferFloats(drawing->buffers.at(quadVertices)), vertices);
  std::vector<uint8_t> indexBytes = drawing->buffers.at(quadIndices);
  std::vector<uint32_t> indices(indexBytes.size() / 4);
  std::memcpy(indices.data(), indexBytes.data(), indexBytes.size());
  EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));

  for (Pass* pass : {&gPostProcessor->horizontalFirst, &gPostProcessor->horizontal, &gPostProcessor->vertical,
                     &gPostProcessor->blend}) {
    EXPECT_EQ(pass->vertexShader.GetNode(), gStubLibrary->GetStub("postproc-fullscreen-vertex"));
    EXPECT_FALSE(pass->renderState.depthTest);
    EXPECT_EQ(pass->renderState.cullMode, 2);
    EXPECT_EQ(pass->renderState.blendMode, 0);
  }
  EXPECT_EQ(gPostProcessor->blend.fragmentShader.GetNode(), gStubLibrary->GetStub("postproc-gaussianblur-blend"));
}

TEST_F(PostProcessorTest, BlurTexturesAreTheSceneSizeAndWhatTheSecondHolds) {
  struct Case {
    int32_t width, height;
    int32_t secondWidth, secondHeight;
  };
  // The blits go to the two textures in turn, starting with texture 0. At 1920 wide the sizes are
  // 1920, 960, 480 and 240, so the largest image texture 1 gets is 960x540. At 256 wide there is
  // one blit, into texture 0, and texture 1 first receives a blur pass at the full 256x144.
  const Case cases[] = {
      {1920, 1080, 960, 540},  // halved three more times: the first halving is the largest
      {1366, 768, 683, 384},
      {320, 180, 320, 180},    // the one halving is the blurred image: the taps reach past it
      {256, 144, 256, 144},    // no halving: the blur ping-pongs at full size
      {600, 20, 300, 20},      // a short target: the image and its reach are more than half its height
      {1001, 564, 1001, 282},  // an odd width does not halve exactly
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting at -1 makes an output that was left unset fail, even in the 0x0 row.
    int32_t width = -1, height = -1;
    PostProcessor::BlurTextureSize(0, c.width, c.height, width, height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    PostProcessor::BlurTextureSize(1, c.width, c.height, width, height);
    EXPECT_EQ(width, c.secondWidth) << c.width << "x" << c.height;
    EXPECT_EQ(height, c.secondHeight) << c.width << "x" << c.height;
  }
}

TEST_F(PostProcessorTest, DownsampleLevelsHalveToAtMost256Wide) {
  // The count is the first copy plus the halvings needed to reach 256 or less: 1920, 960, 480, 240
  // makes 4. The halving isn't rounded: 513 gives 256.5, still above 256, so it needs a third
  // level, where integer division would stop at two. A width of 0 still has the first copy.
  const std::pair<int32_t, int32_t> cases[] = {{0, 1},    {1, 1},    {255, 1},  {256, 1},   {257, 2},
                                               {512, 2},  {513, 3},  {1000, 3}, {1920, 4},  {3840, 5}};
  for (auto [width, levels] : cases) EXPECT_EQ(PostProcessor::DownsampleLevels(width), levels) << width;
}

// The whole call sequence of one Run, built from the rules: blits down to the
// blur size, twenty passes ping-ponging between the first two blur targets
// (the first two clearing their whole target), then the blend into the window.
TEST_P(PostProcessorSizes, RunCallSequence) {
  const SizeCase& c = GetParam();
  RenderTarget target(vec2{c.width, c.height});
  GlobalUniforms globals;
  // Comes after the target is made, so the calls that create its textures and framebuffers are
  // dropped from the record as well.
  Prepare();

  gPostProcessor->Run(target, globals);

  // Sizes in pixels are cut to whole numbers, so 1000.7 becomes 1000, while the pixel size below
  // is taken from the uncut width, 1 / 1000.7.
  const int32_t w = int32_t(c.width), h = int32_t(c.height);
  const int levels = int(c.blits.size());
  // Checked first, since the expected values below divide by these sizes.
  ASSERT_EQ(target.blurTextures[0]->width, w);
  ASSERT_EQ(target.blurTextures[0]->height, h);
  ASSERT_EQ(target.blurTextures[1]->width, c.secondWidth);
  ASSERT_EQ(target.blurTextures[1]->height, c.secondHeight);
  // Relative and pixel sizes are those of the texture sampled: the full-size
  // values for the first, scaled by how much smaller the second is.
  const vec2 relative{float(c.blurWidth) / float(w), float(c.blurHeight) / float(h)};
  const vec2 pixel{1.0f / c.width, 1.0f / c.height};
  // For 1920x1080 the second texture is 960x540, so the scale is 2: the relative width 240 / 1920
  // = 0.125 becomes 0.25, and the pixel width 1 / 1920 becomes 1 / 960.
  const vec2 scale{float(w) / float(c.secondWidth), float(h) / float(c.secondHeight)};
  const vec2 relatives[2] = {relative, {relative.x * scale.x, relative.y * scale.y}};
  const vec2 pixels[2] = {pixel, {pixel.x * scale.x, pixel.y * scale.y}};
  std::vector<DrawingCall> expected;
  uint32_t source = target.sceneFramebuffer;
  // Each blit reads what the one before wrote, the first one the scene. Destinations alternate 0,
  // 1, 0, 1, so the last blit ends in target (levels - 1) % 2.
  for (int i = 0; i < levels; ++i) {
    uint32_t destination = target.blurFramebuffers[i % 2];
    const auto& sizes = c.blits[i];
    expected.push_back({"BlitFramebuffer", {source, destination, sizes[0], sizes[1], sizes[2], sizes[3]}, {}, {}});
    source = destination;
  }
  // The stride of 20 bytes is the five floats of a vertex, and the texture coordinate starts at
  // byte 12, after three position floats. The six indices are drawn as one instance.
  auto drawQuad = [&]() {
    expected.push_back({"SetVertexBuffer", {quadVertices}, {}, {}});
    expected.push_back({"EnableVertexAttribute", {0, 2, 0, 20}, {}, {}});
    expected.push_back({"EnableVertexAttribute", {1, 1, 12, 20}, {}, {}});
    expected.push_back({"RenderInstanced", {quadIndices, 6, TriangleList, 1}, {}, {}});
  };
  const Pass& first = gPostProcessor->horizontalFirst;
  for (int k = 0; k < 20; ++k) {
    // The first pass writes the target the last blit did not: with 4 levels that blit went to
    // target 1, so pass 0 writes target 0 and reads 1. From there the two change roles with each
    // pass.
    int writes = (levels + k) % 2;
    expected.push_back({"SetFramebuffer", {target.blurFramebuffers[writes]}, {}, {}});
    // Passes 0 and 1 write different targets, so both get cleared once, and pass 0 doesn't clear
    // the image it is about to read. The larger images left by the blits would otherwise remain
    // around the blurred part. The viewport then stays at the blur size for the other eighteen
    // passes, which set none.
    if (k < 2) {
      expected.push_back({"SetViewport", {0, 0, w, h}, {0, 1}, {}});
      expected.push_back({"Clear", {1, 0, 0}, {}, {}});
      expected.push_back({"SetViewport", {0, 0, c.blurWidth, c.blurHeight}, {0, 1}, {}});
    }
    const Pass& pass = k == 0 ? first : k % 2 ? gPostProcessor->vertical : gPostProcessor->horizontal;
    expected.push_back({"SetRenderState", {0, 2, 0}, {}, {}});
    expected.push_back({"SetShaderProgram", {pass.GetProgram()}, {}, {}});
    // A pass has to sample the texture it isn't drawing to; OpenGL leaves reading from the current
    // target undefined. Both sizes sent to the shader are therefore those of the texture read, not
    // of the one written.
    const int reads = 1 - writes;
    expected.push_back({"SetUniform", {PixelSizeLocation, 1}, {pixels[reads].x, pixels[reads].y}, {}});
    expected.push_back({"SetUniform", {RelativeSizeLocation, 1}, {relatives[reads].x, relatives[reads].y}, {}});
    expected.push_back({"SetTexture", {GaussLocation, target.blurTextures[reads]->handle, 0, 0}, {}, {}});
    drawQuad();
  }
  // Pass 19 is the last: with 4 levels (4 + 19) % 2 = 1, with 3 levels it is 0. The blend samples
  // that texture.
  int lastWritten = (levels + 19) % 2;
  expected.push_back({"SetFramebuffer", {0}, {}, {}});
  // The blur passes left the viewport at the blur size, so it has to be set back to the whole
  // image before the blend.
  expected.push_back({"SetViewport", {0, 0, w, h}, {0, 1}, {}});
  expected.push_back({"SetRenderState", {0, 2, 0}, {}, {}});
  expected.push_back({"SetShaderProgram", {gPostProcessor->blend.GetProgram()}, {}, {}});
  expected.push_back(
      {"SetUniform", {RelativeSizeLocation, 1}, {relatives[lastWritten].x, relatives[lastWritten].y}, {}});
  expected.push_back({"SetTexture", {GaussLocation, target.blurTextures[lastWritten]->handle, 0, 0}, {}, {}});
  expected.push_back({"SetTexture", {SceneLocation, target.colorTexture->handle, 1, 1}, {}, {}});
  drawQuad();

  // The counts have to match before the loop indexes both lists. Comparing call by call then names
  // the first difference by its position.
  ASSERT_EQ(drawing->calls.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(drawing->calls[i], expected[i]) << "call " << i;

  // Run leaves the blend's inputs in the caller's globals. The pixel size is among them, although
  // no upload of it is expected in the blend.
  EXPECT_EQ(globals.gGBufferSourceA, target.colorTexture);
  EXPECT_EQ(globals.gPPGauss, target.blurTextures[lastWritten]);
  EXPECT_EQ(globals.gPPGaussRelativeSize, relatives[lastWritten]);
  EXPECT_EQ(globals.gPPGaussPixelSize, pixels[lastWritten]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PostProcessorSizes,
    testing::Values(SizeCase{1920, 1080, {{1920, 1080, 1920, 1080}, {1920, 1080, 960, 540}, {960, 540, 480, 270},
                                          {480, 270, 240, 135}}, 240, 135, 960, 540},
                    // No halving: the second texture holds the whole blurred image.
                    SizeCase{256, 144, {{256, 144, 256, 144}}, 256, 144, 256, 144},
                    SizeCase{257, 101, {{257, 101, 257, 101}, {257, 101, 128, 50}}, 128, 50, 257, 101},
                    SizeCase{1000.7f, 563, {{1000, 563, 1000, 563}, {1000, 563, 500, 281}, {500, 281, 250, 140}},
                             250, 140, 500, 563}),
    [](const testing::TestParamInfo<SizeCase>& info) {
      // GoogleTest takes letters, digits and underscores in these names, so the fraction of 1000.7
      // is cut off. Two cases whose sizes agree after the cut would clash.
      return std::to_string(int(info.param.width)) + "x" + std::to_string(int(info.param.height));
    });

TEST_F(PostProcessorTest, At1920x1080TheBlurEndsVerticalIntoTheBlendedTexture) {
  RenderTarget target(vec2{1920, 1080});
  GlobalUniforms globals;
  Prepare();
  gPostProcessor->Run(target, globals);

  std::vector<uint32_t> programs;
  // One program is set per draw: twenty blur passes and the blend make 21.
  for (const DrawingCall& call : drawing->CallsOf("SetShaderProgram")) programs.push_back(uint32_t(call.arguments[0]));
  ASSERT_EQ(programs.size(), 21u);
  EXPECT_EQ(programs[0], gPostProcessor->horizontalFirst.GetProgram());
  int horizontal = 0, vertical = 0;
  for (int k = 1; k < 20; ++k) {
    horizontal += programs[k] == gPostProcessor->horizontal.GetProgram();
    vertical += programs[k] == gPostProcessor->vertical.GetProgram();
  }
  EXPECT_EQ(horizontal, 9);  // plus the first
  EXPECT_EQ(vertical, 10);
  EXPECT_EQ(programs[19], gPostProcessor->vertical.GetProgram());
  EXPECT_EQ(programs[20], gPostProcessor->blend.GetProgram());

  // The target of the last blur pass holds the texture the blend samples.
  std::vector<DrawingCall> framebuffers = drawing->CallsOf("SetFramebuffer");
  ASSERT_EQ(framebuffers.size(), 21u);
  // If the last blur pass wrote neither target, this picks 1 and the next line fails.
  int last = framebuffers[19].arguments[0] == target.blurFramebuffers[0] ? 0 : 1;
  EXPECT_EQ(framebuffers[19].arguments[0], target.blurFramebuffers[last]);
  EXPECT_EQ(globals.gPPGauss, target.blurTextures[last]);
  // The blend samples the half-size texture, where the image is a quarter.
  EXPECT_EQ(globals.gPPGauss->width, 960);
  // The image is 240x135 inside a 960x540 texture: 240 / 960 and 135 / 540 are both 0.25.
  EXPECT_EQ(globals.gPPGaussRelativeSize, (vec2{0.25f, 0.25f}));
  EXPECT_EQ(globals.gPPGaussPixelSize, (vec2{1.0f / 960, 1.0f / 540}));
  EXPECT_EQ(drawing->Count("BlitFramebuffer"), 4u);
  EXPECT_EQ(framebuffers[20].arguments[0], 0);
}

TEST_F(PostProcessorTest, AFailingBlendStubStopsEverythingEvenTheBlits) {
  RenderTarget target(vec2{1920, 1080});
  GlobalUniforms globals;
  Prepare();
  // Kept now, because the rebuild inside Run destroys this program and the check below needs its
  // number.
  uint32_t oldBlend = gPostProcessor->blend.GetProgram();
  LogCapture log;
  // An edited blend stub whose program does not compile; the other passes stay built.
  gStubLibrary->AddStub("postproc-gaussianblur-blend", ReadStub("postproc-gaussianblur-blend") + "\n");
  drawing->failShaders = true;

  gPostProcessor->Run(target, globals);

  EXPECT_FALSE(gPostProcessor->blend.IsReady());
  EXPECT_TRUE(gPostProcessor->vertical.IsReady());
  // Run has to bring the passes up to date before it touches a framebuffer. The record shows the
  // old blend program destroyed and one failed compile, with no blit and no blur pass after it.
  ASSERT_EQ(drawing->Operations(), (std::vector<std::string>{"DestroyShaderProgram", "CreateShaderFromSource"}));
  EXPECT_EQ(drawing->calls[0].arguments[0], oldBlend);
  EXPECT_EQ(globals.gPPGauss, nullptr);
  EXPECT_TRUE(log.Contains(L"Missing shader compilation result."));
}

TEST_F(PostProcessorTest, MissingStubsLeaveNothingReady) {
  // The stub library is handed over at construction, so trying another one takes a new object.
  delete gPostProcessor;
  StubLibrary empty;
  gPostProcessor = new PostProcessor(empty);
  RenderTarget target(vec2{640, 360});
  GlobalUniforms globals;
  drawing->calls.clear();
  // With no stub texts Run has to return before the first blit, and there is no source it could
  // try to compile.
  gPostProcessor->Run(target, globals);
  EXPECT_EQ(drawing->Count("BlitFramebuffer"), 0u);
  EXPECT_EQ(drawing->Count("SetFramebuffer"), 0u);
  EXPECT_EQ(drawing->Count("CreateShaderFromSource"), 0u);
}
