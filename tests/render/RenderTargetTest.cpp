// The render target's objects and the scene node's frame against the
// recording drawing object.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "drawing/ResourceManager.h"
#include "render/Graphics.h"
#include "render/PostProcessor.h"
#include "render/RenderTarget.h"
#include "render/SceneNode.h"
#include "shaders/StubLibrary.h"
#include "support/RecordingGraphics.h"

namespace {

// Checks which drawing calls a render target and a scene node make, in what order and with what
// arguments. Targets, nodes and shaders run against a recording drawing object, so a test does its
// setup, often clears the recorded calls, acts, and compares what was recorded since. Expected
// calls are built from the handles that the target itself holds, which ties textures to their
// framebuffers without fixing handle values. The nodes a test makes belong to the fixture and are
// destroyed before the graphics objects of the base fixture are torn down.
class RenderTargetTest : public RecordingGraphicsTest {
 protected:
  // Fixture members outlive TearDown, so without this clear the nodes would be destroyed only
  // after the base class had finished its own teardown.
  void TearDown() override {
    nodes.clear();
    RecordingGraphicsTest::TearDown();
  }

  // The fixture owns the node. The returned pointer stays valid until TearDown, even when the
  // vector grows, because only the unique_ptr moves and not the node.
  template <class N>
  N* Make() {
    nodes.push_back(std::make_unique<N>());
    return static_cast<N*>(nodes.back().get());
  }

  // Post-processing from the stub files, built at once.
  void LoadPostProcessing() {
    AddStubsFromFolder(*gStubLibrary, DEMO_SOURCE_DIR L"/data/engine/");
    gPostProcessor = new PostProcessor(*gStubLibrary);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(gPostProcessor->Prepare());
  }

  // The calls that make a target of that size, given its handles.
  static std::vector<DrawingCall> Creation(const RenderTarget& target, int64_t w, int64_t h) {
    // The handles are read from the target, so this must be called after the construction or
    // resize whose calls it describes. The 1 after the format marks a multisampled texture, and
    // the scene's framebuffer carries the same flag.
    std::vector<DrawingCall> calls = {
        {"CreateRenderTargetTexture", {w, h, Depth32F, 1, target.depthTexture->handle}, {}, {}},
        {"CreateRenderTargetTexture", {w, h, RGBA16F, 1, target.colorTexture->handle}, {}, {}},
        {"CreateFramebuffer",
         {target.depthTexture->handle, target.colorTexture->handle, 0, 1, target.sceneFramebuffer}, {}, {}},
    };
    // Each blur texture is followed at once by its own framebuffer, which has 0 in the depth
    // position because it has no depth texture.
    for (int i = 0; i < 2; ++i) {
      calls.push_back({"CreateRenderTargetTexture", {w, h, RGBA16F, 0, target.blurTextures[i]->handle}, {}, {}});
      calls.push_back(
          {"CreateFramebuffer", {0, target.blurTextures[i]->handle, 0, 0, target.blurFramebuffers[i]}, {}, {}});
    }
    return calls;
  }

  std::vector<std::unique_ptr<Node>> nodes;
};

}  // namespace

TEST_F(RenderTargetTest, CreationMakesTheMultisampledSceneAndTwoBlurTargets) {
  // The fractional width tells the two sizes apart: the textures get 1920.9 cut to 1920, while
  // GetSize gives back the 1920.9 unchanged.
  RenderTarget target(vec2{1920.9f, 1080});
  EXPECT_EQ(drawing->calls, Creation(target, 1920, 1080));
  EXPECT_EQ(target.GetSize(), (vec2{1920.9f, 1080}));
  EXPECT_EQ(target.outputFramebuffer, 0u);
  EXPECT_TRUE(target.colorTexture->multisample);
  EXPECT_FALSE(target.blurTextures[1]->multisample);
}

// On a drawing object taking GLSL ES 3.00 the target also keeps a
// single-sampled copy of the scene; a resize and the destructor release it
// with the rest.
TEST_F(RenderTargetTest, OnEsTheResolvedCopyComesAndGoesWithTheRest) {
  // Taken before the target exists, so that equality at the end shows that the destructor released
  // everything made in between.
  const std::set<uint32_t> before = drawing->liveObjects;
  // Must be set before the target is constructed, because the copy is already made there.
  drawing->language = ShaderLanguage::GlslEs300;
  {
    RenderTarget target(vec2{640, 360});
    ASSERT_NE(target.resolvedColorTexture, nullptr);
    // Index 2 is the third texture made, after the scene's depth and colour; the copy's
    // framebuffer is likewise the second, after the scene's.
    EXPECT_EQ(drawing->CallsOf("CreateRenderTargetTexture")[2].arguments,
              (std::vector<int64_t>{640, 360, RGBA16F, 0, target.resolvedColorTexture->handle}));
    EXPECT_EQ(drawing->CallsOf("CreateFramebuffer")[1].arguments,
              (std::vector<int64_t>{0, target.resolvedColorTexture->handle, 0, 0, target.resolveFramebuffer}));
    // Saved as plain numbers, since the resize replaces the objects they are read from.
    const uint32_t copy = target.resolvedColorTexture->handle, copyFramebuffer = target.resolveFramebuffer;
    target.Resize(vec2{320, 180});
    // Each count is 0 or 1, so a sum of 0 means that both the old texture and the old framebuffer
    // are gone.
    EXPECT_EQ(drawing->liveObjects.count(copy) + drawing->liveObjects.count(copyFramebuffer), 0u);
    EXPECT_EQ(target.resolvedColorTexture->width, 320);
  }
  EXPECT_EQ(drawing->liveObjects, before);
}

TEST_F(RenderTargetTest, ResizeToTheSameSizeMakesNoCallsAndANewSizeReplacesEverything) {
  RenderTarget target(vec2{640, 360});
  drawing->calls.clear();
  target.Resize(vec2{640, 360});
  EXPECT_TRUE(drawing->calls.empty());

  const uint32_t scene = target.sceneFramebuffer;
  const uint32_t depth = target.depthTexture->handle, color = target.colorTexture->handle;
  uint32_t blurTextures[2], blurFramebuffers[2];
  for (int i = 0; i < 2; ++i) {
    blurTextures[i] = target.blurTextures[i]->handle;
    blurFramebuffers[i] = target.blurFramebuffers[i];
  }
  target.Resize(vec2{320, 180});

  // Each old framebuffer goes before the textures attached to it, and all old objects go before
  // the first new one is made.
  std::vector<DrawingCall> expected = {
      {"DestroyFramebuffer", {scene}, {}, {}},
      {"DestroyTexture", {depth}, {}, {}},
      {"DestroyTexture", {color}, {}, {}},
  };
  for (int i = 0; i < 2; ++i) {
    expected.push_back({"DestroyFramebuffer", {blurFramebuffers[i]}, {}, {}});
    expected.push_back({"DestroyTexture", {blurTextures[i]}, {}, {}});
  }
  // Called after the resize, so it holds the new handles.
  std::vector<DrawingCall> creation = Creation(target, 320, 180);
  expected.insert(expected.end(), creation.begin(), creation.end());
  EXPECT_EQ(drawing->calls, expected);
}

TEST_F(RenderTargetTest, BindForgetsTheSourceTexturesAndMakesTheSceneCurrent) {
  RenderTarget target(vec2{64, 32});
  GlobalUniforms globals;
  globals.gDepthBufferSource = target.depthTexture;
  globals.gGBufferSourceA = target.colorTexture;
  globals.gPPGauss = target.blurTextures[0];
  drawing->calls.clear();
  target.Bind(globals);
  EXPECT_EQ(globals.gDepthBufferSource, nullptr);
  EXPECT_EQ(globals.gGBufferSourceA, nullptr);
  // Only the two source textures are dropped; the blur result stays set across Bind.
  EXPECT_EQ(globals.gPPGauss, target.blurTextures[0]);
  EXPECT_EQ(drawing->calls, (std::vector<DrawingCall>{{"SetFramebuffer", {target.sceneFramebuffer}, {}, {}}}));
}

TEST_F(RenderTargetTest, SceneWithoutCameraDrawsNothing) {
  LoadPostProcessing();
  RenderTarget target(vec2{1920, 1080});
  auto* scene = Make<SceneNode>();
  auto* drawable = Make<Drawable>();
  scene->drawables.Connect(drawable);
  // Discards the calls made by the setup, so that only those of Render are compared.
  drawing->calls.clear();
  scene->Render(target);
  EXPECT_TRUE(drawing->calls.empty());
  // The size is still zero, so Render returned before filling in the globals.
  EXPECT_EQ(scene->GetGlobals().gRenderTargetSize, (vec2{0, 0}));
}

TEST_F(RenderTargetTest, SceneWithoutDrawablesClearsAndStillPostProcesses) {
  LoadPostProcessing();
  RenderTarget target(vec2{1920, 1080});
  auto* scene = Make<SceneNode>();
  scene->camera.Connect(Make<CameraNode>());
  drawing->calls.clear();
  scene->Render(target);

  // Guards the indexing below, which would otherwise read past the end of a short list.
  ASSERT_GE(drawing->calls.size(), 3u);
  EXPECT_EQ(drawing->calls[0], (DrawingCall{"SetFramebuffer", {target.sceneFramebuffer}, {}, {}}));
  EXPECT_EQ(drawing->calls[1], (DrawingCall{"Clear", {1, 1, 0}, {}, {}}));
  EXPECT_EQ(drawing->calls[2].operation, "BlitFramebuffer");
  // With no drawables in the scene, these draws all come from post-processing.
  EXPECT_EQ(drawing->Count("RenderInstanced"), 21u);
  EXPECT_EQ(drawing->calls.back().operation, "RenderInstanced");

  const GlobalUniforms& globals = scene->GetGlobals();
  EXPECT_EQ(globals.gRenderTargetSize, (vec2{1920, 1080}));
  EXPECT_EQ(globals.gRenderTargetSizeRecip, (vec2{1.0f / 1920, 1.0f / 1080}));
  EXPECT_EQ(globals.gGBufferSourceA, target.colorTexture);  // written by post-processing
}

TEST_F(RenderTargetTest, TwoScenesKeepSeparateBlocks) {
  RenderTarget target(vec2{800, 600});
  auto* near = Make<SceneNode>();
  auto* far = Make<SceneNode>();
  auto* nearCamera = Make<CameraNode>();
  auto* farCamera = Make<CameraNode>();
  // Sets the value on the slot's own default node, so no separate float node has to be connected.
  nearCamera->distance.GetDefaultNode()->SetValue(5.0f);
  farCamera->distance.GetDefaultNode()->SetValue(20.0f);
  near->camera.Connect(nearCamera);
  far->camera.Connect(farCamera);

  near->Render(target);
  // A copy, not a reference: a reference would follow any overwriting by the second render and
  // hide it.
  const Matrix4 nearView = near->GetGlobals().gView;
  far->Render(target);

  EXPECT_EQ(std::memcmp(near->GetGlobals().gView.m, nearView.m, sizeof nearView.m), 0);
  // The matrix is stored row by row, so row 2, column 3 is at 2 * 4 + 3 = 11. A distance of 5
  // moves the scene to z = -5.
  EXPECT_EQ(nearView.m[11], -5.0f);  // translation z of the view
  EXPECT_EQ(far->GetGlobals().gView.m[11], -20.0f);
}

TEST_F(RenderTargetTest, GlobalsNothingWritesReadAsZeros) {
  RenderTarget target(vec2{800, 600});
  // The first number of each entry is the uniform's location and the second its type. SetUniform
  // records them the other way round: {3, 2, "gAmbientColor"} comes back as {2, 3}.
  drawing->nextProgram.uniforms = {{0, 1, "gTime"}, {3, 2, "gAmbientColor"}, {5, 3, "gTransformation"}};
  auto* vertex = Make<StubNode>();
  vertex->SetSource(R"(:name "v"
:returns void
:input vec3 aPosition
:global mat4 gTransformation
:global float gTime
SHADER { gl_Position = gTransformation * vec4(aPosition, 1.0 + gTime); }
)");
  auto* fragment = Make<StubNode>();
  fragment->SetSource(R"(:name "f"
:returns void
:output vec4 GBufferTargetA
:global vec4 gAmbientColor
SHADER { GBufferTargetA = gAmbientColor; }
)");
  auto* pass = Make<Pass>();
  pass->vertexShader.Connect(vertex);
  pass->fragmentShader.Connect(fragment);
  auto* material = Make<Material>();
  material->solidPass.Connect(pass);
  auto* mesh = Make<StaticMeshNode>();
  VertexBuffer* buffer = gResourceManager->CreateVertexBuffer();
  buffer->SetVertexCount(gResourceManager->GetVertexFormat(1), 3);
  mesh->SetVertexBuffer(buffer);
  auto* drawable = Make<Drawable>();
  drawable->mesh.Connect(mesh);
  drawable->material.Connect(material);
  auto* scene = Make<SceneNode>();
  scene->camera.Connect(Make<CameraNode>());
  scene->drawables.Connect(drawable);

  scene->Render(target);
  std::vector<DrawingCall> uniforms = drawing->CallsOf("SetUniform");
  ASSERT_EQ(uniforms.size(), 3u);
  EXPECT_EQ(uniforms[0], (DrawingCall{"SetUniform", {1, 0}, {0}, {}}));
  EXPECT_EQ(uniforms[1], (DrawingCall{"SetUniform", {2, 3}, {0, 0, 0, 0}, {}}));
  // Rendering does write this global, so the expected values are all 16 floats from the scene's
  // block, read after the frame.
  const Matrix4& transformation = scene->GetGlobals().gTransformation;
  EXPECT_EQ(uniforms[2].values, std::vector<float>(transformation.m, transformation.m + 16));
}
