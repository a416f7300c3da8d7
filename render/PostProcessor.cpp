#include "render/PostProcessor.h"

#include <cmath>

#include "drawing/DrawingAPI.h"
#include "drawing/ResourceManager.h"
#include "drawing/VertexBuffer.h"
#include "render/PassTimer.h"
#include "shaders/StubLibrary.h"

PostProcessor* gPostProcessor = nullptr;

namespace {

const RenderState FullScreenState{false, 2, 0};

const float QuadVertices[20] = {
    -1, -1, 0, 0, 0,  //
    1,  -1, 0, 1, 0,  //
    -1, 1,  0, 0, 1,  //
    1,  1,  0, 1, 1,  //
};
const uint32_t QuadIndices[6] = {0, 1, 2, 2, 1, 3};

}  // namespace

PostProcessor::PostProcessor(StubLibrary& library) {
  StubNode* vertexStub = library.GetStub("postproc-fullscreen-vertex");
  const std::pair<Pass*, const char*> passes[] = {
      {&horizontalFirst, "postproc-gaussianblur-horizontal-first"},
      {&horizontal, "postproc-gaussianblur-horizontal"},
      {&vertical, "postproc-gaussianblur-vertical"},
      {&blend, BlendStubName()},
  };
  for (auto [pass, stubName] : passes) {
    pass->vertexShader.Connect(vertexStub);
    pass->fragmentShader.Connect(library.GetStub(stubName));
    pass->renderState = FullScreenState;
  }
  quad = gResourceManager->CreateVertexBuffer();
  quad->SetIndexCount(6);
  quad->UploadIndices(QuadIndices);
  quad->SetVertexCount(gScreenQuadFormat, 4);
  quad->UploadVertices(QuadVertices);
}

PostProcessor::~PostProcessor() {
  if (gResourceManager) gResourceManager->DestroyVertexBuffer(quad);
}

const char* PostProcessor::BlendStubName() {
  return RenderTarget::ResolvesScene() ? "postproc-gaussianblur-blend-web" : "postproc-gaussianblur-blend";
}

int32_t PostProcessor::DownsampleLevels(int32_t width) {
  float levels = std::ceil(std::log2(float(width) * 0.00390625f)) + 1.0f;
  if (!(levels >= 1.0f)) return 1;  // also for widths of 0 (log2 gives -inf)
  return static_cast<int32_t>(levels);
}

bool PostProcessor::Prepare(const std::function<bool()>& stop) {
  bool ready = true;
  for (Pass* pass : {&horizontalFirst, &horizontal, &vertical, &blend}) {
    if (stop && stop()) return false;
    pass->Evaluate();
    ready = ready && pass->IsReady();
  }
  return ready;
}

void PostProcessor::DrawQuad(Pass& pass, const GlobalUniforms& globals) {
  pass.Apply(globals);
  quad->Render(pass.GetAttributes(), 1, TriangleList);
}

void PostProcessor::Run(RenderTarget& renderTarget, GlobalUniforms& globals) {
  if (!Prepare()) return;

  vec2 size = renderTarget.GetSize();
  int32_t w = static_cast<int32_t>(size.x);
  int32_t h = static_cast<int32_t>(size.y);
  int32_t levels = DownsampleLevels(w);

  uint32_t source = renderTarget.sceneFramebuffer;
  Texture* sharp = renderTarget.colorTexture;
  if (gPassTimer) gPassTimer->Begin(PassTimer::Downsampling);
  if (renderTarget.resolveFramebuffer) {
    gDrawing->BlitFramebuffer(source, renderTarget.resolveFramebuffer, w, h, w, h);
    source = renderTarget.resolveFramebuffer;
    sharp = renderTarget.resolvedColorTexture;
  }
  int32_t sourceWidth = w, sourceHeight = h;
  int32_t width = w, height = h;
  int t = 0;
  // With the scene resolved into a texture of its own, the first level's
  // same-size copy into the first blur target matters only when the last
  // level lands there too (what lies outside its corner is then read by the
  // first blur pass); otherwise the next level halves the resolved scene
  // itself, the same pixels, and a full-size copy a frame is saved.
  const bool skipFirstCopy = renderTarget.resolveFramebuffer && levels % 2 == 0;
  for (int32_t level = 0; level < levels; ++level) {
    if (level > 0 || !skipFirstCopy) {
      gDrawing->BlitFramebuffer(source, renderTarget.blurFramebuffers[t], sourceWidth, sourceHeight, width, height);
      source = renderTarget.blurFramebuffers[t];
    }
    sourceWidth = width;
    sourceHeight = height;
    width >>= 1;
    height >>= 1;
    t = 1 - t;
  }
  if (gPassTimer) gPassTimer->End();
  int32_t blurWidth = sourceWidth, blurHeight = sourceHeight;

  // Stubs are written against these two values, for full-size blur textures
  // whatever size the image has shrunk to.
  globals.gPPGaussRelativeSize = vec2{float(blurWidth) / float(w), float(blurHeight) / float(h)};
  globals.gPPGaussPixelSize = vec2{1.0f / size.x, 1.0f / size.y};
  globals.gGBufferSourceA = sharp;

  if (gPassTimer) gPassTimer->Begin(PassTimer::Blur);
  for (int k = 0; k < 20; ++k) {
    gDrawing->SetFramebuffer(renderTarget.blurFramebuffers[t]);
    t = 1 - t;
    globals.gPPGauss = renderTarget.blurTextures[t];
    Pass& pass = k == 0 ? horizontalFirst : (k % 2 == 1 ? vertical : horizontal);
    if (k < 2) {
      // Clear the whole target once so sampling outside the small corner is black.
      gDrawing->SetViewport(0, 0, w, h, 0, 1);
      gDrawing->Clear(true, false, 0);
      gDrawing->SetViewport(0, 0, blurWidth, blurHeight, 0, 1);
    }
    DrawQuad(pass, globals);
  }
  if (gPassTimer) {
    gPassTimer->End();
    gPassTimer->Begin(PassTimer::Blend);
  }

  gDrawing->SetFramebuffer(renderTarget.outputFramebuffer);
  gDrawing->SetViewport(0, 0, w, h, 0, 1);
  globals.gPPGauss = renderTarget.blurTextures[1 - t];
  DrawQuad(blend, globals);
  if (gPassTimer) gPassTimer->End();
}
