#include "support/GLTestContext.h"

#include <cmath>
#include <cstdlib>
#include <ostream>

#include "support/OffscreenGLContext.h"

namespace {

// Made by the first suite and kept for the process: see TearDownTestSuite.
OffscreenGLContext* context = nullptr;
std::vector<std::string> errors;

bool recording = false;
std::vector<GLCall> calls;
PFNGLBINDBUFFERPROC realBindBuffer = nullptr;
PFNGLBINDFRAMEBUFFERPROC realBindFramebuffer = nullptr;
PFNGLACTIVETEXTUREPROC realActiveTexture = nullptr;

void Record(const char* function, uint32_t first, uint32_t second = 0) {
  if (recording) calls.push_back({function, first, second});
}

void GLAPIENTRY OnDebugMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message, const void*) {
  if (type == GL_DEBUG_TYPE_ERROR) errors.emplace_back(message);
}

void GLAPIENTRY CountingBindBuffer(GLenum target, GLuint buffer) {
  Record("glBindBuffer", target, buffer);
  realBindBuffer(target, buffer);
}

void GLAPIENTRY CountingBindFramebuffer(GLenum target, GLuint framebuffer) {
  Record("glBindFramebuffer", target, framebuffer);
  realBindFramebuffer(target, framebuffer);
}

void GLAPIENTRY CountingActiveTexture(GLenum unit) {
  Record("glActiveTexture", unit);
  realActiveTexture(unit);
}

uint32_t Channel(GLfloat value) { return static_cast<uint32_t>(std::lround(value * 255.0f)); }

}  // namespace

// GL 1.1 functions are direct exports of libGL; the test executable is linked
// with --wrap for each, so the engine's references land here.
extern "C" {
void __real_glEnable(GLenum cap);
void __real_glDisable(GLenum cap);
void __real_glCullFace(GLenum mode);
void __real_glBlendFunc(GLenum source, GLenum destination);
void __real_glClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void __real_glBindTexture(GLenum target, GLuint texture);

void __wrap_glEnable(GLenum cap) {
  Record("glEnable", cap);
  __real_glEnable(cap);
}
void __wrap_glDisable(GLenum cap) {
  Record("glDisable", cap);
  __real_glDisable(cap);
}
void __wrap_glCullFace(GLenum mode) {
  Record("glCullFace", mode);
  __real_glCullFace(mode);
}
void __wrap_glBlendFunc(GLenum source, GLenum destination) {
  Record("glBlendFunc", source, destination);
  __real_glBlendFunc(source, destination);
}
void __wrap_glClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  Record("glClearColor", Channel(red) << 16 | Channel(green) << 8 | Channel(blue), Channel(alpha));
  __real_glClearColor(red, green, blue, alpha);
}
void __wrap_glBindTexture(GLenum target, GLuint texture) {
  Record("glBindTexture", target, texture);
  __real_glBindTexture(target, texture);
}
}

void PrintTo(const GLCall& call, std::ostream* out) {
  *out << call.function << "(0x" << std::hex << call.first << ", 0x" << call.second << std::dec << ")";
}

void GLTestContext::SetUpTestSuite() {
  if (context) return;
  // Mesa hands out fresh names unless told to reuse deleted ones; reuse is
  // what exposes a cache entry left holding a deleted name.
  setenv("force_gl_names_reuse", "true", 0);
  context = new OffscreenGLContext(true);
  ASSERT_TRUE(context->Ready()) << context->Error();
  glEnable(GL_DEBUG_OUTPUT);
  glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  glDebugMessageCallback(OnDebugMessage, nullptr);
}

// The context is shared by every suite and ends with the process, as the
// player's does; unloading Mesa's driver early would hide where its own
// allocations come from.
void GLTestContext::TearDownTestSuite() {}

void GLTestContext::SetUp() {
  ASSERT_TRUE(context && context->Ready()) << "no GL context";
  errors.clear();
}

void GLTestContext::TearDown() {
  if (!context || !context->Ready()) return;
  glFinish();
  for (const std::string& error : errors) ADD_FAILURE() << "GL error: " << error;
  errors.clear();
}

std::vector<std::string>& GLTestContext::ReportedErrors() { return errors; }

GLCallRecorder::GLCallRecorder()
    : savedBindBuffer(__glewBindBuffer),
      savedBindFramebuffer(__glewBindFramebuffer),
      savedActiveTexture(__glewActiveTexture) {
  realBindBuffer = savedBindBuffer;
  realBindFramebuffer = savedBindFramebuffer;
  realActiveTexture = savedActiveTexture;
  __glewBindBuffer = CountingBindBuffer;
  __glewBindFramebuffer = CountingBindFramebuffer;
  __glewActiveTexture = CountingActiveTexture;
  calls.clear();
  recording = true;
}

GLCallRecorder::~GLCallRecorder() {
  recording = false;
  calls.clear();
  __glewBindBuffer = savedBindBuffer;
  __glewBindFramebuffer = savedBindFramebuffer;
  __glewActiveTexture = savedActiveTexture;
}

const std::vector<GLCall>& GLCallRecorder::Calls() const { return calls; }

size_t GLCallRecorder::Count(const std::string& function) const {
  size_t count = 0;
  for (const GLCall& call : calls) count += call.function == function;
  return count;
}

void GLCallRecorder::Clear() { calls.clear(); }
