/*
 * Describes interleaved vertices: each semantic has a shader attribute name and a value type, and
 * a bit mask of semantics is turned into offsets and a stride.
 */
#include "drawing/VertexFormat.h"

#include <cstring>

#include "base/NodeType.h"

namespace {

// Both tables are indexed by semantic number, so their entries must stay in the same order.
constexpr const char* AttributeNames[VertexSemanticCount] = {"aPosition", "aTexCoord", "aNormal", "aBinormal"};
constexpr NodeType SemanticTypes[VertexSemanticCount] = {NodeType::Vec3, NodeType::Vec2, NodeType::Vec3,
                                                         NodeType::Vec3};

}  // namespace

int32_t SemanticValueType(int32_t semantic) {
  if (semantic < 0 || semantic >= VertexSemanticCount) return -1;
  return static_cast<int32_t>(SemanticTypes[semantic]);
}

const char* SemanticAttributeName(int32_t semantic) {
  if (semantic < 0 || semantic >= VertexSemanticCount) return nullptr;
  return AttributeNames[semantic];
}

// The match is exact and case-sensitive, and name must not be null. An attribute with another name
// gets NoSemantic.
int32_t SemanticFromAttributeName(const char* name) {
  for (int32_t semantic = 0; semantic < VertexSemanticCount; ++semantic)
    if (std::strcmp(name, AttributeNames[semantic]) == 0) return semantic;
  return NoSemantic;
}

int32_t ValueByteSize(int32_t valueType) {
  switch (static_cast<NodeType>(valueType)) {
    case NodeType::Float: return 4;
    case NodeType::Vec2: return 8;
    case NodeType::Vec3: return 12;
    case NodeType::Vec4: return 16;
    case NodeType::UInt: return 4;
    case NodeType::Matrix4: return 64;
    default: return 0;
  }
}

VertexFormat::VertexFormat(int32_t semanticMask) : mask(semanticMask) {
  entries.reserve(VertexSemanticCount);
  for (int32_t semantic = 0; semantic < VertexSemanticCount; ++semantic) {
    if (!(semanticMask & (1 << semantic))) continue;
    int32_t size = ValueByteSize(SemanticValueType(semantic));
    // The running stride is the offset of the next entry. Mask 3 puts aPosition at 0 and aTexCoord
    // at 12, for a stride of 20.
    entries.push_back({semantic, size, stride});
    stride += size;
  }
  // Addresses are taken once entries has stopped growing.
  for (const VertexFormatEntry& entry : entries) bySemantic[entry.semantic] = &entry;
}
