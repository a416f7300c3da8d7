// A texture made by the resource manager. Not tracked by it: whoever asked for
// a texture owns it and hands it back through ResourceManager::DestroyTexture.
#pragma once

#include <cstdint>
#include <memory>

#include "drawing/TextureFormat.h"

// Bytes per pixel of upload data for a TextureFormat, 0 for an unknown one.
constexpr int32_t BytesPerPixel(int32_t textureFormat) {
  switch (textureFormat) {
    case RGBA8: return 4;
    case RGBA16: return 8;
    case RGBA16F: return 8;
    case RGBA32F: return 16;
    case Depth32F: return 4;
    default: return 0;
  }
}

struct Texture {
  int32_t format = RGBA8;
  int32_t width = 0;   // pixels
  int32_t height = 0;  // pixels
  std::unique_ptr<uint8_t[]> pixels;  // what the texture was made from, or none
  int32_t dataSize = 0;               // bytes of pixels, 0 without them
  uint32_t handle = 0;
  bool multisample = false;
};
