// The framebuffers and textures of one frame: a multisampled depth and
// colour pair the scene is drawn into, and the two single-sampled RGBA16F
// colour textures post-processing ping-pongs between, both of the full size
// (the stubs' sampling coordinates assume it). Post-processing writes the final
// image to the output framebuffer: the window (0) unless the player renders
// off-screen or letterboxes, in which case it points elsewhere.
//
// Where shaders cannot sample a multisampled image (GLSL ES 3.00 has no
// sampler2DMS), a single-sampled RGBA16F copy of the scene's size is kept
// too: post-processing resolves the scene into it and the blend pass reads it.
#pragma once

#include <cstdint>

#include "base/Vectors.h"
#include "nodes/GlobalUniforms.h"

struct Texture;

class RenderTarget {
 public:
  explicit RenderTarget(vec2 size);
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  // Recreates everything for a new size; the same size keeps it all.
  void Resize(vec2 newSize);
  void Release();
  vec2 GetSize() const { return size; }
  // Clears the source textures of the globals and binds the scene framebuffer.
  void Bind(GlobalUniforms& globals);

  void SetOutputFramebuffer(uint32_t framebuffer) { outputFramebuffer = framebuffer; }

  // Whether the drawing object needs the resolved copy.
  static bool ResolvesScene();

  Texture* blurTextures[2] = {nullptr, nullptr};
  uint32_t blurFramebuffers[2] = {0, 0};
  uint32_t sceneFramebuffer = 0;
  Texture* depthTexture = nullptr;
  Texture* colorTexture = nullptr;
  uint32_t outputFramebuffer = 0;
  Texture* resolvedColorTexture = nullptr;  // only where ResolvesScene()
  uint32_t resolveFramebuffer = 0;

 private:
  vec2 size{0, 0};
};
