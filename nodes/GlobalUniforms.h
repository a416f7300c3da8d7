// The values behind the eighteen global uniforms a stub may declare, one
// field per global in index order. Each scene owns one block; drawables pass
// modified copies down their trees; passes read it when applied.
#pragma once

#include <cstdint>

#include "nodes/Matrix4.h"
#include "base/Vectors.h"

struct Texture;

struct GlobalUniforms {
  float gTime = 0;                   // 0
  Matrix4 gView{};                   // 1
  Matrix4 gProjection{};             // 2
  Matrix4 gTransformation{};         // 3
  vec2 gNoiseMapSize{};              // 4
  vec2 gNoiseMapSizeRecip{};         // 5
  vec2 gRenderTargetSize{};          // 6, pixels
  vec2 gRenderTargetSizeRecip{};     // 7
  vec2 gViewportSize{};              // 8
  vec2 gPixelSize{};                 // 9
  vec4 gDiffuseColor{};              // 10
  vec4 gAmbientColor{};              // 11
  float gDepthBias = 0;              // 12
  Texture* gDepthBufferSource = nullptr;  // 13
  Texture* gGBufferSourceA = nullptr;     // 14
  Texture* gPPGauss = nullptr;            // 15
  vec2 gPPGaussPixelSize{};          // 16
  vec2 gPPGaussRelativeSize{};       // 17

  static constexpr int32_t Count = 18;  // the index of "not a global"

  // The field of a non-texture global as consecutive floats, or nullptr.
  const float* FloatField(int32_t index) const;
  // The field of a texture global, or nullptr.
  Texture* TextureField(int32_t index) const;
};
