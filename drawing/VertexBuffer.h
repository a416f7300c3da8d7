// A GPU vertex buffer with an optional 32-bit index buffer and its layout,
// drawn instanced. Made and owned by the ResourceManager.
//
// Order of use: optionally SetIndexCount then UploadIndices; SetVertexCount
// then UploadVertices; Render any number of times.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing/ShaderProgram.h"
#include "drawing/VertexFormat.h"

class DrawingAPI;

class VertexBuffer {
 public:
  explicit VertexBuffer(DrawingAPI& drawing) : drawing(drawing) {}
  VertexBuffer(const VertexBuffer&) = delete;
  VertexBuffer& operator=(const VertexBuffer&) = delete;

  // Reallocates the GPU buffer only when the byte size changes; a null format
  // is ignored.
  void SetVertexCount(const VertexFormat* format, uint32_t count);
  void SetIndexCount(uint32_t count);
  // vertexCount x stride bytes.
  void UploadVertices(const float* data);
  // indexCount 32-bit indices.
  void UploadIndices(const uint32_t* data);
  // Points every attribute the format provides at this buffer and draws;
  // attributes the format lacks are left out. Draws nothing before
  // SetVertexCount has given the buffer storage.
  void Render(const std::vector<AttributeInfo>& attributes, uint32_t instances, int32_t primitive);
  // Destroys the GPU buffers (the object stays, empty of them).
  void ReleaseGPU();

  uint32_t GetVertexCount() const { return vertexCount; }
  uint32_t GetByteSize() const { return byteSize; }
  uint32_t GetVertexBufferHandle() const { return vertexBuffer; }
  uint32_t GetIndexCount() const { return indexCount; }
  uint32_t GetIndexBufferHandle() const { return indexBuffer; }
  const VertexFormat* GetFormat() const { return format; }

 private:
  DrawingAPI& drawing;
  uint32_t vertexCount = 0;
  uint32_t byteSize = 0;
  uint32_t vertexBuffer = 0;
  uint32_t indexCount = 0;
  uint32_t indexBuffer = 0;
  const VertexFormat* format = nullptr;  // owned by the resource manager
};
