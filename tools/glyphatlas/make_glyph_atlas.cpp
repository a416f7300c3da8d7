// Bakes the glyph atlas of the on-screen text at build time, so the player
// needs no font file at run time (and the web page gets the same letters).
// Printable ASCII of a TrueType font is rasterised with stb_truetype at one
// size into a two-channel bitmap: the glyph's coverage and its outline (the
// coverage grown by a few pixels), which keeps white text readable on any
// picture. Writes a C++ fragment that render/GlyphAtlas.cpp includes.
//
// usage: make_glyph_atlas FONT.ttf OUT.inc
#include <cstddef>
#include <cstring>

// The C library's qsort is not stable and differs between glibc and the web
// build's: an insertion sort packs the same atlas everywhere.
static void StableSort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*)) {
  unsigned char* items = static_cast<unsigned char*>(base);
  unsigned char held[64];
  if (size > sizeof held) return;
  for (size_t i = 1; i < count; ++i) {
    std::memcpy(held, items + i * size, size);
    size_t j = i;
    for (; j > 0 && compare(items + (j - 1) * size, held) > 0; --j)
      std::memcpy(items + j * size, items + (j - 1) * size, size);
    std::memcpy(items + j * size, held, size);
  }
}

#define STBRP_SORT StableSort
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const float PixelHeight = 40;  // the baked size; drawn smaller or larger, mipmapped
const int Outline = 3;         // pixels the outline reaches beyond the glyph
const int FirstCharacter = 32, CharacterCount = 95;
const int AtlasWidth = 512;

bool ReadFile(const char* path, std::vector<unsigned char>& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !bytes.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_glyph_atlas FONT.ttf OUT.inc\n");
    return 2;
  }
  std::vector<unsigned char> font;
  if (!ReadFile(argv[1], font)) {
    std::fprintf(stderr, "make_glyph_atlas: cannot read the font %s\n", argv[1]);
    return 1;
  }
  stbtt_fontinfo info;
  if (!stbtt_InitFont(&info, font.data(), stbtt_GetFontOffsetForIndex(font.data(), 0))) {
    std::fprintf(stderr, "make_glyph_atlas: %s is not a TrueType font\n", argv[1]);
    return 1;
  }
  // The smallest power-of-two height that holds every glyph with room for
  // its outline on each side.
  std::vector<stbtt_packedchar> glyphs(CharacterCount);
  std::vector<unsigned char> coverage;
  int height = 64;
  for (;; height *= 2) {
    if (height > 4096) {
      std::fprintf(stderr, "make_glyph_atlas: the glyphs do not fit a %dx4096 atlas\n", AtlasWidth);
      return 1;
    }
    coverage.assign(size_t(AtlasWidth) * height, 0);
    stbtt_pack_context pack;
    if (!stbtt_PackBegin(&pack, coverage.data(), AtlasWidth, height, 0, 2 * Outline + 2, nullptr)) return 1;
    const bool packed = stbtt_PackFontRange(&pack, font.data(), 0, PixelHeight, FirstCharacter, CharacterCount,
                                            glyphs.data()) != 0;
    stbtt_PackEnd(&pack);
    if (packed) break;
  }
  // The outline: the largest coverage within Outline pixels, softened at its rim.
  std::vector<unsigned char> outline(coverage.size(), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < AtlasWidth; ++x) {
      float best = 0;
      for (int dy = -Outline; dy <= Outline; ++dy)
        for (int dx = -Outline; dx <= Outline; ++dx) {
          const int sx = x + dx, sy = y + dy;
          if (sx < 0 || sy < 0 || sx >= AtlasWidth || sy >= height) continue;
          const float reach = std::clamp(float(Outline) + 0.5f - std::sqrt(float(dx * dx + dy * dy)), 0.0f, 1.0f);
          best = std::max(best, reach * coverage[size_t(sy) * AtlasWidth + sx]);
        }
      outline[size_t(y) * AtlasWidth + x] = static_cast<unsigned char>(std::lround(best));
    }

  int ascent = 0, descent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
  const float scale = stbtt_ScaleForPixelHeight(&info, PixelHeight);

  // Written beside its name and renamed, so that a failed run leaves no
  // fragment that looks complete.
  const std::string path = argv[2], partial = path + ".partial";
  FILE* out = std::fopen(partial.c_str(), "w");
  if (!out) {
    std::fprintf(stderr, "make_glyph_atlas: cannot write %s\n", partial.c_str());
    return 1;
  }
  std::fprintf(out, "// Baked by make_glyph_atlas from %s: do not edit.\n", argv[1]);
  std::fprintf(out, "constexpr int BakedWidth = %d, BakedHeight = %d;\n", AtlasWidth, height);
  std::fprintf(out, "constexpr float BakedPixelSize = %.1ff, BakedAscent = %.4ff, BakedDescent = %.4ff;\n",
               double(PixelHeight), double(ascent * scale), double(-descent * scale));
  std::fprintf(out, "constexpr char BakedFirst = %d;\n", FirstCharacter);
  // Each glyph's rectangle and offsets grow by the outline's reach.
  std::fprintf(out, "const AtlasGlyph BakedGlyphs[%d] = {\n", CharacterCount);
  for (const stbtt_packedchar& glyph : glyphs)
    std::fprintf(out, "    {%d, %d, %d, %d, %.4ff, %.4ff, %.4ff},\n", glyph.x0 - Outline, glyph.y0 - Outline,
                 glyph.x1 + Outline, glyph.y1 + Outline, double(glyph.xoff - Outline),
                 double(glyph.yoff - Outline), double(glyph.xadvance));
  std::fprintf(out, "};\n");
  std::fprintf(out, "const unsigned char BakedPixels[%zu] = {", coverage.size() * 2);
  for (size_t i = 0; i < coverage.size(); ++i)
    std::fprintf(out, "%s%d,%d,", i % 16 == 0 ? "\n" : "", coverage[i], outline[i]);
  std::fprintf(out, "\n};\n");
  const bool written = std::ferror(out) == 0;
  if (std::fclose(out) != 0 || !written || std::rename(partial.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "make_glyph_atlas: cannot write %s\n", path.c_str());
    std::remove(partial.c_str());
    return 1;
  }
  return 0;
}
