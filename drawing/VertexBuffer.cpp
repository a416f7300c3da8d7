/*
 * Keeps a mesh's vertex and index storage on the GPU, sized by the count setters, filled through
 * mapping and drawn with the layout given to SetVertexCount. Handle 0 means no buffer, and the
 * uploads, drawing and release all test for it.
 */
#include "drawing/VertexBuffer.h"

#include <cstring>

#include "drawing/DrawingAPI.h"

void VertexBuffer::SetVertexCount(const VertexFormat* newFormat, uint32_t count) {
  if (!newFormat) return;
  format = newFormat;
  vertexCount = count;
  uint32_t size = count * static_cast<uint32_t>(format->stride);
  // Equal byte sizes keep the buffer even if the layout changed: 16 vertices of stride 20 and 10
  // of stride 32 both need 320 bytes. A count of 0 on a new object also stops here, so no buffer
  // is made.
  if (size == byteSize) return;
  byteSize = size;
  if (vertexBuffer != 0) drawing.DestroyVertexBuffer(vertexBuffer);
  vertexBuffer = drawing.CreateVertexBuffer(byteSize);
}

void VertexBuffer::SetIndexCount(uint32_t count) {
  if (count == indexCount) return;
  indexCount = count;
  if (indexBuffer != 0) drawing.DestroyIndexBuffer(indexBuffer);
  // Indices are 32 bits, hence 4 bytes each. A count of 0 leaves no index buffer, which makes
  // Render draw the vertices in order.
  indexBuffer = count > 0 ? drawing.CreateIndexBuffer(count * 4) : 0;
}

// Nothing to copy while there is no GPU buffer (no vertices or no indices).
void VertexBuffer::UploadVertices(const float* data) {
  if (vertexBuffer == 0) return;
  void* target = drawing.MapVertexBuffer(vertexBuffer);
  if (target) std::memcpy(target, data, static_cast<size_t>(vertexCount) * format->stride);
  drawing.UnmapVertexBuffer(vertexBuffer);
}

void VertexBuffer::UploadIndices(const uint32_t* data) {
  if (indexBuffer == 0) return;
  void* target = drawing.MapIndexBuffer(indexBuffer);
  if (target) std::memcpy(target, data, static_cast<size_t>(indexCount) * 4);
  drawing.UnmapIndexBuffer(indexBuffer);
}

void VertexBuffer::Render(const std::vector<AttributeInfo>& attributes, uint32_t instances, int32_t primitive) {
  if (vertexBuffer == 0) return;  // never given vertices: nothing to draw
  drawing.SetVertexBuffer(vertexBuffer);
  for (const AttributeInfo& attribute : attributes) {
    if (attribute.semantic < 0 || attribute.semantic >= VertexSemanticCount) continue;
    // The shader decides which attributes are wanted and the layout where they lie, so the same
    // mesh can serve shaders with different inputs.
    const VertexFormatEntry* entry = format->bySemantic[attribute.semantic];
    if (!entry) continue;
    drawing.EnableVertexAttribute(attribute.location, SemanticValueType(attribute.semantic), entry->offset,
                                  format->stride);
  }
  if (indexBuffer != 0)
    drawing.RenderInstanced(indexBuffer, indexCount, primitive, instances);
  else
    drawing.RenderInstanced(0, vertexCount, primitive, instances);
}

void VertexBuffer::ReleaseGPU() {
  if (vertexBuffer != 0) drawing.DestroyVertexBuffer(vertexBuffer);
  if (indexBuffer != 0) drawing.DestroyIndexBuffer(indexBuffer);
  vertexBuffer = 0;
  indexBuffer = 0;
}
