// The fixed-function state of a draw, applied by SetRenderState.
#pragma once

#include <cstdint>

// Cull modes 0 and 1 both cull front faces; 2 turns culling off. Blend mode 0
// is off, 1 additive, 2 alpha blending. Other values leave the device as it was.
struct RenderState {
  bool depthTest = false;
  int32_t cullMode = 2;
  int32_t blendMode = 0;
};

enum PrimitiveType : int32_t {
  TriangleList = 0,
  LineList = 1,
  LineStrip = 2,
  // any other value draws points
};
