// The letters of the on-screen text: printable ASCII of DejaVu Sans baked at
// build time (tools/glyphatlas) into one bitmap of two channels, the glyph's
// coverage and its outline. Compiled into the program; nothing is read at
// run time.
#pragma once

#include <cstdint>

// One glyph's rectangle in the atlas (pixels, outline included) and where it
// sits relative to the pen on the baseline, at the baked size.
struct AtlasGlyph {
  uint16_t x0, y0, x1, y1;
  float xOffset, yOffset;  // the rectangle's top left from the pen
  float advance;           // how far the pen moves after it
};

struct GlyphAtlas {
  int width, height;          // pixels
  float pixelSize;            // the size the glyphs were baked at
  float ascent, descent;      // above and below the baseline, at that size
  char first;                 // the character of glyphs[0]
  int count;
  const AtlasGlyph* glyphs;
  const uint8_t* pixels;      // width x height pairs: coverage, outline
  // The glyph drawn for c: '?' for a character the atlas lacks.
  const AtlasGlyph& Glyph(char c) const;
};

const GlyphAtlas& BakedGlyphAtlas();
