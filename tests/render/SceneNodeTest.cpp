// A whole frame on the device (llvmpipe): a document with a camera, a static
// mesh and a pass built from stubs, rendered through the scene node and the
// post-processing of data/engine into an output framebuffer that is read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "drawing/DrawingAPI.h"
#include "drawing/ResourceManager.h"
#include "driver/PostProcessing.h"
#include "graph/Document.h"
#include "graph/Graph.h"
#include "loader/JSONDeserializer.h"
#include "render/Graphics.h"
#include "render/PostProcessor.h"
#include "render/RenderTarget.h"
#include "render/SceneNode.h"
#include "support/GLGraphicsTest.h"
#include "support/LogCapture.h"
#include "support/NodeTracker.h"

namespace {

constexpr int Width = 64;
constexpr int Height = 48;

// A 2 x 2 quad at the origin seen from 5 units away: it covers the middle of
// the image and leaves the corners black. The colour stays dark enough
// (luminance below the blur's threshold) that the glow adds nothing.
const char* const SceneDocument = R"({"nodes": [
  {"node": "Document", "id": 1, "slots": {"graphs": [2]}},
  {"node": "Graph", "id": 2, "slots": {"nodes": [3, 4, 5, 6, 7, 8, 9, 10, 11, 12]}},
  {"node": "Camera", "id": 3, "slots": {"Distance": {"default": 5}, "Field of view": {"default": 0.9}}},
  {"node": "Static Mesh", "id": 4, "format": 1, "vertexcount": 6,
   "vertices": [-1, -1, 0, 1, -1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, 1, 1, 0]},
  {"node": "Vec4", "id": 5, "value": {"x": 0.2, "y": 0.4, "z": 0.1, "w": 1}},
  {"node": "Float", "id": 6, "name": "Scale", "value": 1},
  {"node": "Stub", "id": 7, "name": "quad-vertex",
   "source": ":name \"quad-vertex\"\n:returns void\n:input vec3 aPosition\n:global mat4 gTransformation\nSHADER\n{\n    gl_Position = gTransformation * vec4(aPosition, 1.0);\n}\n"},
  {"node": "Stub", "id": 8, "name": "tint-fragment",
   "source": ":name \"tint-fragment\"\n:returns void\n:output vec4 GBufferTargetA\n:param vec4 uColour\n:param float uScale\nSHADER\n{\n    GBufferTargetA = vec4(uColour.rgb * uScale, 1.0);\n}\n",
   "slots": {"uColour": {"default": {"x": 0, "y": 0, "z": 0, "w": 0}, "id": 5}, "uScale": {"default": 0, "id": 6}}},
  {"node": "Pass", "id": 9, "renderstate": {"depthtest": true, "cull": 2, "blend": 0},
   "slots": {"Vertex shader": 7, "Fragment shader": 8}},
  {"node": "Material", "id": 10, "slots": {"Solid Pass": 9}},
  {"node": "Drawable", "id": 11, "slots": {"Mesh": 4, "Material": 10}},
  {"node": "Scene", "id": 12, "name": "MainScene", "slots": {"Drawables": [11], "Camera": 3}}
]})";

struct Pixel {
  int r, g, b;
};

class SceneRenderTest : public GLGraphicsTest {
 protected:
  void SetUp() override {
    GLGraphicsTest::SetUp();
    LoadStubs();  // from data/engine, relative to the repository root
    ASSERT_TRUE(gPostProcessor->Prepare());
    target = std::make_unique<RenderTarget>(vec2{Width, Height});
    output = gResourceManager->CreateRenderTexture(Width, Height, RGBA8, nullptr, false, false);
    target->SetOutputFramebuffer(gDrawing->CreateFramebuffer(0, output->handle, false, false));
    gDrawing->SetViewport(0, 0, Width, Height, 0, 1);  // what the window's context starts with

    Document* document = LoadDocument(SceneDocument);
    ASSERT_NE(document, nullptr);
    // As the timeline does: evaluate everything once, so passes build at load time.
    for (Node* node : document->graphs.GetNodeAt(0)->nodes.GetNodes()) {
      node->Evaluate();
      if (node->GetName() == "MainScene") scene = dynamic_cast<SceneNode*>(node);
      if (node->GetName() == "Scale") scale = dynamic_cast<FloatNode*>(node);
    }
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scale, nullptr);
    drawable = scene->drawables.GetNodeAt(0);
    pass = drawable->material.GetNode()->solidPass.GetNode();
    fragmentStub = pass->fragmentShader.GetNode();
    ASSERT_TRUE(pass->IsReady());
  }
  void TearDown() override {
    tracker.DestroyNodes();
    gDrawing->DestroyFramebuffer(target->outputFramebuffer);
    gResourceManager->DestroyTexture(output);
    target.reset();
    GLGraphicsTest::TearDown();
  }

  // Renders a frame and reads the output back, row 0 at the bottom.
  void RenderFrame() {
    scene->Render(*target);
    image.assign(size_t(Width * Height * 4), 0);
    glGetTextureImage(output->handle, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(image.size()), image.data());
  }
  Pixel At(int x, int y) const {
    const uint8_t* p = &image[size_t((y * Width + x) * 4)];
    return {p[0], p[1], p[2]};
  }
  static void ExpectColour(Pixel actual, Pixel expected) {
    EXPECT_NEAR(actual.r, expected.r, 2);
    EXPECT_NEAR(actual.g, expected.g, 2);
    EXPECT_NEAR(actual.b, expected.b, 2);
  }

  NodeTracker tracker;  // before the graphics objects: destroys the document's nodes first
  std::unique_ptr<RenderTarget> target;
  Texture* output = nullptr;
  SceneNode* scene = nullptr;
  FloatNode* scale = nullptr;
  Drawable* drawable = nullptr;
  Pass* pass = nullptr;
  StubNode* fragmentStub = nullptr;
  std::vector<uint8_t> image;
};

}  // namespace

TEST_F(SceneRenderTest, TheQuadShowsItsColourInTheMiddleAndTheCornersStayBlack) {
  RenderFrame();
  ExpectColour(At(Width / 2, Height / 2), {51, 102, 26});
  ExpectColour(At(Width / 2 - 5, Height / 2 + 5), {51, 102, 26});
  for (auto [x, y] : {std::pair{1, 1}, {Width - 2, 1}, {1, Height - 2}, {Width - 2, Height - 2}})
    ExpectColour(At(x, y), {0, 0, 0});

  // The second frame, with everything built, draws the same.
  std::vector<uint8_t> first = image;
  RenderFrame();
  EXPECT_EQ(image, first);
}

// The blur chain samples its textures at level 0 only: any chain on them would
// be allocated and generated for nothing.
TEST_F(SceneRenderTest, TheRenderTargetsSampledTexturesHaveNoMipChain) {
  RenderFrame();
  for (const Texture* texture : target->blurTextures) {
    GLint levels = -1, minFilter = 0;
    glGetTextureLevelParameteriv(texture->handle, 1, GL_TEXTURE_WIDTH, &levels);
    glGetTextureParameteriv(texture->handle, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(levels, 0);
    EXPECT_EQ(minFilter, GL_LINEAR);
  }
}

TEST_F(SceneRenderTest, AFloatChangeReachesTheUniformWithoutARebuild) {
  RenderFrame();
  uint32_t program = pass->GetProgram();
  LogCapture log;
  scale->SetValue(0.5f);
  RenderFrame();
  EXPECT_FALSE(log.Contains(L"Building render pipeline..."));
  EXPECT_EQ(pass->GetProgram(), program);
  ExpectColour(At(Width / 2, Height / 2), {26, 51, 13});
}

TEST_F(SceneRenderTest, AStubTextChangeRebuildsTheFragmentOnlyAndDeletesTheOldProgram) {
  RenderFrame();
  uint32_t oldProgram = pass->GetProgram();
  const ShaderSource* vertexSource = pass->GetVertexSource();
  LogCapture log;

  std::string text = fragmentStub->GetSource();
  text.replace(text.find("uColour.rgb"), 11, "uColour.bgr");
  fragmentStub->SetSource(text);
  RenderFrame();

  EXPECT_TRUE(log.Contains(L"Building render pipeline..."));
  EXPECT_TRUE(log.Contains(L"Building shader source for 'tint-fragment'..."));
  EXPECT_FALSE(log.Contains(L"Building shader source for 'quad-vertex'..."));
  ASSERT_TRUE(pass->IsReady());
  EXPECT_EQ(pass->GetVertexSource(), vertexSource);
  EXPECT_NE(pass->GetFragmentSource()->text.find("uColour.bgr"), std::string::npos);
  // The old name is either free or, freed first, given to the new program.
  if (pass->GetProgram() != oldProgram) {
    EXPECT_FALSE(glIsProgram(oldProgram));
  }
  ExpectColour(At(Width / 2, Height / 2), {26, 102, 51});
}
