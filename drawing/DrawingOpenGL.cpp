/*
 * Turns buffer, texture and framebuffer requests into desktop OpenGL calls. Format numbers pass
 * through one table that gives the storage and upload types, and a number outside it leaves a
 * texture without storage. The constructor loads the GL entry points, settles the sample count and
 * prepares the context, so it has to run before anything else here. Multisample binds go through a
 * cache with one entry per texture unit, which must be kept in step whenever a bind bypasses it or
 * a texture is deleted. Blits and presentation name their framebuffers directly and leave the
 * current binding alone.
 */
#include "drawing/DrawingOpenGL.h"

#include <algorithm>

#include "base/Logger.h"
#include "drawing/Letterbox.h"

namespace {

struct TextureFormatGL {
  GLint internalFormat;
  GLenum pixelFormat;
  GLenum pixelType;
};

// Indexed by TextureFormat, so the rows must stay in the enum's order: Depth32F is 4 and lands on
// the fifth row. The colour rows upload as GL_BGRA because the pixel data comes blue first; GL
// reorders the channels on transfer.
constexpr TextureFormatGL TextureFormats[] = {
    {GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE},
    {GL_RGBA16, GL_BGRA, GL_UNSIGNED_SHORT},
    {GL_RGBA16F, GL_BGRA, GL_HALF_FLOAT},
    {GL_RGBA32F, GL_BGRA, GL_FLOAT},
    {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT},
};

// Returns null for a number outside the table. The upper bound is Depth32F, so a format added
// after it needs a new bound here as well as a row.
const TextureFormatGL* FindTextureFormat(int32_t format) {
  if (format < 0 || format > Depth32F) return nullptr;
  return &TextureFormats[format];
}

// The highest version GLEW reports, trying them in increasing order.
const char* HighestGLVersion() {
  const struct {
    GLboolean supported;
    const char* text;
  } versions[] = {
      {GLEW_VERSION_1_1, "1.1"}, {GLEW_VERSION_1_2, "1.2"}, {GLEW_VERSION_1_2_1, "1.2.1"},
      {GLEW_VERSION_1_3, "1.3"}, {GLEW_VERSION_1_4, "1.4"}, {GLEW_VERSION_1_5, "1.5"},
      {GLEW_VERSION_2_0, "2.0"}, {GLEW_VERSION_2_1, "2.1"}, {GLEW_VERSION_3_0, "3.0"},
      {GLEW_VERSION_3_1, "3.1"}, {GLEW_VERSION_3_2, "3.2"}, {GLEW_VERSION_3_3, "3.3"},
      {GLEW_VERSION_4_0, "4.0"}, {GLEW_VERSION_4_1, "4.1"}, {GLEW_VERSION_4_2, "4.2"},
      {GLEW_VERSION_4_3, "4.3"},
  };
  const char* found = nullptr;
  // There is no early exit: each supported version overwrites the one before, so a context
  // supporting 1.1 to 3.3 ends with "3.3". Null means that not even 1.1 was reported.
  for (const auto& version : versions)
    if (version.supported) found = version.text;
  return found;
}

}  // namespace

// ---- Construction and state ------------------------------------------------

DrawingOpenGL::DrawingOpenGL() {
  glewExperimental = GL_TRUE;  // core profiles need it to load everything
  GLenum result = glewInit();
  // GLEW reports a missing GLX display only after it has loaded every GL entry
  // point; that is the normal outcome on a context made through EGL.
  if (result != GLEW_OK && result != GLEW_ERROR_NO_GLX_DISPLAY) {
    Log(Error, L"[DrawingOpenGL::DrawingOpenGL():42]: ", "Cannot initialize OpenGL.");
  } else {
    if (const char* version = HighestGLVersion())
      Log(Info, L"[DrawingOpenGL::DrawingOpenGL():51]: ", "OpenGL version %s found.", version);
    else
      Log(Error, L"[DrawingOpenGL::DrawingOpenGL():50]: ", "OpenGL not found at all.");
    if (!GLEW_VERSION_2_0)
      Log(Error, L"[DrawingOpenGL::DrawingOpenGL():54]: ", "Sorry, OpenGL 2.0 needed at least.");

    // Many devices take fewer than 8 samples; asking for more leaves a
    // multisample texture without storage.
    GLint colorSamples = 0;
    GLint depthSamples = 0;
    glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &colorSamples);
    glGetIntegerv(GL_MAX_DEPTH_TEXTURE_SAMPLES, &depthSamples);
    // Colour and depth textures share one count because all attachments of a framebuffer must have
    // the same number of samples. Limits of 16 for colour and 4 for depth take the count from 8 to
    // 8, then to 4. A limit of 0 is ignored, since the query gave no answer.
    if (colorSamples > 0) multisampleCount = std::min(multisampleCount, colorSamples);
    if (depthSamples > 0) multisampleCount = std::min(multisampleCount, depthSamples);
    // The ARB extension uses the same unsuffixed names as OpenGL 3.3, so either one allows the
    // core calls.
    if (GLEW_VERSION_3_3 || GLEW_ARB_timer_query) timerQueries = TimerQueries::Core;
    PrepareContext();
  }
  glEnable(GL_MULTISAMPLE);
  // boundTexturesMultisample has no initial value, so this call is also what first fills it.
  ResetState();
}

void DrawingOpenGL::PrepareContext() {
  // A core profile draws nothing without a vertex array bound. Attributes are
  // set per draw, so one serves every mesh; it lives as long as the context.
  GLint vertexArray = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
  if (vertexArray == 0) {
    GLuint name = 0;
    glGenVertexArrays(1, &name);
    glBindVertexArray(name);
  }
  // SDL's off-screen surface is single-buffered, yet its draw buffer starts
  // as GL_BACK, which Mesa does not back: clears and draws of framebuffer 0
  // would be lost. (A surfaceless context has no framebuffer 0 to draw to.)
  GLint framebuffer = 0;
  // Starts at 1 so that a query that writes nothing counts as double-buffered and leaves the draw
  // buffer alone.
  GLint doubleBuffered = 1;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  glGetIntegerv(GL_DOUBLEBUFFER, &doubleBuffered);
  if (framebuffer == 0 && !doubleBuffered &&
      glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    glDrawBuffer(GL_FRONT);
}

// Unset marks a binding as unknown, so the next multisample bind on each unit reaches GL instead
// of being skipped.
void DrawingOpenGL::ResetState() {
  DrawingGL::ResetState();
  boundTexturesMultisample.fill(Unset);
}

// ---- Buffers -------------------------------------------------------------------

void* DrawingOpenGL::MapVertexBuffer(uint32_t buffer) {
  // Mapping acts on whatever is bound to GL_ARRAY_BUFFER, so the buffer is bound first. It must
  // stay bound until UnmapVertexBuffer, which ignores its argument and unmaps the bound buffer.
  // The old contents are not readable through this pointer.
  SetVertexBuffer(buffer);
  return glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
}

void DrawingOpenGL::UnmapVertexBuffer(uint32_t) { glUnmapBuffer(GL_ARRAY_BUFFER); }

// The index buffer binding belongs to the bound vertex array, so this relies on the one
// PrepareContext ensures. As with vertices, no other index buffer may be bound before the unmap.
void* DrawingOpenGL::MapIndexBuffer(uint32_t buffer) {
  SetIndexBuffer(buffer);
  return glMapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_WRITE_ONLY);
}

void DrawingOpenGL::UnmapIndexBuffer(uint32_t) { glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER); }

// ---- Textures ----------------------------------------------------------------

void DrawingOpenGL::BindTextureMultisample(uint32_t texture) {
  // The unit is the index into the cache, so one has to be active before the lookup.
  if (activeTextureUnit == Unset) BindActiveTextureUnit(0);
  if (boundTexturesMultisample[activeTextureUnit] == texture) return;
  glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, texture);
  boundTexturesMultisample[activeTextureUnit] = texture;
}

// Defines level 0 of the bound 2D texture and rebuilds the smaller levels from it. Null pixels
// reserve storage only. The full chain is needed because CreateTexture sets a mipmapped minifying
// filter, and a texture lacking levels would be incomplete for sampling.
void DrawingOpenGL::DefineImage(int32_t width, int32_t height, int32_t format, const void* pixels) {
  const TextureFormatGL* gl = FindTextureFormat(format);
  if (!gl) return;
  glTexImage2D(GL_TEXTURE_2D, 0, gl->internalFormat, width, height, 0, gl->pixelFormat, gl->pixelType, pixels);
  glGenerateMipmap(GL_TEXTURE_2D);
}

// Multisample textures have a single level and accept no filter or wrap settings, so only storage
// is defined. An unknown format still returns a name.
uint32_t DrawingOpenGL::CreateMultisampleImage(int32_t width, int32_t height, int32_t format) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  BindActiveTextureUnit(0);
  glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, texture);
  if (const TextureFormatGL* gl = FindTextureFormat(format))
    glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, multisampleCount, gl->internalFormat, width, height,
                            GL_FALSE);
  glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
  // The binds above bypass the cache, so the entry for unit 0 is set by hand to match the final
  // unbind. Left stale, it could make BindTextureMultisample skip a bind that is needed.
  boundTexturesMultisample[0] = 0;
  return texture;
}

uint32_t DrawingOpenGL::CreateTexture(int32_t width, int32_t height, int32_t format, bool multisample,
                                      bool repeat) {
  if (multisample) return CreateMultisampleImage(width, height, format);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  BindActiveTextureUnit(0);
  BindTexture2D(texture);
  GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  DefineImage(width, height, format, nullptr);
  return texture;
}

bool DrawingOpenGL::RenderTargetImageFormat(int32_t format, ImageFormat& image) const {
  const TextureFormatGL* gl = FindTextureFormat(format);
  if (!gl) return false;
  image = {gl->internalFormat, gl->pixelFormat, gl->pixelType};
  return true;
}

// GL may give a deleted name to a later texture. A cache entry still holding that name would make
// the new texture look already bound, so the entries are dropped here.
void DrawingOpenGL::DestroyTexture(uint32_t texture) {
  glDeleteTextures(1, &texture);
  ForgetTexture2D(texture);
  for (uint32_t& bound : boundTexturesMultisample)
    if (bound == texture) bound = Unset;
}

void DrawingOpenGL::UploadTextureData(uint32_t texture, int32_t width, int32_t height, int32_t format,
                                      const void* pixels) {
  BindTexture2D(texture);
  // The whole image is redefined, so the size and format may differ from those at creation.
  DefineImage(width, height, format, pixels);
}

void DrawingOpenGL::UpdateTextureRegion(uint32_t texture, const TextureRegion& region, int32_t format,
                                        const void* pixels) {
  const TextureFormatGL* gl = FindTextureFormat(format);
  BindTexture2D(texture);
  if (!gl) return;
  glTexSubImage2D(GL_TEXTURE_2D, 0, region.x, region.y, region.width, region.height, gl->pixelFormat,
                  gl->pixelType, pixels);
  // Only level 0 was changed, so the smaller levels would keep showing the old pixels without
  // this.
  glGenerateMipmap(GL_TEXTURE_2D);
}

void DrawingOpenGL::SetTexture(int32_t location, uint32_t texture, uint32_t unit, bool multisample) {
  BindActiveTextureUnit(unit);
  if (multisample)
    BindTextureMultisample(texture);
  else
    BindTexture2D(texture);
  // The sampler receives the unit number, not the texture name. glUniform1i writes to the program
  // in use, so that program must be selected before this call.
  glUniform1i(location, static_cast<GLint>(unit));
}

// ---- Framebuffers ------------------------------------------------------------

uint32_t DrawingOpenGL::CreateFramebuffer(uint32_t depthTexture, uint32_t colorTexture, bool twoTargets,
                                          bool multisample) {
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  // Attachments go to the bound framebuffer, so the new one is bound first; it is still bound on
  // return.
  SetFramebuffer(framebuffer);
  GLenum target = multisample ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
  if (depthTexture != 0) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, target, depthTexture, 0);
  if (colorTexture != 0) {
    if (twoTargets) {
      const GLenum buffers[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
      glDrawBuffers(2, buffers);
    } else {
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, colorTexture, 0);
      const GLenum buffers[] = {GL_COLOR_ATTACHMENT0};
      glDrawBuffers(1, buffers);
    }
  }
  glNamedFramebufferReadBuffer(framebuffer, GL_COLOR_ATTACHMENT0);
  glNamedFramebufferDrawBuffer(framebuffer, GL_COLOR_ATTACHMENT0);
  return framebuffer;
}

void DrawingOpenGL::BlitFramebuffer(uint32_t source, uint32_t destination, int32_t sourceWidth,
                                    int32_t sourceHeight, int32_t destinationWidth, int32_t destinationHeight) {
  // Copies colour only, which is what permits GL_LINEAR: GL rejects that filter for depth or
  // stencil blits.
  glBlitNamedFramebuffer(source, destination, 0, 0, sourceWidth, sourceHeight, 0, 0, destinationWidth,
                         destinationHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glGetError();  // read and discard, as the blit chain has always done
}

void DrawingOpenGL::PresentFramebuffer(uint32_t source, int32_t sourceWidth, int32_t sourceHeight,
                                       int32_t windowWidth, int32_t windowHeight) {
  const LetterboxRect rect = ComputeLetterbox(sourceWidth, sourceHeight, windowWidth, windowHeight);
  // Bars exist only when the picture does not cover the window. The clear then covers the window
  // before the blit, so old pixels cannot remain in the bars.
  if (rect.width != windowWidth || rect.height != windowHeight) {
    static const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glClearNamedFramebufferfv(0, GL_COLOR, 0, black);
  }
  // The blit takes corners rather than sizes. A 1280x720 picture in a 1280x800 window gives y 40
  // and height 720, so rows 40 to 760 are written.
  glBlitNamedFramebuffer(source, 0, 0, 0, sourceWidth, sourceHeight, rect.x, rect.y, rect.x + rect.width,
                         rect.y + rect.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
}
