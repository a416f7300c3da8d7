// Texture storage formats. Upload data is B, G, R, A per pixel for the colour
// formats (one float for depth); rows go to the device unchanged.
#pragma once

#include <cstdint>

enum TextureFormat : int32_t {
  RGBA8 = 0,     // 4 bytes per pixel
  RGBA16 = 1,    // four unsigned 16-bit values
  RGBA16F = 2,   // four half floats
  RGBA32F = 3,   // four floats
  Depth32F = 4,  // one float
};

// A rectangle of a texture's level 0, in pixels.
struct TextureRegion {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};
