// Post-processing against the recording drawing object with the five stubs
// of data/engine: the screen quad, the blit chain, the twenty blur passes
// and the blend, at several render target sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/DemoContent.h"
#include "drawing/Texture.h"
#include "render/Graphics.h"
#include "render/PostProcessor.h"
#include "render/RenderTarget.h"
#include "shaders/StubLibrary.h"
#include "support/LogCapture.h"
#include "support/RecordingGraphics.h"

namespace {

// Uniform and sampler locations the "linked programs" report; each pass binds
// the ones its stubs declare.
constexpr int32_t PixelSizeLocation = 1;
constexpr int32_t RelativeSizeLocation = 2;
constexpr int32_t GaussLocation = 3;
constexpr int32_t SceneLocation = 4;

class PostProcessorTest : public RecordingGraphicsTest {
 protected:
  void SetUp() override {
    RecordingGraphicsTest::SetUp();
    drawing->language = Language();
    drawing->nextProgram.uniforms = {{1, PixelSizeLocation, "gPPGaussPixelSize"},
                                     {1, RelativeSizeLocation, "gPPGaussRelativeSize"}};
    drawing->nextProgram.samplers = {{GaussLocation, "gPPGauss"}, {SceneLocation, "gGBufferSourceA"}};
    drawing->nextProgram.attributes = {{2, 0, Position, "aPosition"}, {1, 1, TexCoord, "aTexCoord"}};
    AddStubsFromFolder(*gStubLibrary, DEMO_SOURCE_DIR L"/data/engine/");
    for (const char* name : PostProcessingStubs) ASSERT_NE(gStubLibrary->GetStub(name), nullptr) << name;
    drawing->calls.clear();
    gPostProcessor = new PostProcessor(*gStubLibrary);
    quadVertices = drawing->CallsOf("CreateVertexBuffer").at(0).arguments[1];
    quadIndices = drawing->CallsOf("CreateIndexBuffer").at(0).arguments[1];
  }
  // Builds the four programs; their calls are dropped.
  void Prepare() {
    ASSERT_TRUE(gPostProcessor->Prepare());
    drawing->calls.clear();
  }

  virtual ShaderLanguage Language() const { return ShaderLanguage::Glsl450; }

  int64_t quadVertices = 0;
  int64_t quadIndices = 0;
};

std::vector<float> BufferFloats(const std::vector<uint8_t>& bytes) {
  std::vector<float> floats(bytes.size() / 4);
  std::memcpy(floats.data(), bytes.data(), floats.size() * 4);
  return floats;
}

struct SizeCase {
  float width, height;
  bool es = false;  // the drawing object cannot sample the multisampled scene: it is resolved first
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.width << "x" << c.height << (c.es ? " ES" : ""); }

class PostProcessorSizes : public PostProcessorTest, public testing::WithParamInterface<SizeCase> {
 protected:
  ShaderLanguage Language() const override {
    return GetParam().es ? ShaderLanguage::GlslEs300 : ShaderLanguage::Glsl450;
  }
};

}  // namespace

TEST_F(PostProcessorTest, TheScreenQuadIsTwoIndexedTrianglesOfPositionAndTexCoord) {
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

TEST_F(PostProcessorTest, DownsampleLevelsHalveToAtMost256Wide) {
  const std::pair<int32_t, int32_t> cases[] = {{0, 1},    {1, 1},    {255, 1},  {256, 1},   {257, 2},
                                               {512, 2},  {513, 3},  {1000, 3}, {1920, 4},  {3840, 5}};
  for (auto [width, levels] : cases) EXPECT_EQ(PostProcessor::DownsampleLevels(width), levels) << width;
}

// One Run's calls against the rules: blits halve the image down to at most
// 256 pixels wide, the passes alternate between the two blur targets, each
// reading what the one before wrote, and the last pass blends into the output.
TEST_P(PostProcessorSizes, RunKeepsItsInvariants) {
  const SizeCase& c = GetParam();
  RenderTarget target(vec2{c.width, c.height});
  target.SetOutputFramebuffer(99);  // a name no blur target has
  GlobalUniforms globals;
  Prepare();

  gPostProcessor->Run(target, globals);

  const int64_t w = int64_t(c.width), h = int64_t(c.height);
  const int64_t blurTargets[2] = {target.blurFramebuffers[0], target.blurFramebuffers[1]};
  auto blurIndex = [&](int64_t framebuffer) { return framebuffer == blurTargets[0] ? 0 : framebuffer == blurTargets[1] ? 1 : -1; };

  // Blits: the scene resolved at full size, then each the previous one halved.
  std::vector<DrawingCall> blits = drawing->CallsOf("BlitFramebuffer");
  ASSERT_FALSE(blits.empty());
  EXPECT_EQ(blits[0].arguments, (std::vector<int64_t>{target.sceneFramebuffer, blits[0].arguments[1], w, h, w, h}));
  const int32_t levels = PostProcessor::DownsampleLevels(int32_t(w));
  if (c.es) {
    // Resolved into its own texture; copied at full size into a blur target
    // only when the last level is written there (the first blur pass may
    // read outside its corner), else halved from the resolved texture.
    ASSERT_EQ(blits[0].arguments[1], target.resolveFramebuffer);
    ASSERT_GE(blits.size(), 2u);
    const bool copied = blits[1].arguments[4] == w;
    EXPECT_EQ(copied, levels % 2 == 1);
    EXPECT_EQ(blits.size(), size_t(levels) + (copied ? 1 : 0));
  } else {
    EXPECT_EQ(blits.size(), size_t(levels));
  }
  for (size_t i = 0; i < blits.size(); ++i) {
    const std::vector<int64_t>& blit = blits[i].arguments;
    SCOPED_TRACE("blit " + std::to_string(i));
    if (c.es && i == 0) continue;
    ASSERT_NE(blurIndex(blit[1]), -1);
    if (i == 0) continue;
    const std::vector<int64_t>& before = blits[i - 1].arguments;
    EXPECT_EQ(blit[0], before[1]) << "reads what the blit before wrote";
    EXPECT_NE(blit[1], before[1]);
    EXPECT_EQ(blit[2], before[4]);
    EXPECT_EQ(blit[3], before[5]);
    if (c.es && i == 1 && blit[4] == w) {
      EXPECT_EQ(blit[5], h) << "a same-size copy";
      continue;
    }
    EXPECT_EQ(blit[4], before[4] / 2);
    EXPECT_EQ(blit[5], before[5] / 2);
    EXPECT_GT(before[4], 256) << "halved past 256 pixels wide";
  }
  // The last level's target is the one the native chain ends in, so the
  // blur passes see the same textures.
  EXPECT_EQ(blurIndex(blits.back().arguments[1]), (levels - 1) % 2);
  const int64_t blurWidth = blits.back().arguments[4], blurHeight = blits.back().arguments[5];
  EXPECT_LE(blurWidth, 256);

  // Passes: split the calls after the blits at each SetFramebuffer.
  std::vector<std::vector<DrawingCall>> passes;
  for (size_t i = blits.size(); i < drawing->calls.size(); ++i) {
    if (drawing->calls[i].operation == "SetFramebuffer") passes.emplace_back();
    ASSERT_FALSE(passes.empty()) << drawing->calls[i].operation << " before the first pass";
    passes.back().push_back(drawing->calls[i]);
  }
  ASSERT_EQ(passes.size(), 21u);
  auto sampled = [&](const std::vector<DrawingCall>& pass) -> const Texture* {
    for (const DrawingCall& call : pass)
      if (call.operation == "SetTexture" && call.arguments[0] == GaussLocation)
        for (const Texture* texture : target.blurTextures)
          if (call.arguments[1] == texture->handle) return texture;
    return nullptr;
  };
  auto uniform = [&](const std::vector<DrawingCall>& pass, int32_t location) {
    for (const DrawingCall& call : pass)
      if (call.operation == "SetUniform" && call.arguments[0] == location) return vec2{call.values[0], call.values[1]};
    return vec2{-1, -1};
  };
  int64_t lastWritten = blits.back().arguments[1];
  for (size_t k = 0; k < passes.size(); ++k) {
    const std::vector<DrawingCall>& pass = passes[k];
    SCOPED_TRACE("pass " + std::to_string(k));
    const int64_t writes = pass[0].arguments[0];
    const bool blend = k == passes.size() - 1;
    if (blend) {
      EXPECT_EQ(writes, 99);
    } else {
      ASSERT_NE(blurIndex(writes), -1);
      EXPECT_NE(writes, lastWritten) << "alternates its target";
    }
    const Texture* texture = sampled(pass);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture, target.blurTextures[blurIndex(lastWritten)]) << "samples what was written last";
    // The same documented values in every pass: one pixel of the target's
    // (fractional) size, and the corner of it the blurred image covers (the
    // shipped blend stub reads no pixel size).
    if (!blend) {
      EXPECT_EQ(uniform(pass, PixelSizeLocation), (vec2{1.0f / c.width, 1.0f / c.height}));
    }
    EXPECT_EQ(uniform(pass, RelativeSizeLocation), (vec2{float(blurWidth) / float(w), float(blurHeight) / float(h)}));
    EXPECT_EQ(texture->width, w);
    EXPECT_EQ(texture->height, h);
    EXPECT_EQ(std::count_if(pass.begin(), pass.end(), [](const DrawingCall& call) { return call.operation == "RenderInstanced"; }), 1);
    // The first two passes clear their whole target before drawing the corner.
    std::vector<std::string> operations;
    for (const DrawingCall& call : pass) operations.push_back(call.operation);
    const bool clears = std::find(operations.begin(), operations.end(), "Clear") != operations.end();
    EXPECT_EQ(clears, k < 2);
    auto viewport = std::find_if(pass.rbegin(), pass.rend(), [](const DrawingCall& call) {
      return call.operation == "SetViewport";
    });
    EXPECT_EQ(viewport != pass.rend(), k < 2 || blend) << "later passes keep the viewport";
    if (viewport != pass.rend()) {
      const std::vector<int64_t> corner = {0, 0, blend ? w : blurWidth, blend ? h : blurHeight};
      EXPECT_EQ(viewport->arguments, corner);
    }
    if (!blend) lastWritten = writes;
  }
  EXPECT_EQ(globals.gGBufferSourceA, c.es ? target.resolvedColorTexture : target.colorTexture);
  EXPECT_EQ(globals.gPPGauss, sampled(passes.back()));
}

INSTANTIATE_TEST_SUITE_P(Cases, PostProcessorSizes,
                         testing::Values(SizeCase{1920, 1080}, SizeCase{256, 144}, SizeCase{257, 101},
                                         SizeCase{1000.7f, 563}, SizeCase{1920, 1080, true},
                                         SizeCase{640, 360, true}, SizeCase{256, 144, true},
                                         SizeCase{320, 180, true}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                           return std::to_string(int(info.param.width)) + "x" + std::to_string(int(info.param.height)) +
                                  (info.param.es ? "ES" : "");
                         });

TEST_F(PostProcessorTest, At1920x1080TheBlurEndsVerticalIntoTheBlendedTexture) {
  RenderTarget target(vec2{1920, 1080});
  GlobalUniforms globals;
  Prepare();
  gPostProcessor->Run(target, globals);

  std::vector<uint32_t> programs;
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
  int last = framebuffers[19].arguments[0] == target.blurFramebuffers[0] ? 0 : 1;
  EXPECT_EQ(framebuffers[19].arguments[0], target.blurFramebuffers[last]);
  EXPECT_EQ(globals.gPPGauss, target.blurTextures[last]);
  // The image is the lower-left eighth of a full-size texture.
  EXPECT_EQ(globals.gPPGauss->width, 1920);
  EXPECT_EQ(globals.gPPGaussRelativeSize, (vec2{0.125f, 0.125f}));
  EXPECT_EQ(globals.gPPGaussPixelSize, (vec2{1.0f / 1920, 1.0f / 1080}));
  EXPECT_EQ(drawing->Count("BlitFramebuffer"), 4u);
  EXPECT_EQ(framebuffers[20].arguments[0], 0);
}

TEST_F(PostProcessorTest, AFailingBlendStubStopsEverythingEvenTheBlits) {
  RenderTarget target(vec2{1920, 1080});
  GlobalUniforms globals;
  Prepare();
  uint32_t oldBlend = gPostProcessor->blend.GetProgram();
  LogCapture log;
  // An edited blend stub whose program does not compile; the other passes stay built.
  const std::string blendSource = gStubLibrary->GetStub("postproc-gaussianblur-blend")->GetSource();
  gStubLibrary->AddStub("postproc-gaussianblur-blend", blendSource + "\n");
  drawing->failShaders = true;

  gPostProcessor->Run(target, globals);

  EXPECT_FALSE(gPostProcessor->blend.IsReady());
  EXPECT_TRUE(gPostProcessor->vertical.IsReady());
  ASSERT_EQ(drawing->Operations(), (std::vector<std::string>{"DestroyShaderProgram", "CreateShaderFromSource"}));
  EXPECT_EQ(drawing->calls[0].arguments[0], oldBlend);
  EXPECT_EQ(globals.gPPGauss, nullptr);
  EXPECT_TRUE(log.Contains(L"Missing shader compilation result."));
}

TEST_F(PostProcessorTest, MissingStubsLeaveNothingReady) {
  delete gPostProcessor;
  StubLibrary empty;
  gPostProcessor = new PostProcessor(empty);
  RenderTarget target(vec2{640, 360});
  GlobalUniforms globals;
  drawing->calls.clear();
  gPostProcessor->Run(target, globals);
  EXPECT_EQ(drawing->Count("BlitFramebuffer"), 0u);
  EXPECT_EQ(drawing->Count("SetFramebuffer"), 0u);
  EXPECT_EQ(drawing->Count("CreateShaderFromSource"), 0u);
}

// GLSL ES 3.00 cannot sample the multisampled scene: the target keeps a
// single-sampled copy, post-processing resolves into it before the chain, and
// the blend pass is the web stub reading that copy.
TEST_F(PostProcessorTest, OnAnEsDrawingObjectTheSceneIsResolvedFirstAndTheWebBlendReadsTheCopy) {
  delete gPostProcessor;
  drawing->language = ShaderLanguage::GlslEs300;
  gPostProcessor = new PostProcessor(*gStubLibrary);
  EXPECT_EQ(gPostProcessor->blend.fragmentShader.GetNode(), gStubLibrary->GetStub("postproc-gaussianblur-blend-web"));
  RenderTarget target(vec2{640, 360});
  ASSERT_NE(target.resolvedColorTexture, nullptr);
  EXPECT_FALSE(target.resolvedColorTexture->multisample);
  EXPECT_EQ(target.resolvedColorTexture->width, 640);
  EXPECT_EQ(target.resolvedColorTexture->height, 360);
  ASSERT_NE(target.resolveFramebuffer, 0u);
  ASSERT_TRUE(gPostProcessor->Prepare());
  for (const DrawingCall& call : drawing->CallsOf("CreateShaderFromSource"))
    EXPECT_EQ(call.text.rfind("#version 300 es\n", 0), 0u) << call.text;
  EXPECT_NE(drawing->CallsOf("CreateShaderFromSource").back().text.find("uniform sampler2D gGBufferSourceA;"),
            std::string::npos);
  drawing->calls.clear();

  GlobalUniforms globals;
  gPostProcessor->Run(target, globals);
  std::vector<DrawingCall> blits = drawing->CallsOf("BlitFramebuffer");
  ASSERT_EQ(blits.size(), 4u);  // the resolve, then the chain's three at 640 wide
  EXPECT_EQ(blits[0].arguments, (std::vector<int64_t>{target.sceneFramebuffer, target.resolveFramebuffer, 640, 360,
                                                      640, 360}));
  EXPECT_EQ(blits[1].arguments, (std::vector<int64_t>{target.resolveFramebuffer, target.blurFramebuffers[0], 640,
                                                      360, 640, 360}));
  EXPECT_EQ(globals.gGBufferSourceA, target.resolvedColorTexture);
  const DrawingCall blendScene = drawing->CallsOf("SetTexture").back();
  EXPECT_EQ(blendScene.arguments, (std::vector<int64_t>{SceneLocation, target.resolvedColorTexture->handle, 1, 0}));
}
