/*
 * Builds lines of text as textured quads on the CPU and draws them with one small shader program.
 * A frame calls Begin, then Add for each line, then Draw; Add appends six vertices per visible
 * letter to an array that Draw sends to the device. A second array mirrors what the device buffer
 * holds, so that unchanged text is not uploaded again. Layout is computed in atlas pixels and
 * scaled by the requested size over the atlas's own.
 */
#include "render/TextOverlay.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/Logger.h"
#include "drawing/DrawingAPI.h"
#include "drawing/ResourceManager.h"
#include "render/GlyphAtlas.h"

namespace {

// Pixels to clip space (y down), the atlas's two channels to white letters
// on a dark rim: the rim's share of what is covered is black.
const char* const VertexBody = R"(
in vec3 aPosition;  // pixels from the top left, opacity
in vec2 aTexCoord;
uniform vec2 uScreenSize;
out vec2 vTexCoord;
out float vOpacity;
void main() {
  vTexCoord = aTexCoord;
  vOpacity = aPosition.z;
  gl_Position = vec4(aPosition.x / uScreenSize.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreenSize.y * 2.0, 0.0, 1.0);
}
)";

// Taking the larger of the two channels keeps glyph / rim at 1 or less, and the test on rim avoids
// dividing by zero outside the letters. With glyph 0.5 and outline 1.0 the colour is mid grey at
// full opacity.
const char* const FragmentBody = R"(
in vec2 vTexCoord;
in float vOpacity;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
  vec4 texel = texture(uAtlas, vTexCoord);
  float glyph = texel.r, rim = max(texel.a, glyph);
  fragColor = vec4(vec3(rim > 0.0 ? glyph / rim : 0.0), rim * vOpacity);
}
)";

// The version directive has to come first in GLSL, so this line is put in front of both bodies.
const char* VersionLine(ShaderLanguage language) {
  return language == ShaderLanguage::GlslEs300 ? "#version 300 es\nprecision mediump float;\n" : "#version 450\n";
}

}  // namespace

// Both arrays get their full size here, 2048 * 6 * 5 = 61440 floats, so Add never reallocates.
TextOverlay::TextOverlay()
    : vertices(new float[MaxGlyphs * 6 * FloatsPerVertex]), uploaded(new float[MaxGlyphs * 6 * FloatsPerVertex]) {
  const std::string version = VersionLine(gDrawing->GetShaderLanguage());
  program = gDrawing->CreateShaderFromSource((version + VertexBody).c_str(), (version + FragmentBody).c_str());
  if (!program) {
    Log(Error, LOG_LOCATION("TextOverlay::TextOverlay"),
        "The on-screen text's program did not build; no text is shown");
    // Leaves the atlas null and the vertex buffer 0; Draw tests program before it uses either.
    return;
  }
  // Locations are looked up by name, and one that is not found stays -1.
  for (const UniformInfo& uniform : program->uniforms)
    if (uniform.name == "uScreenSize") screenSizeLocation = uniform.location;
  for (const SamplerInfo& sampler : program->samplers)
    if (sampler.name == "uAtlas") atlasLocation = sampler.location;
  for (const AttributeInfo& attribute : program->attributes) {
    if (attribute.name == "aPosition") positionLocation = attribute.location;
    if (attribute.name == "aTexCoord") texCoordLocation = attribute.location;
  }
  // Coverage in red, outline in alpha (upload order B, G, R, A).
  const GlyphAtlas& font = BakedGlyphAtlas();
  std::vector<uint8_t> pixels(size_t(font.width) * font.height * 4, 0);
  // The atlas stores two bytes per texel and the texture four. Texel 3 reads bytes 6 and 7 and
  // writes bytes 14 and 15; blue and green stay 0.
  for (size_t i = 0; i < size_t(font.width) * font.height; ++i) {
    pixels[4 * i + 2] = font.pixels[2 * i];
    pixels[4 * i + 3] = font.pixels[2 * i + 1];
  }
  atlas = gResourceManager->CreateRenderTexture(font.width, font.height, RGBA8, pixels.data(), false, false);
  vertexBuffer = gDrawing->CreateVertexBuffer(uint32_t(MaxGlyphs * 6 * FloatsPerVertex * sizeof(float)));
}

TextOverlay::~TextOverlay() {
  if (vertexBuffer) gDrawing->DestroyVertexBuffer(vertexBuffer);
  gResourceManager->DestroyTexture(atlas);
  // Frees the device's program; the unique_ptr then frees the ShaderProgram that describes it.
  if (program) gDrawing->DestroyShaderProgram(program->program);
}

// The uploaded copy and its count are kept, as Draw compares the new quads with them.
void TextOverlay::Begin() { vertexCount = 0; }

// Sums the same advances by which Add moves x, so a caller can centre or right-align a line before
// adding it. Advances totalling 100 atlas pixels give 50 when pixelSize is half the atlas's.
float TextOverlay::Width(const char* text, float pixelSize) {
  const GlyphAtlas& font = BakedGlyphAtlas();
  float width = 0;
  for (const char* c = text; *c; ++c) width += font.Glyph(*c).advance;
  return width * pixelSize / font.pixelSize;
}

float TextOverlay::LineHeight(float pixelSize) {
  const GlyphAtlas& font = BakedGlyphAtlas();
  // The factor 1.15 leaves a gap of 15% of the letter height between lines.
  return (font.ascent + font.descent) * 1.15f * pixelSize / font.pixelSize;
}

float TextOverlay::Add(const char* text, float x, float y, float pixelSize, float opacity) {
  const GlyphAtlas& font = BakedGlyphAtlas();
  const float scale = pixelSize / font.pixelSize;
  // Glyph offsets are relative to the baseline, so the top passed in is moved down by the scaled
  // ascent.
  const float baseline = y + font.ascent * scale;
  const float u = 1.0f / float(font.width), v = 1.0f / float(font.height);
  for (const char* c = text; *c; ++c) {
    const AtlasGlyph& glyph = font.Glyph(*c);
    // A letter is stored only if all six of its vertices fit, so the array never ends in a partial
    // quad. Skipped letters still advance x below, which keeps the returned position independent
    // of opacity and of the limit.
    if (opacity > 0 && *c != ' ' && vertexCount + 6 <= MaxGlyphs * 6) {
      const float left = x + glyph.xOffset * scale, top = baseline + glyph.yOffset * scale;
      const float right = left + float(glyph.x1 - glyph.x0) * scale, bottom = top + float(glyph.y1 - glyph.y0) * scale;
      const float corners[4][4] = {{left, top, glyph.x0 * u, glyph.y0 * v},
                                   {right, top, glyph.x1 * u, glyph.y0 * v},
                                   {right, bottom, glyph.x1 * u, glyph.y1 * v},
                                   {left, bottom, glyph.x0 * u, glyph.y1 * v}};
      // Two triangles share the diagonal from top left to bottom right.
      for (int corner : {0, 1, 2, 0, 2, 3}) {
        float* vertex = &vertices[vertexCount++ * FloatsPerVertex];
        vertex[0] = corners[corner][0];
        vertex[1] = corners[corner][1];
        vertex[2] = opacity;
        vertex[3] = corners[corner][2];
        vertex[4] = corners[corner][3];
      }
    }
    x += glyph.advance * scale;
  }
  return x;
}

bool TextOverlay::Draw(uint32_t framebuffer, int width, int height) {
  if (!program || vertexCount == 0 || positionLocation < 0 || texCoordLocation < 0) return false;
  const size_t bytes = vertexCount * FloatsPerVertex * sizeof(float);
  // The count is compared first, and on the first draw it always differs from 0, so memcmp never
  // reads the uploaded array before it has been filled.
  if (vertexCount != uploadedCount || std::memcmp(vertices.get(), uploaded.get(), bytes) != 0) {
    // Only the quads in use: the whole buffer is far larger than a line.
    gDrawing->WriteVertexBuffer(vertexBuffer, 0, uint32_t(bytes), vertices.get());
    std::memcpy(uploaded.get(), vertices.get(), bytes);
    uploadedCount = vertexCount;
  }
  gDrawing->SetFramebuffer(framebuffer);
  gDrawing->SetViewport(0, 0, width, height, 0, 1);
  gDrawing->SetRenderState({false, 2, 2});  // no depth, no culling, alpha blending
  gDrawing->SetShaderProgram(program->program);
  const float screenSize[2] = {float(width), float(height)};
  gDrawing->SetUniform(screenSizeLocation, 1, screenSize);
  gDrawing->SetTexture(atlasLocation, atlas->handle, 0, false);
  gDrawing->SetVertexBuffer(vertexBuffer);
  // A vertex takes 20 bytes: x, y and opacity in the first 12, the texture coordinates in the last
  // 8.
  const int32_t stride = int32_t(FloatsPerVertex * sizeof(float));
  gDrawing->EnableVertexAttribute(positionLocation, 2, 0, stride);
  gDrawing->EnableVertexAttribute(texCoordLocation, 1, 3 * sizeof(float), stride);
  gDrawing->RenderInstanced(0, uint32_t(vertexCount), TriangleList, 1);
  return true;
}
