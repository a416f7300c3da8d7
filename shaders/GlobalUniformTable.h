// The engine-wide uniforms a stub may declare with ":global", each with the
// only type it may have. A uniform's global index is its row here and the
// field of GlobalUniforms a pass reads for it; NotAGlobal marks uniforms fed
// by a graph node instead.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/NodeType.h"

struct GlobalUniformInfo {
  const char* name;
  NodeType type;  // Texture for both sampler2D and sampler2DMS
};

constexpr int32_t GlobalUniformCount = 18;
constexpr int32_t NotAGlobal = GlobalUniformCount;

extern const GlobalUniformInfo GlobalUniformTable[GlobalUniformCount];

// The row whose name is exactly name, or -1.
int32_t FindGlobalUniform(std::string_view name);
