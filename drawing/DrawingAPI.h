// The one interface through which the system touches the graphics device.
// Everything is named by plain 32-bit handles (the device's own object names):
// texture 0 is no texture, framebuffer 0 the window, index buffer 0 in
// RenderInstanced a non-indexed draw. Value codes are those of NodeType:
// 0 float, 1 vec2, 2 vec3, 3 vec4, 5 mat4, 7 texture.
//
// Usage: graphics start-up makes one implementation (DrawingOpenGL, or
// DrawingGLES for OpenGL ES 3.0 / WebGL 2) once the GL context is current and
// publishes it as gDrawing; everything above
// (resource manager, passes, render target, post-processing) calls through it.
// Every operation acts on the device at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/ShaderLanguage.h"
#include "drawing/AttributeMapper.h"
#include "drawing/RenderState.h"
#include "drawing/ShaderProgram.h"
#include "drawing/TextureFormat.h"
#include "drawing/VertexFormat.h"

class DrawingAPI {
 public:
  virtual ~DrawingAPI() = default;

  // Culling, blending and depth test off, clear colour black, depth writes on,
  // and every remembered binding forgotten.
  virtual void ResetState() = 0;

  // The device and its driver as they name themselves (renderer and version
  // strings), to tell one device from another.
  virtual std::string DeviceName() const { return {}; }

  // The language CreateShaderFromSource takes.
  virtual ShaderLanguage GetShaderLanguage() const { return ShaderLanguage::Glsl450; }

  // Compiles and links both stages; none (logged) on any failure.
  virtual std::unique_ptr<ShaderProgram> CreateShaderFromSource(const char* vertexSource,
                                                                const char* fragmentSource) = 0;
  virtual void SetShaderProgram(uint32_t program) = 0;
  // Codes 0-3 take 1-4 floats, 5 a 4x4 matrix as stored; other codes do nothing.
  virtual void SetUniform(int32_t location, int32_t valueType, const float* value) = 0;
  virtual void DestroyShaderProgram(uint32_t program) = 0;

  // New buffers become the current buffer of their kind.
  virtual uint32_t CreateVertexBuffer(uint32_t size) = 0;
  virtual void DestroyVertexBuffer(uint32_t buffer) = 0;
  virtual void* MapVertexBuffer(uint32_t buffer) = 0;
  // Ends the mapping of the current vertex buffer.
  virtual void UnmapVertexBuffer(uint32_t buffer) = 0;
  // Writes size bytes at offset of buffer, which becomes the current vertex
  // buffer: for data rewritten often, where mapping would move the whole
  // buffer (ES has no mapping of its own).
  virtual void WriteVertexBuffer(uint32_t buffer, uint32_t offset, uint32_t size, const void* data) = 0;
  virtual std::unique_ptr<AttributeMapper> CreateAttributeMapper(const std::vector<VertexFormatEntry>& entries,
                                                                 const std::vector<AttributeInfo>& attributes,
                                                                 int32_t stride) = 0;
  virtual void SetVertexBuffer(uint32_t buffer) = 0;
  // Code c (0-3) gives c + 1 floats at the byte offset of the current buffer.
  virtual void EnableVertexAttribute(int32_t location, int32_t valueType, int32_t offset, int32_t stride) = 0;
  virtual uint32_t CreateIndexBuffer(uint32_t size) = 0;
  virtual void DestroyIndexBuffer(uint32_t buffer) = 0;
  virtual void* MapIndexBuffer(uint32_t buffer) = 0;
  virtual void UnmapIndexBuffer(uint32_t buffer) = 0;
  virtual void SetIndexBuffer(uint32_t buffer) = 0;

  virtual void RenderIndexedMesh(uint32_t indexBuffer, uint32_t indexCount, uint32_t vertexBuffer,
                                 const AttributeMapper& mapper, int32_t primitive) = 0;
  virtual void RenderMesh(uint32_t vertexBuffer, uint32_t vertexCount, const AttributeMapper& mapper,
                          int32_t primitive) = 0;
  // Draws with the current vertex buffer and attribute arrays; indexBuffer 0
  // draws count vertices from vertex 0.
  virtual void RenderInstanced(uint32_t indexBuffer, uint32_t count, int32_t primitive, uint32_t instances) = 0;

  virtual uint32_t CreateTexture(int32_t width, int32_t height, int32_t format, bool multisample,
                                 bool repeat) = 0;
  // A texture that is only ever drawn into and sampled at level 0: one level,
  // linear filtering, clamped. Multisampled ones are as CreateTexture makes
  // them. Never give it data: it has no chain to regenerate.
  virtual uint32_t CreateRenderTargetTexture(int32_t width, int32_t height, int32_t format, bool multisample) = 0;
  virtual void DestroyTexture(uint32_t texture) = 0;
  virtual void UploadTextureData(uint32_t texture, int32_t width, int32_t height, int32_t format,
                                 const void* pixels) = 0;
  virtual void UpdateTextureRegion(uint32_t texture, const TextureRegion& region, int32_t format,
                                   const void* pixels) = 0;
  virtual void SetTexture(int32_t location, uint32_t texture, uint32_t unit, bool multisample) = 0;

  // The new framebuffer stays current.
  virtual uint32_t CreateFramebuffer(uint32_t depthTexture, uint32_t colorTexture, bool twoTargets,
                                     bool multisample) = 0;
  virtual void DestroyFramebuffer(uint32_t framebuffer) = 0;
  virtual void SetFramebuffer(uint32_t framebuffer) = 0;

  virtual void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, float depthNear,
                           float depthFar) = 0;
  virtual void SetRenderState(const RenderState& state) = 0;
  // color: 0x00RRGGBB, alpha always 1.
  virtual void Clear(bool clearColor, bool clearDepth, uint32_t color) = 0;
  // Clears only the colour inside the rectangle (pixels from the bottom left)
  // of the current framebuffer, for flat overlays.
  virtual void ClearRectangle(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color) = 0;
  // Reads the colour of framebuffer (0, 0, width, height) as RGBA8, bottom
  // row first; framebuffer 0 reads the window's back buffer.
  virtual void ReadPixels(uint32_t framebuffer, int32_t width, int32_t height, uint8_t* rgba) = 0;
  // Returns once the device has carried out every command given so far.
  virtual void Finish() = 0;
  // Copies the colour of source (0, 0, sourceWidth, sourceHeight) into
  // destination (0, 0, destinationWidth, destinationHeight) with linear
  // filtering, resolving multisampled sources (at the same size only on ES).
  // Afterwards the bound framebuffer is unspecified (the ES backend binds
  // source and destination): call SetFramebuffer before drawing.
  virtual void BlitFramebuffer(uint32_t source, uint32_t destination, int32_t sourceWidth, int32_t sourceHeight,
                               int32_t destinationWidth, int32_t destinationHeight) = 0;
  // Presentation: scales the colour of source (0, 0, sourceWidth,
  // sourceHeight) with linear filtering into the letterbox rectangle of the
  // window's framebuffer (0) of the given size, and clears the bars black.
  // Expects the scissor test off and every colour channel writable; the
  // bound framebuffer is then unspecified, as after BlitFramebuffer.
  virtual void PresentFramebuffer(uint32_t source, int32_t sourceWidth, int32_t sourceHeight, int32_t windowWidth,
                                  int32_t windowHeight) = 0;

  // GPU timing. A timer query measures the device time of the commands given
  // between BeginTimerQuery and EndTimerQuery (one query open at a time); its
  // result comes later, and asking for it never waits. A device without timer
  // queries keeps these defaults: CreateTimerQuery makes none (0).
  enum class TimerResult { Pending, Ready };
  virtual uint32_t CreateTimerQuery() { return 0; }
  virtual void DestroyTimerQuery(uint32_t) {}
  virtual void BeginTimerQuery(uint32_t) {}
  virtual void EndTimerQuery() {}
  // Ready with the nanoseconds, or Pending: ask again in a later frame.
  virtual TimerResult ReadTimerQuery(uint32_t, uint64_t&) { return TimerResult::Pending; }
  // True when the device's clock was disturbed (a power change, a context
  // switch) since the last call: results read since then are meaningless.
  virtual bool TimingDisturbed() { return false; }
};

// The drawing object; nullptr until graphics start-up.
extern DrawingAPI* gDrawing;
