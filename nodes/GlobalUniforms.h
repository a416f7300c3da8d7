// The values behind the eighteen global uniforms a stub may declare with
// ":global", and the one table that describes them: each global's name, the
// only type it may have and its field here. A uniform's global index is its
// row in the table; NotAGlobal marks uniforms fed by a graph node instead.
// Each scene owns one block; drawables pass modified copies down their
// trees; passes read it when applied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/NodeType.h"
#include "base/Vectors.h"
#include "nodes/Matrix4.h"

struct Texture;

struct GlobalUniforms {
  float gTime = 0;
  Matrix4 gView{};
  Matrix4 gProjection{};
  Matrix4 gTransformation{};
  vec2 gNoiseMapSize{};
  vec2 gNoiseMapSizeRecip{};
  vec2 gRenderTargetSize{};  // pixels
  vec2 gRenderTargetSizeRecip{};
  vec2 gViewportSize{};
  vec2 gPixelSize{};
  vec4 gDiffuseColor{};
  vec4 gAmbientColor{};
  float gDepthBias = 0;
  Texture* gDepthBufferSource = nullptr;
  Texture* gGBufferSourceA = nullptr;
  Texture* gPPGauss = nullptr;
  vec2 gPPGaussPixelSize{};
  vec2 gPPGaussRelativeSize{};

  // The field of a non-texture global as consecutive floats, or nullptr.
  const float* FloatField(int32_t index) const;
  // The field of a texture global, or nullptr.
  Texture* TextureField(int32_t index) const;
};

struct GlobalUniformInfo {
  const char* name;
  NodeType type;  // Texture for both sampler2D and sampler2DMS
  size_t offset;  // of its field in GlobalUniforms
};

constexpr int32_t GlobalUniformCount = 18;
constexpr int32_t NotAGlobal = GlobalUniformCount;

extern const GlobalUniformInfo GlobalUniformTable[GlobalUniformCount];

// The row whose name is exactly name, or -1.
int32_t FindGlobalUniform(std::string_view name);
