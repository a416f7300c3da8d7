/*
 * Lends one shared ES context to each test and then hands back the context that was current
 * before. SetUpTestSuite creates it once, SetUp remembers the current context and switches, and
 * TearDown turns the collected errors into test failures before switching back. The saved handles
 * and the error list are file-wide, so these tests cannot overlap.
 */
#include "support/GLESTestContext.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/OffscreenGLContext.h"

namespace {

OffscreenGLContext* context = nullptr;  // kept for the process, as the desktop fixture's
SDL_Window* previousWindow = nullptr;
SDL_GLContext previousContext = nullptr;
std::vector<std::string> errors;

void GLAPIENTRY OnDebugMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message, const void*) {
  if (type == GL_DEBUG_TYPE_ERROR) errors.emplace_back(message);
}

void RestorePreviousContext() {
  // With no earlier context there is nothing to return to, and the ES one stays current.
  if (!previousContext) return;
  SDL_GL_MakeCurrent(previousWindow, previousContext);
  glewExperimental = GL_TRUE;
  glewInit();
}

}  // namespace

void GLESTestContext::SetUpTestSuite() {
  if (context) return;
  setenv("force_gl_names_reuse", "true", 0);  // as the desktop fixture: reuse exposes stale cache entries
  previousWindow = SDL_GL_GetCurrentWindow();
  previousContext = SDL_GL_GetCurrentContext();
  context = new OffscreenGLContext(true, OffscreenGLContext::Api::OpenGLES3);
  ASSERT_TRUE(context->Ready()) << context->Error();
  glEnable(GL_DEBUG_OUTPUT);
  // Synchronous output runs the callback inside the offending GL call, on its thread, so the error
  // list needs no lock.
  glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  glDebugMessageCallback(OnDebugMessage, nullptr);
  RestorePreviousContext();
}

void GLESTestContext::SetUp() {
  ASSERT_TRUE(context && context->Ready()) << "no GL ES context";
  previousWindow = SDL_GL_GetCurrentWindow();
  previousContext = SDL_GL_GetCurrentContext();
  ASSERT_TRUE(context->MakeCurrent()) << context->Error();
  errors.clear();
}

void GLESTestContext::TearDown() {
  if (!context || !context->Ready()) return;
  // Lets pending work finish first, so that errors it raises are in the list before it is read.
  glFinish();
  for (const std::string& error : errors) ADD_FAILURE() << "GL error: " << error;
  errors.clear();
  RestorePreviousContext();
}
