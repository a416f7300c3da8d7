/*
 * Sets up an ES 3.0 or WebGL 2 device and moves buffers, images and framebuffers through it. The
 * constructor fills the per-format support table that texture definition and render-target choice
 * read later, so it must be complete before either runs. Buffer maps and colour uploads share one
 * staging vector, so a pointer into it lasts only until the next map or upload. The private
 * helpers act on whatever is currently bound; the public methods bind first and keep the inherited
 * cache in step. Destroying, uploading, sampling and attaching an image test RenderbufferFlag in
 * its handle before choosing the GL call.
 */
#include "drawing/DrawingGLES.h"

#include <algorithm>
#include <cstring>

#include "base/Logger.h"
#include "drawing/Letterbox.h"
#include "drawing/Texture.h"

namespace {

// How each TextureFormat is defined on the device. RGBA16 has no ES 3.0
// counterpart and is stored as half floats.
struct TextureFormatES {
  GLenum internalFormat;
  GLenum pixelFormat;
  GLenum pixelType;
  // Size of one pixel as pixelFormat and pixelType describe it, after conversion; ToDeviceLayout
  // sizes the staging copy with it.
  int32_t deviceBytesPerPixel;
};

// Indexed directly by the TextureFormat value, so the rows must keep the enum's order and Depth32F
// must stay last: FindTextureFormat uses it as the upper bound.
constexpr TextureFormatES TextureFormats[] = {
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4},
    {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8},
    {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8},
    {GL_RGBA32F, GL_RGBA, GL_FLOAT, 16},
    {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4},
};

// Returns null for a value outside the table; callers test for that before they use the entry.
const TextureFormatES* FindTextureFormat(int32_t format) {
  if (format < 0 || format > Depth32F) return nullptr;
  return &TextureFormats[format];
}

// An unsigned 16-bit normalised value as a half float; exact to the half's
// 11 bits.
uint16_t UnormToHalf(uint16_t value) {
  // Zero has no leading one bit, so the denormal branch below, which adds one, would get it wrong.
  if (value == 0) return 0;
  float f = value / 65535.0f;
  uint32_t bits = 0;
  std::memcpy(&bits, &f, 4);
  // Rebiases the exponent from the float's 127 to the half's 15. For 65535 the float is 1.0, the
  // exponent becomes 15 and the result is 0x3C00.
  int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF) - 127 + 15;
  uint32_t mantissa = bits & 0x7FFFFF;
  // Only the smallest inputs come here. For 1 the float is just above 2^-16, the exponent is -1,
  // and the mantissa with its implicit bit restored shifts right by 15 to 256, which as a denormal
  // half is 256 * 2^-24 = 2^-16.
  if (exponent <= 0) {  // below the normal range: a denormal half
    mantissa |= 0x800000;
    return static_cast<uint16_t>(mantissa >> (14 - exponent));
  }
  uint32_t half = (static_cast<uint32_t>(exponent) << 10) | (mantissa >> 13);
  // Bit 12 is the highest of the 13 bits dropped. For 65534 the truncated half is 0x3BFF and the
  // bit is set, so the increment gives 0x3C00, which is 1.0.
  if (mantissa & 0x1000) ++half;  // round half up; carries into the exponent correctly
  return static_cast<uint16_t>(half);
}

// The wanted name is given without its GL_ prefix, since that prefix is stripped from the device's
// names before comparing.
bool HasExtension(const char* wanted) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
    if (!name) continue;
    if (std::strncmp(name, "GL_", 3) == 0) name += 3;  // browsers list WebGL names without it
    if (std::strcmp(name, wanted) == 0) return true;
  }
  return false;
}

constexpr size_t KeptStagingBytes = 4 << 20;

}  // namespace

// ---- Construction ------------------------------------------------------------

DrawingGLES::DrawingGLES() {
#ifndef __EMSCRIPTEN__
  // Has to be set before glewInit, which reads it when deciding which entry points to load.
  glewExperimental = GL_TRUE;
  GLenum result = glewInit();
  // On an EGL context GLEW reports the missing GLX display after loading every
  // entry point.
  if (result != GLEW_OK && result != GLEW_ERROR_NO_GLX_DISPLAY)
    Log(Error, LOG_LOCATION("DrawingGLES::DrawingGLES"), "Cannot initialize OpenGL ES.");
#endif
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  Log(Info, LOG_LOCATION("DrawingGLES::DrawingGLES"), "%s found.", version ? version : "No OpenGL ES version");

  const bool floatRenderable = HasExtension("EXT_color_buffer_float");
  // EXT_color_buffer_float covers half-float targets as well, so either extension is enough for
  // them.
  const bool halfRenderable = floatRenderable || HasExtension("EXT_color_buffer_half_float");
  const bool floatFilterable = HasExtension("OES_texture_float_linear");
  if (HasExtension("EXT_disjoint_timer_query_webgl2") || HasExtension("EXT_disjoint_timer_query"))
    timerQueries = TimerQueries::Disjoint;
  // The order is filterable, mipmapped, renderable. ES 3.0 filters half floats without an
  // extension, but 32-bit floats only with OES_texture_float_linear, so RGBA32F may be renderable
  // and still be sampled nearest.
  support[RGBA8] = {true, true, true};
  support[RGBA16F] = {true, halfRenderable, halfRenderable};
  support[RGBA16] = support[RGBA16F];
  support[RGBA32F] = {floatFilterable, floatFilterable && floatRenderable, floatRenderable};
  support[Depth32F] = {false, false, true};
  if (!halfRenderable)
    Log(Warning, LOG_LOCATION("DrawingGLES::DrawingGLES"),
        "Half-float colour targets are not renderable here; drawing into 8-bit targets instead.");

  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  if (maxSamples > 0) multisampleCount = std::min(multisampleCount, static_cast<int32_t>(maxSamples));
  // Needs the support table filled above, because RenderTargetFormat consults it to pick between
  // half-float and 8-bit colour. Colour and depth images of one framebuffer must have the same
  // sample count, so the smaller limit is used for both.
  for (int32_t format : {RenderTargetFormat(RGBA16F), static_cast<int32_t>(Depth32F)}) {
    GLint samples = 0;
    // GL lists the supported counts in descending order, so asking for one value yields the
    // largest. If it leaves 0, the limit is kept as it was.
    glGetInternalformativ(GL_RENDERBUFFER, FindTextureFormat(format)->internalFormat, GL_SAMPLES, 1, &samples);
    if (samples > 0) multisampleCount = std::min(multisampleCount, static_cast<int32_t>(samples));
  }
  ResetState();
}

const DrawingGLES::FormatSupport& DrawingGLES::Support(int32_t format) const {
  // A value out of range gets the nearest end of the table instead of reading past it.
  return support[std::clamp(format, 0, static_cast<int32_t>(Depth32F))];
}

// Depth is passed through untouched, since a colour format could not stand in for it. Values
// outside the table are not corrected here; FindTextureFormat rejects them afterwards.
int32_t DrawingGLES::RenderTargetFormat(int32_t format) const {
  if (format != Depth32F && !Support(format).renderable) return RGBA8;
  return format;
}

// ---- Buffers -------------------------------------------------------------------

void* DrawingGLES::MapBound(uint32_t target) {
  GLint size = 0;
  glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
  staging.resize(static_cast<size_t>(std::max(size, 0)));
  return staging.data();
}

// Writes to the buffer bound now, not to one named by the caller: the Unmap methods ignore their
// argument. The binding made by Map must therefore still be in place, and no other map or texture
// upload may come between.
void DrawingGLES::UnmapBound(uint32_t target) {
  glBufferSubData(target, 0, static_cast<GLsizeiptr>(staging.size()), staging.data());
  if (staging.capacity() > KeptStagingBytes) staging = {};
}

void* DrawingGLES::MapVertexBuffer(uint32_t buffer) {
  SetVertexBuffer(buffer);
  return MapBound(GL_ARRAY_BUFFER);
}

void DrawingGLES::UnmapVertexBuffer(uint32_t) { UnmapBound(GL_ARRAY_BUFFER); }

void* DrawingGLES::MapIndexBuffer(uint32_t buffer) {
  SetIndexBuffer(buffer);
  return MapBound(GL_ELEMENT_ARRAY_BUFFER);
}

void DrawingGLES::UnmapIndexBuffer(uint32_t) { UnmapBound(GL_ELEMENT_ARRAY_BUFFER); }

// ---- Textures ----------------------------------------------------------------

// Upload data is B, G, R, A; ES 3.0 and WebGL 2 take R, G, B, A only.
const void* DrawingGLES::ToDeviceLayout(int32_t format, const void* pixels, size_t pixelCount) {
  // Null means storage without contents and must reach GL as null; depth has one channel, so there
  // is nothing to reorder. In both cases the caller's own pointer is returned.
  if (!pixels || format == Depth32F) return pixels;
  const TextureFormatES* es = FindTextureFormat(format);
  staging.resize(pixelCount * static_cast<size_t>(es->deviceBytesPerPixel));
  const auto* in = static_cast<const uint8_t*>(pixels);
  uint8_t* out = staging.data();
  // Bytes per channel. Four channels of this size equal deviceBytesPerPixel in each colour format,
  // so input and output advance at the same pace.
  const size_t channel = format == RGBA32F ? 4 : format == RGBA8 ? 1 : 2;
  for (size_t pixel = 0; pixel < pixelCount; ++pixel, in += channel * 4, out += channel * 4) {
    // Output channel c is read from input channel swizzle[c]: the bytes 10, 20, 30, 255 (B, G, R,
    // A) become 30, 20, 10, 255.
    static constexpr int swizzle[4] = {2, 1, 0, 3};
    for (int c = 0; c < 4; ++c) std::memcpy(out + c * channel, in + swizzle[c] * channel, channel);
  }
  // A half is as wide as the 16-bit value it replaces, so the conversion can run in place on the
  // swizzled copy.
  if (format == RGBA16) {
    auto* values = reinterpret_cast<uint16_t*>(staging.data());
    for (size_t i = 0; i < pixelCount * 4; ++i) values[i] = UnormToHalf(values[i]);
  }
  return staging.data();
}

// Redefines the image completely, so a texture may change size or format between uploads.
// Filtering belongs to the texture object, hence the texture must be bound before the call.
void DrawingGLES::DefineImage(int32_t width, int32_t height, int32_t format, const void* pixels) {
  const TextureFormatES* es = FindTextureFormat(format);
  if (!es) return;
  const FormatSupport& how = Support(format);
  const GLint filter = how.filterable ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, how.mipmapped ? GL_LINEAR_MIPMAP_LINEAR : filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  // Without a chain, sampling is limited to level 0; 1000 is GL's default and leaves the whole
  // chain usable.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, how.mipmapped ? 1000 : 0);
  const void* data = ToDeviceLayout(format, pixels, size_t(std::max(width, 0)) * size_t(std::max(height, 0)));
  glTexImage2D(GL_TEXTURE_2D, 0, es->internalFormat, width, height, 0, es->pixelFormat, es->pixelType, data);
  // Must follow glTexImage2D, because the smaller levels are computed from level 0.
  if (how.mipmapped) glGenerateMipmap(GL_TEXTURE_2D);
  if (staging.capacity() > KeptStagingBytes) staging = {};
}

uint32_t DrawingGLES::CreateMultisampleImage(int32_t width, int32_t height, int32_t format) {
  GLuint renderbuffer = 0;
  glGenRenderbuffers(1, &renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  // For an unknown format the renderbuffer gets no storage, yet its handle is still returned.
  if (const TextureFormatES* es = FindTextureFormat(RenderTargetFormat(format)))
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, multisampleCount, es->internalFormat, width, height);
  return renderbuffer | RenderbufferFlag;
}

uint32_t DrawingGLES::CreateTexture(int32_t width, int32_t height, int32_t format, bool multisample, bool repeat) {
  if (multisample) return CreateMultisampleImage(width, height, format);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  BindActiveTextureUnit(0);
  BindTexture2D(texture);
  GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  DefineImage(width, height, format, nullptr);
  return texture;
}

// Reports the substituted format, so a half-float target on a device that cannot render one is
// described as RGBA8.
bool DrawingGLES::RenderTargetImageFormat(int32_t format, ImageFormat& image) const {
  const TextureFormatES* es = FindTextureFormat(RenderTargetFormat(format));
  if (!es) return false;
  image = {static_cast<GLint>(es->internalFormat), es->pixelFormat, es->pixelType};
  return true;
}

GLint DrawingGLES::RenderTargetFilter(int32_t format) const {
  return Support(RenderTargetFormat(format)).filterable ? GL_LINEAR : GL_NEAREST;
}

void DrawingGLES::DestroyTexture(uint32_t texture) {
  if (texture & RenderbufferFlag) {
    GLuint renderbuffer = texture & ~RenderbufferFlag;
    glDeleteRenderbuffers(1, &renderbuffer);
    return;
  }
  glDeleteTextures(1, &texture);
  // GL may hand the deleted name out again; a cache entry still holding it would make the next
  // bind of the new texture look redundant. Renderbuffers are not in that cache, so the branch
  // above needs no such step.
  ForgetTexture2D(texture);
}

void DrawingGLES::UploadTextureData(uint32_t texture, int32_t width, int32_t height, int32_t format,
                                    const void* pixels) {
  if (texture & RenderbufferFlag) return;
  BindTexture2D(texture);
  DefineImage(width, height, format, pixels);
}

void DrawingGLES::UpdateTextureRegion(uint32_t texture, const TextureRegion& region, int32_t format,
                                      const void* pixels) {
  const TextureFormatES* es = FindTextureFormat(format);
  if (texture & RenderbufferFlag) return;
  BindTexture2D(texture);
  if (!es) return;
  const void* data =
      ToDeviceLayout(format, pixels, size_t(std::max(region.width, 0)) * size_t(std::max(region.height, 0)));
  glTexSubImage2D(GL_TEXTURE_2D, 0, region.x, region.y, region.width, region.height, es->pixelFormat,
                  es->pixelType, data);
  // The update touches level 0 only, so the chain is rebuilt to keep the smaller levels matching
  // it.
  if (Support(format).mipmapped) glGenerateMipmap(GL_TEXTURE_2D);
}

// A multisampled image cannot be sampled here: the unit gets no texture.
void DrawingGLES::SetTexture(int32_t location, uint32_t texture, uint32_t unit, bool multisample) {
  // The unit has to be active first, since a 2D bind applies to the active unit. The uniform goes
  // to the program in use, so the shader must be set before its textures.
  BindActiveTextureUnit(unit);
  BindTexture2D(multisample || (texture & RenderbufferFlag) ? 0 : texture);
  glUniform1i(location, static_cast<GLint>(unit));
}

// ---- Framebuffers ------------------------------------------------------------

namespace {

// Attaches to the framebuffer bound for drawing, which is what GL_FRAMEBUFFER means here, so
// CreateFramebuffer binds the new one first.
void Attach(GLenum attachment, uint32_t image) {
  if (image & DrawingGLES::RenderbufferFlag)
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, image & ~DrawingGLES::RenderbufferFlag);
  else
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, image, 0);
}

}  // namespace

// Whether an image is multisampled is in its handle; the flag is not needed.
uint32_t DrawingGLES::CreateFramebuffer(uint32_t depthTexture, uint32_t colorTexture, bool twoTargets, bool) {
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  SetFramebuffer(framebuffer);
  if (depthTexture != 0) Attach(GL_DEPTH_ATTACHMENT, depthTexture);
  // Two targets attach no colour image, as on the desktop.
  if (colorTexture != 0 && !twoTargets) Attach(GL_COLOR_ATTACHMENT0, colorTexture);
  // Draw and read buffer choices are stored in the framebuffer object, so setting them once while
  // it is bound is enough. The new framebuffer stays bound on return.
  const GLenum buffers[] = {GL_COLOR_ATTACHMENT0};
  glDrawBuffers(1, buffers);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  return framebuffer;
}

// A multisampled source is resolved, which ES allows only at the same size;
// post-processing's first blit is one.
void DrawingGLES::BlitFramebuffer(uint32_t source, uint32_t destination, int32_t sourceWidth,
                                  int32_t sourceHeight, int32_t destinationWidth, int32_t destinationHeight) {
  // Read and draw bindings are compared and recorded separately, so the cache stays correct when
  // they differ after the blit.
  if (boundReadFramebuffer != source) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    boundReadFramebuffer = source;
  }
  if (boundDrawFramebuffer != destination) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, destination);
    boundDrawFramebuffer = destination;
  }
  glBlitFramebuffer(0, 0, sourceWidth, sourceHeight, 0, 0, destinationWidth, destinationHeight,
                    GL_COLOR_BUFFER_BIT, GL_LINEAR);
}

void DrawingGLES::PresentFramebuffer(uint32_t source, int32_t sourceWidth, int32_t sourceHeight,
                                     int32_t windowWidth, int32_t windowHeight) {
  const LetterboxRect rect = ComputeLetterbox(sourceWidth, sourceHeight, windowWidth, windowHeight);
  if (boundReadFramebuffer != source) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    boundReadFramebuffer = source;
  }
  if (boundDrawFramebuffer != 0) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    boundDrawFramebuffer = 0;
  }
  // When the image does not fill the window, the whole window is cleared before the blit, so the
  // uncovered borders don't keep old pixels; a full-size rectangle overwrites everything and needs
  // no clear.
  if (rect.width != windowWidth || rect.height != windowHeight) {
    static const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glClearBufferfv(GL_COLOR, 0, black);
  }
  glBlitFramebuffer(0, 0, sourceWidth, sourceHeight, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height,
                    GL_COLOR_BUFFER_BIT, GL_LINEAR);
}
