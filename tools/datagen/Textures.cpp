/*
 * Builds texture bytes in memory from formulas and a seeded generator. Each builder walks its
 * texels row by row, computes in doubles and appends four channels a texel, blue first, so the
 * order of the appends is the layout. The two random builders start their own Random from the seed
 * and take every value from it in sequence; moving one draw changes the result for the same seed.
 */
#include "Textures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace datagen {

namespace {

void PutHalf(std::vector<uint8_t>& out, double value) {
  uint16_t half = ToHalf(static_cast<float>(value));
  out.push_back(static_cast<uint8_t>(half & 0xFF));
  out.push_back(static_cast<uint8_t>(half >> 8));
}

void PutFloat(std::vector<uint8_t>& out, double value) {
  float f = static_cast<float>(value);
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

uint8_t ToByte(double value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0)); }

double Smooth(double t) { return t * t * (3 - 2 * t); }

}  // namespace

uint32_t Random::Next() {
  // PCG-style: 64-bit LCG, xorshift and rotate of the high bits.
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  uint32_t xorshifted = static_cast<uint32_t>(((state >> 18) ^ state) >> 27);
  uint32_t rotation = static_cast<uint32_t>(state >> 59);
  // When rotation is 0 the mask makes the left shift 0 instead of 32, which would be undefined for
  // a 32-bit value.
  return (xorshifted >> rotation) | (xorshifted << ((32 - rotation) & 31));
}

double Random::Unit() { return Next() / 4294967296.0; }

uint16_t ToHalf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  uint32_t sign = (bits >> 16) & 0x8000;
  int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF) - 127 + 15;
  uint32_t mantissa = bits & 0x7FFFFF;
  // Below the normal half range the implicit leading 1 must be written out and shifted into place.
  // For 2^-15 the exponent is 0 and the shift 14, so 0x800000 becomes 0x200, which is 512 steps of
  // 2^-24.
  if (exponent <= 0) {
    // 2^-25 has exponent -10 and still rounds up to the smallest half; lower exponents give a zero
    // that keeps its sign.
    if (exponent < -10) return static_cast<uint16_t>(sign);
    mantissa |= 0x800000;
    uint32_t shift = static_cast<uint32_t>(14 - exponent);
    uint32_t half = mantissa >> shift;
    if ((mantissa >> (shift - 1)) & 1) ++half;  // round half up
    return static_cast<uint16_t>(sign | half);
  }
  // Values that are too large become infinity, and so does NaN.
  if (exponent >= 31) return static_cast<uint16_t>(sign | 0x7C00);
  uint32_t half = sign | (static_cast<uint32_t>(exponent) << 10) | (mantissa >> 13);
  if (mantissa & 0x1000) ++half;  // round half up; a carry moves into the exponent correctly
  return static_cast<uint16_t>(half);
}

// Needs at least two stops in ascending order, because stops[i + 1] is read without a check. The
// clamp holds the end colours outside the stops. With stops at 0, 0.5 and 1, x = 128 gives t =
// 0.502, which moves i to 1.
TextureImage PaletteRamp(const std::vector<std::pair<double, Colour>>& stops) {
  TextureImage image{256, 1, "RGBA16F", {}};
  for (int x = 0; x < 256; ++x) {
    double t = x / 255.0;
    size_t i = 0;
    while (i + 2 < stops.size() && t > stops[i + 1].first) ++i;
    const auto& [t0, c0] = stops[i];
    const auto& [t1, c1] = stops[i + 1];
    double s = Smooth(std::clamp((t - t0) / (t1 - t0), 0.0, 1.0));
    Colour c{c0.r + (c1.r - c0.r) * s, c0.g + (c1.g - c0.g) * s, c0.b + (c1.b - c0.b) * s,
             c0.a + (c1.a - c0.a) * s};
    PutHalf(image.bytes, c.b);
    PutHalf(image.bytes, c.g);
    PutHalf(image.bytes, c.r);
    PutHalf(image.bytes, c.a);
  }
  return image;
}

TextureImage RandomTable(int width, int height, uint64_t seed) {
  TextureImage image{width, height, "RGBA32F", {}};
  Random random(seed);
  for (int i = 0; i < width * height; ++i) {
    // Drawn before anything is stored, so red gets the first number although blue is written
    // first.
    double r = random.Unit(), g = random.Unit(), b = random.Unit(), a = random.Unit();
    PutFloat(image.bytes, b);
    PutFloat(image.bytes, g);
    PutFloat(image.bytes, r);
    PutFloat(image.bytes, a);
  }
  return image;
}

TextureImage NoiseTexture(int size, uint64_t seed) {
  TextureImage image{size, size, "RGBA8", {}};
  Random random(seed);
  // Lattice values for three octaves (periods 8, 16, 32 cells across), wrapping.
  auto lattice = [&](int cells) {
    std::vector<double> values(cells * cells);
    for (double& v : values) v = random.Unit();
    return values;
  };
  const int periods[3] = {8, 16, 32};
  std::vector<double> octaves[3] = {lattice(8), lattice(16), lattice(32)};
  // Cell pattern: one jittered point per cell of an 8 x 8 grid, distance to the nearest.
  std::vector<double> jitter(8 * 8 * 2);
  for (double& v : jitter) v = random.Unit();
  std::vector<double> sparkle(size * size);
  for (double& v : sparkle) v = random.Unit();

  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double noise = 0, weight = 0.5, total = 0;
      for (int o = 0; o < 3; ++o) {
        int cells = periods[o];
        double fx = double(x) * cells / size, fy = double(y) * cells / size;
        int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
        double sx = Smooth(fx - ix), sy = Smooth(fy - iy);
        // The modulo joins the last column and row to the first, so the tile repeats without a
        // seam.
        auto at = [&](int i, int j) { return octaves[o][((j % cells) * cells) + (i % cells)]; };
        double top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * sx;
        double bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * sx;
        noise += weight * (top + (bottom - top) * sy);
        total += weight;
        weight *= 0.5;
      }
      noise /= total;
      double cx = double(x) * 8 / size, cy = double(y) * 8 / size, nearest = 2;
      for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
          int ci = static_cast<int>(cx) + i, cj = static_cast<int>(cy) + j;
          // The index wraps but ci and cj do not: cell -1 reads the jitter of cell 7 yet keeps its
          // point beyond the edge, so distances match across the border.
          int wi = (ci + 8) % 8, wj = (cj + 8) % 8;
          double px = ci + jitter[(wj * 8 + wi) * 2], py = cj + jitter[(wj * 8 + wi) * 2 + 1];
          nearest = std::min(nearest, std::hypot(px - cx, py - cy));
        }
      }
      // The high power leaves few bright texels: a draw of 0.9 gives 0.08, or byte 20.
      double spark = std::pow(sparkle[y * size + x], 24.0);
      image.bytes.push_back(ToByte(spark));
      image.bytes.push_back(ToByte(std::min(nearest, 1.0)));
      image.bytes.push_back(ToByte(noise));
      image.bytes.push_back(255);
    }
  }
  return image;
}

}  // namespace datagen
