// The OpenGL form of an AttributeMapper: for each program attribute the format
// provides, where its array lives inside one vertex.
#pragma once

#include "drawing/GL.h"

#include <cstdint>
#include <vector>

#include "drawing/AttributeMapper.h"

class AttributeMapperOpenGL : public AttributeMapper {
 public:
  struct Binding {
    int32_t location;
    int32_t components;  // 1-4
    uint32_t type;       // always GL_FLOAT
    int32_t offset;      // bytes
  };

  explicit AttributeMapperOpenGL(int32_t stride) : stride(stride) {}

  int32_t stride;  // bytes per vertex
  std::vector<Binding> bindings;  // in the program's attribute order
};
