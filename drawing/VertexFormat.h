// Vertex layouts. A VertexFormat is an interleaved layout built from a bit mask
// of VertexSemantic values (bit n set: semantic n present), entries in
// increasing semantic order with offsets accumulating from 0. The resource
// manager builds and owns them; they never change once built.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The meaning of a vertex attribute; each has a fixed shader name and value type.
enum VertexSemantic : int32_t {
  Position = 0,  // "aPosition", vec3
  TexCoord = 1,  // "aTexCoord", vec2
  Normal = 2,    // "aNormal", vec3
  Binormal = 3,  // "aBinormal", vec3
};

constexpr int32_t VertexSemanticCount = 4;
constexpr int32_t NoSemantic = -1;

// Value code (NodeType) of a semantic, and its shader attribute name.
int32_t SemanticValueType(int32_t semantic);
const char* SemanticAttributeName(int32_t semantic);
// The semantic whose attribute name equals name exactly, or NoSemantic.
int32_t SemanticFromAttributeName(const char* name);
// Bytes of one value of a value code (float 4 ... mat4 64), 0 for other codes.
int32_t ValueByteSize(int32_t valueType);

struct VertexFormatEntry {
  int32_t semantic;
  int32_t size;    // bytes
  int32_t offset;  // bytes from the start of a vertex
};

struct VertexFormat {
  explicit VertexFormat(int32_t semanticMask);
  // bySemantic points into entries, so a format stays where it was built.
  VertexFormat(const VertexFormat&) = delete;
  VertexFormat& operator=(const VertexFormat&) = delete;

  int32_t stride = 0;  // bytes per vertex
  int32_t mask = 0;
  std::vector<VertexFormatEntry> entries;
  std::array<const VertexFormatEntry*, VertexSemanticCount> bySemantic{};
};
