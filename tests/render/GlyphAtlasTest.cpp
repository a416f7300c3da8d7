// The baked glyph atlas of the on-screen text: a glyph with an outline for
// every printable character, a question mark for the others, and widths that
// follow the letters and the size.
#include <gtest/gtest.h>

#include "render/GlyphAtlas.h"
#include "render/TextOverlay.h"

namespace {

TEST(GlyphAtlas, EveryPrintableCharacterHasAGlyphAndOthersDrawAsAQuestionMark) {
  const GlyphAtlas& atlas = BakedGlyphAtlas();
  ASSERT_EQ(atlas.first, ' ');
  ASSERT_EQ(atlas.count, 95);
  for (char c = '!'; c <= '~'; ++c) {
    const AtlasGlyph& glyph = atlas.Glyph(c);
    EXPECT_LT(glyph.x0, glyph.x1) << c;
    EXPECT_LE(glyph.x1, atlas.width) << c;
    EXPECT_LE(glyph.y1, atlas.height) << c;
    EXPECT_GT(glyph.advance, 0) << c;
    // Some coverage inside, and the outline reaching beyond it.
    int covered = 0, outlined = 0;
    for (int y = glyph.y0; y < glyph.y1; ++y)
      for (int x = glyph.x0; x < glyph.x1; ++x) {
        covered += atlas.pixels[2 * (size_t(y) * atlas.width + x)] > 128;
        outlined += atlas.pixels[2 * (size_t(y) * atlas.width + x) + 1] > 128;
      }
    EXPECT_GT(covered, 0) << c;
    EXPECT_GT(outlined, covered) << c;
  }
  EXPECT_EQ(&atlas.Glyph('\t'), &atlas.Glyph('?'));
  EXPECT_EQ(&atlas.Glyph(char(0xc3)), &atlas.Glyph('?'));
  EXPECT_GT(TextOverlay::Width("WWW", 20), TextOverlay::Width("iii", 20));
  EXPECT_FLOAT_EQ(TextOverlay::Width("abc", 40), 2 * TextOverlay::Width("abc", 20));
}

}  // namespace
