// Post-processing on the device (llvmpipe), seen from a stub author's side:
// blur and blend stubs written only against the documented values, which
// write what they receive into the picture. Every pass must see
// gPPGaussPixelSize = one pixel of the full target and gPPGaussRelativeSize =
// the corner the small image covers, and read its input where those say.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drawing/DrawingAPI.h"
#include "drawing/ResourceManager.h"
#include "render/PostProcessor.h"
#include "render/RenderTarget.h"
#include "shaders/StubLibrary.h"
#include "support/GLGraphicsTest.h"

namespace {

// What every test stub declares, and the values it received as colour:
// pixel sizes times 1000, relative sizes as they are.
const char* const Declarations = R"(
:returns void
:input vec2 vTexCoord
:output vec4 GBufferTargetA
:global sampler2D gPPGauss
:global vec2 gPPGaussPixelSize
:global vec2 gPPGaussRelativeSize

vec4 Received()
{
    return vec4(gPPGaussPixelSize * 1000.0, gPPGaussRelativeSize);
}
)";

// Each blur pass writes the values it received where the image lies, or -1
// when the pass before it (read through those values) received others, so a
// single pass that sees something else spoils the whole chain.
std::string BlurStub(const char* name, bool first) {
  return std::string(":name \"") + name + "\"" + Declarations + R"(
SHADER
{
    vec4 mine = Received();
    vec4 before = texture(gPPGauss, vTexCoord * gPPGaussRelativeSize);
    bool same = all(lessThanEqual(abs(before - mine), mine * 0.002));
    GBufferTargetA = )" + (first ? "mine" : "same ? mine : vec4(-1.0)") + R"(;
}
)";
}

// The blend writes its own values on the left half of the picture and what
// the last blur pass left on the right half.
std::string BlendStub() {
  return std::string(":name \"postproc-gaussianblur-blend\"") + Declarations + R"(
SHADER
{
    vec2 screen = gl_FragCoord.xy * gPPGaussPixelSize;
    GBufferTargetA = screen.x < 0.5 ? Received() : texture(gPPGauss, vTexCoord * gPPGaussRelativeSize);
}
)";
}

const char* const VertexStub = R"(:name "postproc-fullscreen-vertex"
:returns void
:input vec3 aPosition
:input vec2 aTexCoord
:output vec2 vTexCoord
SHADER
{
    vTexCoord = aTexCoord;
    gl_Position = vec4(aPosition, 1.0);
}
)";

class PostProcessorPictureTest : public GLGraphicsTest {
 protected:
  void SetUp() override {
    GLGraphicsTest::SetUp();
    library.AddStub("postproc-fullscreen-vertex", VertexStub);
    library.AddStub("postproc-gaussianblur-horizontal-first", BlurStub("postproc-gaussianblur-horizontal-first", true));
    library.AddStub("postproc-gaussianblur-horizontal", BlurStub("postproc-gaussianblur-horizontal", false));
    library.AddStub("postproc-gaussianblur-vertical", BlurStub("postproc-gaussianblur-vertical", false));
    library.AddStub("postproc-gaussianblur-blend", BlendStub());
    postProcessor = new PostProcessor(library);
    ASSERT_TRUE(postProcessor->Prepare());
  }
  void TearDown() override {
    delete postProcessor;
    GLGraphicsTest::TearDown();
  }

  // Post-processes into a float texture and reads it back.
  std::vector<float> Picture(RenderTarget& target, int w, int h) {
    Texture* output = gResourceManager->CreateRenderTargetTexture(w, h, RGBA32F, false);
    uint32_t framebuffer = gDrawing->CreateFramebuffer(0, output->handle, false, false);
    target.SetOutputFramebuffer(framebuffer);
    gDrawing->SetFramebuffer(target.sceneFramebuffer);
    gDrawing->Clear(true, true, 0);
    GlobalUniforms globals;
    postProcessor->Run(target, globals);
    std::vector<float> pixels(size_t(w) * size_t(h) * 4);
    glGetTextureImage(output->handle, 0, GL_RGBA, GL_FLOAT, GLsizei(pixels.size() * sizeof(float)), pixels.data());
    gDrawing->SetFramebuffer(0);
    gDrawing->DestroyFramebuffer(framebuffer);
    gResourceManager->DestroyTexture(output);
    return pixels;
  }

  StubLibrary library;
  PostProcessor* postProcessor = nullptr;
};

}  // namespace

TEST_F(PostProcessorPictureTest, EveryPassSeesTheDocumentedSizes) {
  struct Case {
    int width, height;
    int blurWidth, blurHeight;  // the small image after the halvings
  };
  const Case cases[] = {
      {1920, 1080, 240, 135},  // four blits: the image is the lower-left eighth
      {1001, 563, 250, 140},   // odd sizes halve rounding down
      {200, 150, 200, 150},    // one blit: the blur runs at full size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    RenderTarget target(vec2{float(c.width), float(c.height)});
    std::vector<float> picture = Picture(target, c.width, c.height);
    const float expected[4] = {1000.0f / float(c.width), 1000.0f / float(c.height),
                               float(c.blurWidth) / float(c.width), float(c.blurHeight) / float(c.height)};
    // A pixel well inside each half: the blend's own values, then the chain's.
    const int y = c.height / 2;
    for (int x : {c.width / 4, c.width * 3 / 4}) {
      SCOPED_TRACE(x < c.width / 2 ? "blend pass" : "blur passes");
      const float* pixel = &picture[(size_t(y) * size_t(c.width) + size_t(x)) * 4];
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(pixel[i], expected[i], expected[i] * 0.002f) << "component " << i;
    }
  }
}
