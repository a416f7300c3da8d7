// What the OpenGL 4.5 backend (DrawingOpenGL) and the OpenGL ES 3.0 / WebGL 2
// backend (DrawingGLES) do alike: the cache of the device's bindings and
// fixed-function state, programs, buffers, draws and clears. A bind or state
// change reaches GL only when it differs from what the cache remembers.
// 0xFFFFFFFF marks a binding as unset (it never equals a real handle or unit),
// so the next bind of that kind always reaches GL; ResetState and the deletion
// of a bound object set entries unset.
//
// Only ES 3.0 names are used here, so this compiles for the browser too.
// Textures, framebuffers, mapping and blits differ between the two and are
// left to the backends; a render target's texture is made here, in the
// backend's format and filter.
//
// Sections: state | programs | buffers and attributes | draws | textures |
// framebuffers | viewport, render state and clear | timer queries.
#pragma once

#include <array>
#include <cstdint>

#include "drawing/DrawingAPI.h"
#include "drawing/GL.h"

// Compiles one stage and attaches it to program; on failure logs the
// compiler's info log and attaches nothing.
bool CompileAndAttachShader(uint32_t program, uint32_t stage, const char* source);

class DrawingGL : public DrawingAPI {
 public:
  static constexpr uint32_t Unset = 0xFFFFFFFF;
  static constexpr uint32_t TextureUnitCount = 48;

  void ResetState() override;

  std::unique_ptr<ShaderProgram> CreateShaderFromSource(const char* vertexSource,
                                                        const char* fragmentSource) override;
  void SetShaderProgram(uint32_t program) override;
  void SetUniform(int32_t location, int32_t valueType, const float* value) override;
  void DestroyShaderProgram(uint32_t program) override;

  uint32_t CreateVertexBuffer(uint32_t size) override;
  void DestroyVertexBuffer(uint32_t buffer) override;
  std::unique_ptr<AttributeMapper> CreateAttributeMapper(const std::vector<VertexFormatEntry>& entries,
                                                         const std::vector<AttributeInfo>& attributes,
                                                         int32_t stride) override;
  void SetVertexBuffer(uint32_t buffer) override;
  void WriteVertexBuffer(uint32_t buffer, uint32_t offset, uint32_t size, const void* data) override;
  void EnableVertexAttribute(int32_t location, int32_t valueType, int32_t offset, int32_t stride) override;
  uint32_t CreateIndexBuffer(uint32_t size) override;
  void DestroyIndexBuffer(uint32_t buffer) override;
  void SetIndexBuffer(uint32_t buffer) override;

  void RenderIndexedMesh(uint32_t indexBuffer, uint32_t indexCount, uint32_t vertexBuffer,
                         const AttributeMapper& mapper, int32_t primitive) override;
  void RenderMesh(uint32_t vertexBuffer, uint32_t vertexCount, const AttributeMapper& mapper,
                  int32_t primitive) override;
  void RenderInstanced(uint32_t indexBuffer, uint32_t count, int32_t primitive, uint32_t instances) override;

  // Multisampled: the backend's multisampled image. Otherwise a texture with
  // clamped edges and no mip levels, in the backend's format and filter.
  uint32_t CreateRenderTargetTexture(int32_t width, int32_t height, int32_t format, bool multisample) final;

  void DestroyFramebuffer(uint32_t framebuffer) override;
  void SetFramebuffer(uint32_t framebuffer) override;

  void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, float depthNear, float depthFar) override;
  void SetRenderState(const RenderState& state) override;
  void Clear(bool clearColorBuffer, bool clearDepthBuffer, uint32_t color) override;
  void ClearRectangle(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color) override;
  void ReadPixels(uint32_t framebuffer, int32_t width, int32_t height, uint8_t* rgba) override;
  void Finish() override;
  std::string DeviceName() const override;

  uint32_t CreateTimerQuery() override;
  void DestroyTimerQuery(uint32_t query) override;
  void BeginTimerQuery(uint32_t query) override;
  void EndTimerQuery() override;
  TimerResult ReadTimerQuery(uint32_t query, uint64_t& nanoseconds) override;
  bool TimingDisturbed() override;

 protected:
  DrawingGL() { boundTextures2D.fill(Unset); }

  void BindActiveTextureUnit(uint32_t unit);
  void BindTexture2D(uint32_t texture);
  // Sets every 2D binding of the texture unset; call after deleting it.
  void ForgetTexture2D(uint32_t texture);

  // What the backends define differently for a render target.
  struct ImageFormat {  // glTexImage2D's
    GLint internalFormat;
    GLenum pixelFormat;
    GLenum pixelType;
  };
  virtual uint32_t CreateMultisampleImage(int32_t width, int32_t height, int32_t format) = 0;
  // False when the device has no format to store it as (the texture is then
  // left undefined).
  virtual bool RenderTargetImageFormat(int32_t format, ImageFormat& image) const = 0;
  virtual GLint RenderTargetFilter(int32_t format) const = 0;

  // Which timer queries the device has: GL_TIME_ELAPSED in the core (OpenGL
  // 4.5) or through EXT_disjoint_timer_query(_webgl2), which can report a
  // disturbed clock; none leaves timing off.
  enum class TimerQueries { None, Core, Disjoint };
  TimerQueries timerQueries = TimerQueries::None;

  // The state cache. Read and draw framebuffers are one binding to
  // SetFramebuffer; a backend that binds them apart (for a blit) keeps both.
  uint32_t boundVertexBuffer = Unset;
  uint32_t boundIndexBuffer = Unset;
  uint32_t boundReadFramebuffer = Unset;
  uint32_t boundDrawFramebuffer = Unset;
  std::array<uint32_t, TextureUnitCount> boundTextures2D;
  uint32_t activeTextureUnit = Unset;

 private:
  void SetClearColor(uint32_t color);
  void SetDepthTest(bool enabled);
  void SetCullMode(int32_t mode);
  void SetBlendMode(int32_t mode);
  void ForgetBuffer(uint32_t buffer);

  bool depthTestEnabled = false;
  int32_t cullMode = 2;
  int32_t blendMode = 0;
  bool blendEnabled = false;
  uint32_t clearColor = 0;
};
