// An opaque, precomputed binding of one program's attributes to one vertex
// layout, made by DrawingAPI::CreateAttributeMapper and consumed by RenderMesh
// and RenderIndexedMesh. The caller owns it.
#pragma once

class AttributeMapper {
 public:
  virtual ~AttributeMapper() = default;
};
