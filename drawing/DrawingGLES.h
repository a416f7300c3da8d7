// DrawingAPI on OpenGL ES 3.0, the subset WebGL 2 offers: the shared state
// cache and calls of DrawingGL, with what ES 3.0 lacks done the portable way.
//
// - No direct-state access: objects are bound, then changed.
// - No multisampled textures: a multisampled image is a renderbuffer. Its
//   handle is the renderbuffer's name with RenderbufferFlag set, so it never
//   equals a texture's; framebuffers attach it, blits resolve it into a
//   single-sampled texture, and it cannot be sampled (SetTexture binds no
//   texture for it). The blend pass samples the resolved copy instead.
// - No BGRA uploads: colour rows are swizzled to RGBA on the way in, and
//   16-bit unsigned data (no such format in ES 3.0) becomes half floats.
// - Float formats get a mipmap chain only where the device can filter and
//   render them (glGenerateMipmap needs both); else level 0 alone, filtered
//   linearly where it can be, nearest otherwise.
// - Half-float colour targets need EXT_color_buffer_float (or _half_float);
//   without it render targets fall back to RGBA8 (logged once).
// - No buffer mapping in WebGL 2: Map hands out a staging copy of the whole
//   buffer, which the caller fills completely; Unmap uploads it.
//
// The shaders it takes are GLSL ES 3.00 (ShaderLanguage()).
//
// Construct it once an ES 3.0 (or WebGL 2) context is current; natively it
// initialises GLEW for the entry points. Deleting it releases no GL objects.
//
// Sections: construction | buffers | textures | framebuffers.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "drawing/DrawingGL.h"

class DrawingGLES : public DrawingGL {
 public:
  static constexpr uint32_t RenderbufferFlag = 0x80000000;
  static constexpr int32_t MaxMultisampleCount = 8;

  DrawingGLES();

  ShaderLanguage GetShaderLanguage() const override { return ShaderLanguage::GlslEs300; }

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

  // Samples of multisampled images: 8, or fewer where the device allows fewer.
  int32_t MultisampleCount() const { return multisampleCount; }

  // How a texture format is stored and sampled on this device.
  struct FormatSupport {
    bool filterable;  // linear filtering
    bool mipmapped;   // a chain made by glGenerateMipmap
    bool renderable;  // drawn into (and so multisampled)
  };
  const FormatSupport& Support(int32_t format) const;

 private:
  void* MapBound(uint32_t target);
  void UnmapBound(uint32_t target);
  uint32_t CreateMultisampleImage(int32_t width, int32_t height, int32_t format) override;
  // A format the device cannot draw into is stored as RGBA8; one it cannot
  // filter is sampled nearest.
  bool RenderTargetImageFormat(int32_t format, ImageFormat& image) const override;
  GLint RenderTargetFilter(int32_t format) const override;
  // Defines level 0 of the bound texture (swizzled) and sets its filtering.
  void DefineImage(int32_t width, int32_t height, int32_t format, const void* pixels);
  const void* ToDeviceLayout(int32_t format, const void* pixels, size_t pixelCount);
  int32_t RenderTargetFormat(int32_t format) const;

  std::array<FormatSupport, 5> support{};
  int32_t multisampleCount = MaxMultisampleCount;
  std::vector<uint8_t> staging;  // reused: grows to the largest upload
};
