// DrawingAPI on OpenGL 4.5 through GLEW, with a cache of the device's bindings
// and fixed-function state: a bind or state change reaches GL only when it
// differs from what the cache remembers. 0xFFFFFFFF marks a binding as unset
// (it never equals a real handle or unit), so the next bind of that kind always
// reaches GL; ResetState and the deletion of a bound object set entries unset.
//
// Construct it once the GL context is current (it initialises GLEW). Deleting
// it releases no GL objects.
//
// Sections: construction and state | programs | buffers and attributes |
// draws | textures | framebuffers | viewport, render state and clear.
#pragma once

#include <GL/glew.h>

#include <array>
#include <cstdint>

#include "drawing/DrawingAPI.h"

// Compiles one stage and attaches it to program; on failure logs the
// compiler's info log and attaches nothing.
bool CompileAndAttachShader(uint32_t program, uint32_t stage, const char* source);

class DrawingOpenGL : public DrawingAPI {
 public:
  static constexpr uint32_t Unset = 0xFFFFFFFF;
  static constexpr uint32_t TextureUnitCount = 48;
  static constexpr int32_t MaxMultisampleCount = 8;

  DrawingOpenGL();

  void ResetState() override;

  std::unique_ptr<ShaderProgram> CreateShaderFromSource(const char* vertexSource,
                                                        const char* fragmentSource) override;
  void SetShaderProgram(uint32_t program) override;
  void SetUniform(int32_t location, int32_t valueType, const float* value) override;
  void DestroyShaderProgram(uint32_t program) override;

  uint32_t CreateVertexBuffer(uint32_t size) override;
  void DestroyVertexBuffer(uint32_t buffer) override;
  void* MapVertexBuffer(uint32_t buffer) override;
  void UnmapVertexBuffer(uint32_t buffer) override;
  std::unique_ptr<AttributeMapper> CreateAttributeMapper(const std::vector<VertexFormatEntry>& entries,
                                                         const std::vector<AttributeInfo>& attributes,
                                                         int32_t stride) override;
  void SetVertexBuffer(uint32_t buffer) override;
  void EnableVertexAttribute(int32_t location, int32_t valueType, int32_t offset, int32_t stride) override;
  uint32_t CreateIndexBuffer(uint32_t size) override;
  void DestroyIndexBuffer(uint32_t buffer) override;
  void* MapIndexBuffer(uint32_t buffer) override;
  void UnmapIndexBuffer(uint32_t buffer) override;
  void SetIndexBuffer(uint32_t buffer) override;

  void RenderIndexedMesh(uint32_t indexBuffer, uint32_t indexCount, uint32_t vertexBuffer,
                         const AttributeMapper& mapper, int32_t primitive) override;
  void RenderMesh(uint32_t vertexBuffer, uint32_t vertexCount, const AttributeMapper& mapper,
                  int32_t primitive) override;
  void RenderInstanced(uint32_t indexBuffer, uint32_t count, int32_t primitive, uint32_t instances) override;

  uint32_t CreateTexture(int32_t width, int32_t height, int32_t format, bool multisample, bool repeat) override;
  uint32_t CreateRenderTargetTexture(int32_t width, int32_t height, int32_t format, bool multisample) override;
  void DestroyTexture(uint32_t texture) override;
  void UploadTextureData(uint32_t texture, int32_t width, int32_t height, int32_t format,
                         const void* pixels) override;
  void UpdateTextureRegion(uint32_t texture, const TextureRegion& region, int32_t format,
                           const void* pixels) override;
  void SetTexture(int32_t location, uint32_t texture, uint32_t unit, bool multisample) override;

  uint32_t CreateFramebuffer(uint32_t depthTexture, uint32_t colorTexture, bool twoTargets,
                             bool multisample) override;
  void DestroyFramebuffer(uint32_t framebuffer) override;
  void SetFramebuffer(uint32_t framebuffer) override;

  void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, float depthNear, float depthFar) override;
  void SetRenderState(const RenderState& state) override;
  void Clear(bool clearColorBuffer, bool clearDepthBuffer, uint32_t color) override;
  void ClearRectangle(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color) override;
  void ReadPixels(uint32_t framebuffer, int32_t width, int32_t height, uint8_t* rgba) override;
  void Finish() override;
  void BlitFramebuffer(uint32_t source, uint32_t destination, int32_t sourceWidth, int32_t sourceHeight,
                       int32_t destinationWidth, int32_t destinationHeight) override;

  // Samples of multisample textures: 8, or fewer where the device allows fewer.
  int32_t MultisampleCount() const { return multisampleCount; }

 private:
  void BindActiveTextureUnit(uint32_t unit);
  void BindTexture2D(uint32_t texture);
  void BindTextureMultisample(uint32_t texture);
  void SetClearColor(uint32_t color);
  void SetDepthTest(bool enabled);
  void SetCullMode(int32_t mode);
  void SetBlendMode(int32_t mode);
  void DefineImage(int32_t width, int32_t height, int32_t format, const void* pixels);
  uint32_t CreateMultisampleTexture(int32_t width, int32_t height, int32_t format);
  void ForgetBuffer(uint32_t buffer);

  // The state cache.
  uint32_t boundVertexBuffer = Unset;
  uint32_t boundIndexBuffer = Unset;
  uint32_t boundFramebuffer = Unset;
  std::array<uint32_t, TextureUnitCount> boundTextures2D;
  std::array<uint32_t, TextureUnitCount> boundTexturesMultisample;
  uint32_t activeTextureUnit = Unset;
  bool depthTestEnabled = false;
  int32_t cullMode = 2;
  int32_t blendMode = 0;
  bool blendEnabled = false;
  uint32_t clearColor = 0;

  int32_t multisampleCount = MaxMultisampleCount;
};
