// DrawingAPI on OpenGL 4.5 through GLEW: the shared state cache and calls of
// DrawingGL, with multisampled textures the blend pass samples directly and
// direct-state access for blits.
//
// Construct it once the GL context is current (it initialises GLEW). Deleting
// it releases no GL objects.
//
// Sections: construction and state | buffers | textures | framebuffers.
#pragma once

#include <array>
#include <cstdint>

#include "drawing/DrawingGL.h"

class DrawingOpenGL : public DrawingGL {
 public:
  static constexpr int32_t MaxMultisampleCount = 8;

  DrawingOpenGL();

  void ResetState() override;

  void* MapVertexBuffer(uint32_t buffer) override;
  void UnmapVertexBuffer(uint32_t buffer) override;
  void* MapIndexBuffer(uint32_t buffer) override;
  void UnmapIndexBuffer(uint32_t buffer) override;

  uint32_t CreateTexture(int32_t width, int32_t height, int32_t format, bool multisample, bool repeat) override;
  void DestroyTexture(uint32_t texture) override;
  void UploadTextureData(uint32_t texture, int32_t width, int32_t height, int32_t format,
                         const void* pixels) override;
  void UpdateTextureRegion(uint32_t texture, const TextureRegion& region, int32_t format,
                           const void* pixels) override;
  void SetTexture(int32_t location, uint32_t texture, uint32_t unit, bool multisample) override;

  uint32_t CreateFramebuffer(uint32_t depthTexture, uint32_t colorTexture, bool twoTargets,
                             bool multisample) override;
  void BlitFramebuffer(uint32_t source, uint32_t destination, int32_t sourceWidth, int32_t sourceHeight,
                       int32_t destinationWidth, int32_t destinationHeight) override;
  void PresentFramebuffer(uint32_t source, int32_t sourceWidth, int32_t sourceHeight, int32_t windowWidth,
                          int32_t windowHeight) override;

  // Samples of multisample textures: 8, or fewer where the device allows fewer.
  int32_t MultisampleCount() const { return multisampleCount; }

 private:
  // What the context must have before the first draw: a vertex array, and
  // framebuffer 0 drawing to a buffer that exists.
  void PrepareContext();
  void BindTextureMultisample(uint32_t texture);
  void DefineImage(int32_t width, int32_t height, int32_t format, const void* pixels);
  uint32_t CreateMultisampleImage(int32_t width, int32_t height, int32_t format) override;
  bool RenderTargetImageFormat(int32_t format, ImageFormat& image) const override;
  GLint RenderTargetFilter(int32_t) const override { return GL_LINEAR; }

  std::array<uint32_t, TextureUnitCount> boundTexturesMultisample;
  int32_t multisampleCount = MaxMultisampleCount;
};
