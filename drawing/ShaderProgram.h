// What CreateShaderFromSource reports about a linked program: its handle and
// the active uniforms, vertex attributes and samplers in the device's
// enumeration order. The caller owns it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct UniformInfo {
  int32_t type;  // value code 0, 1, 2, 3, 5, or -1 for any other uniform type
  int32_t location;
  std::string name;
};

struct AttributeInfo {
  int32_t type;      // value code 0-3, or -1
  int32_t location;  // never negative
  int32_t semantic;  // VertexSemantic, or -1 for none
  std::string name;
};

struct SamplerInfo {
  int32_t location;
  std::string name;
};

struct ShaderProgram {
  uint32_t program = 0;
  std::vector<UniformInfo> uniforms;
  std::vector<AttributeInfo> attributes;
  std::vector<SamplerInfo> samplers;
};
