/*
 * Allocates and frees the surfaces of one render target through the global drawing object and
 * resource manager. Construction and resizing share one path, in which Resize releases the old set
 * and then builds a new one, so both globals must exist before a target is made. Release resets
 * every handle and pointer it frees, which lets Resize and the destructor call it in any state.
 */
#include "render/RenderTarget.h"

#include "drawing/DrawingAPI.h"
#include "drawing/ResourceManager.h"

RenderTarget::RenderTarget(vec2 initialSize) { Resize(initialSize); }

// Release calls through both globals, so it is skipped once either is gone.
RenderTarget::~RenderTarget() {
  if (gDrawing && gResourceManager) Release();
}

void RenderTarget::Resize(vec2 newSize) {
  // The stored size starts at 0x0, so a target constructed with that size allocates nothing.
  if (newSize == size) return;
  Release();
  size = newSize;
  // Fractions are dropped for the textures only: 1280.7 allocates 1280 pixels while size keeps
  // 1280.7.
  int32_t width = static_cast<int32_t>(size.x);
  int32_t height = static_cast<int32_t>(size.y);
  depthTexture = gResourceManager->CreateRenderTargetTexture(width, height, Depth32F, true);
  colorTexture = gResourceManager->CreateRenderTargetTexture(width, height, RGBA16F, true);
  sceneFramebuffer = gDrawing->CreateFramebuffer(depthTexture->handle, colorTexture->handle, false, true);
  if (ResolvesScene()) {
    resolvedColorTexture = gResourceManager->CreateRenderTargetTexture(width, height, RGBA16F, false);
    resolveFramebuffer = gDrawing->CreateFramebuffer(0, resolvedColorTexture->handle, false, false);
  }
  for (int i = 0; i < 2; ++i) {
    blurTextures[i] = gResourceManager->CreateRenderTargetTexture(width, height, RGBA16F, false);
    blurFramebuffers[i] = gDrawing->CreateFramebuffer(0, blurTextures[i]->handle, false, false);
  }
}

bool RenderTarget::ResolvesScene() { return gDrawing->GetShaderLanguage() == ShaderLanguage::GlslEs300; }

void RenderTarget::Release() {
  // Each framebuffer goes before the textures attached to it.
  if (sceneFramebuffer) gDrawing->DestroyFramebuffer(sceneFramebuffer);
  gResourceManager->DestroyTexture(depthTexture);
  gResourceManager->DestroyTexture(colorTexture);
  if (resolveFramebuffer) gDrawing->DestroyFramebuffer(resolveFramebuffer);
  gResourceManager->DestroyTexture(resolvedColorTexture);
  sceneFramebuffer = resolveFramebuffer = 0;
  depthTexture = colorTexture = resolvedColorTexture = nullptr;
  for (int i = 0; i < 2; ++i) {
    if (blurFramebuffers[i]) gDrawing->DestroyFramebuffer(blurFramebuffers[i]);
    gResourceManager->DestroyTexture(blurTextures[i]);
    blurFramebuffers[i] = 0;
    blurTextures[i] = nullptr;
  }
}

void RenderTarget::Bind(GlobalUniforms& globals) {
  globals.gDepthBufferSource = nullptr;
  globals.gGBufferSourceA = nullptr;
  gDrawing->SetFramebuffer(sceneFramebuffer);
}
