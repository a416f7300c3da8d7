// Procedural textures in the document's upload layout: rows from t = 0 up,
// channels blue, green, red, alpha, little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

struct TextureImage {
  int width = 0;
  int height = 0;
  std::string type;  // "RGBA8", "RGBA16F", "RGBA32F"
  std::vector<uint8_t> bytes;
};

struct Colour {
  double r, g, b, a;
};

// The deterministic generator every random choice of the data comes from.
class Random {
 public:
  explicit Random(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Next();
  double Unit();  // [0, 1)

 private:
  uint64_t state;
};

uint16_t ToHalf(float value);

// A 256 x 1 colour ramp through the given stops (positions 0..1), half floats so the hot end may exceed 1.
TextureImage PaletteRamp(const std::vector<std::pair<double, Colour>>& stops);
// width x height of uniform random numbers in all four channels, 32-bit floats (per-instance data).
TextureImage RandomTable(int width, int height, uint64_t seed);
// Tileable value noise of a few octaves in red, a cell pattern in green, sparkle in blue; 8 bits.
TextureImage NoiseTexture(int size, uint64_t seed);

}  // namespace datagen
