/*
 * Lists the name and type of each engine-wide uniform and finds a row by name.
 */
#include "shaders/GlobalUniformTable.h"

#include "nodes/GlobalUniforms.h"

static_assert(GlobalUniformCount == GlobalUniforms::Count, "one GlobalUniforms field per global");

// Row order is part of the contract, because the index selects the GlobalUniforms field. The
// assertion above compares only the counts, so swapped rows would still compile.
const GlobalUniformInfo GlobalUniformTable[GlobalUniformCount] = {
    {"gTime", NodeType::Float},
    {"gView", NodeType::Matrix4},
    {"gProjection", NodeType::Matrix4},
    {"gTransformation", NodeType::Matrix4},
    {"gNoiseMapSize", NodeType::Vec2},
    {"gNoiseMapSizeRecip", NodeType::Vec2},
    {"gRenderTargetSize", NodeType::Vec2},
    {"gRenderTargetSizeRecip", NodeType::Vec2},
    {"gViewportSize", NodeType::Vec2},
    {"gPixelSize", NodeType::Vec2},
    {"gDiffuseColor", NodeType::Vec4},
    {"gAmbientColor", NodeType::Vec4},
    {"gDepthBias", NodeType::Float},
    {"gDepthBufferSource", NodeType::Texture},
    {"gGBufferSourceA", NodeType::Texture},
    {"gPPGauss", NodeType::Texture},
    {"gPPGaussPixelSize", NodeType::Vec2},
    {"gPPGaussRelativeSize", NodeType::Vec2},
};

// Case matters. The -1 for an unknown name differs from NotAGlobal, which is 18, so callers must
// test for it separately.
int32_t FindGlobalUniform(std::string_view name) {
  for (int32_t i = 0; i < GlobalUniformCount; ++i)
    if (name == GlobalUniformTable[i].name) return i;
  return -1;
}
