#include "support/GLESTestContext.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include <cstdlib>

namespace {

SDL_Window* window = nullptr;
SDL_GLContext context = nullptr;
SDL_Window* previousWindow = nullptr;
SDL_GLContext previousContext = nullptr;
std::vector<std::string> errors;

void GLAPIENTRY OnDebugMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message, const void*) {
  if (type == GL_DEBUG_TYPE_ERROR) errors.emplace_back(message);
}

// Whatever context the next test finds current, GLEW's entry points and
// version flags must be those of it.
void ReloadGLEW() {
  glewExperimental = GL_TRUE;
  glewInit();
}

}  // namespace

void GLESTestContext::SetUpTestSuite() {
  if (context) return;
  if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  setenv("force_gl_names_reuse", "true", 0);  // as the desktop fixture: reuse exposes stale cache entries
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  previousWindow = SDL_GL_GetCurrentWindow();
  previousContext = SDL_GL_GetCurrentContext();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
  window = SDL_CreateWindow("GL ES tests", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  context = SDL_GL_CreateContext(window);
  SDL_GL_ResetAttributes();  // windows made later get the defaults again
  ASSERT_NE(context, nullptr) << SDL_GetError();
  ReloadGLEW();
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  ASSERT_NE(version, nullptr);
  ASSERT_EQ(std::string(version).rfind("OpenGL ES 3", 0), 0u) << "needs an OpenGL ES 3 context, got " << version;
  glEnable(GL_DEBUG_OUTPUT);
  glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  glDebugMessageCallback(OnDebugMessage, nullptr);
  if (previousContext) SDL_GL_MakeCurrent(previousWindow, previousContext);
  ReloadGLEW();
}

void GLESTestContext::SetUp() {
  ASSERT_NE(context, nullptr) << "no GL ES context";
  previousWindow = SDL_GL_GetCurrentWindow();
  previousContext = SDL_GL_GetCurrentContext();
  ASSERT_EQ(SDL_GL_MakeCurrent(window, context), 0) << SDL_GetError();
  ReloadGLEW();
  errors.clear();
}

void GLESTestContext::TearDown() {
  if (!context) return;
  glFinish();
  for (const std::string& error : errors) ADD_FAILURE() << "GL error: " << error;
  errors.clear();
  if (previousContext) {
    SDL_GL_MakeCurrent(previousWindow, previousContext);
    ReloadGLEW();
  }
}

std::vector<std::string>& GLESTestContext::ReportedErrors() { return errors; }
