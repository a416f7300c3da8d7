/*
 * Finds the table entry for a character and hands out one shared atlas built over the baked
 * arrays.
 */
#include "render/GlyphAtlas.h"

#include <iterator>

namespace {
#include "GlyphAtlasData.inc"
}  // namespace

const AtlasGlyph& GlyphAtlas::Glyph(char c) const {
  // Through unsigned char, byte 0xE9 counts as 233 even where char is signed.
  const int index = static_cast<unsigned char>(c) - static_cast<unsigned char>(first);
  if (index >= 0 && index < count) return glyphs[index];
  return glyphs['?' - first];
}

const GlyphAtlas& BakedGlyphAtlas() {
  static const GlyphAtlas atlas{BakedWidth,        BakedHeight, BakedPixelSize,         BakedAscent, BakedDescent,
                                BakedFirst,        int(std::size(BakedGlyphs)), BakedGlyphs, BakedPixels};
  return atlas;
}
