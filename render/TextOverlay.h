// Text drawn over the finished picture: lines of the baked atlas's letters
// (GlyphAtlas.h), white with a dark outline, at any size and opacity. All
// the quads of a frame go into one preallocated array between Begin and Draw
// and reach the device as one vertex buffer, one texture and one draw call;
// the buffer is written only when the quads changed. Positions are pixels of
// the target framebuffer from its top left.
//
// Ownership: made after graphics start-up and destroyed before tear-down; it
// owns its program, its atlas texture (through the resource manager) and its
// vertex buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "drawing/ShaderProgram.h"

struct Texture;

class TextOverlay {
 public:
  static constexpr size_t MaxGlyphs = 2048;  // a frame's; later ones are left out

  // Logs and draws nothing when the program does not build.
  TextOverlay();
  ~TextOverlay();
  TextOverlay(const TextOverlay&) = delete;
  TextOverlay& operator=(const TextOverlay&) = delete;

  // Forgets the quads of the previous frame.
  void Begin();
  // Adds a line with the top of its letters at y and its left at x; returns
  // the x after it. opacity 0 adds nothing.
  float Add(const char* text, float x, float y, float pixelSize, float opacity);
  // Draws the quads added since Begin into framebuffer (width x height),
  // blended over what it holds, leaving the viewport at that size; false
  // when nothing was added (then no device call at all).
  bool Draw(uint32_t framebuffer, int width, int height);

  static float Width(const char* text, float pixelSize);
  // From one line's top to the next's.
  static float LineHeight(float pixelSize);
  size_t GlyphCount() const { return vertexCount / 6; }

 private:
  static constexpr size_t FloatsPerVertex = 5;  // x, y, opacity, u, v

  std::unique_ptr<ShaderProgram> program;
  int32_t screenSizeLocation = -1, atlasLocation = -1, positionLocation = -1, texCoordLocation = -1;
  Texture* atlas = nullptr;
  uint32_t vertexBuffer = 0;
  std::unique_ptr<float[]> vertices;  // this frame's
  std::unique_ptr<float[]> uploaded;  // what the buffer holds
  size_t vertexCount = 0, uploadedCount = 0;
};
