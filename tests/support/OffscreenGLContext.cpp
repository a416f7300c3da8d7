#include "support/OffscreenGLContext.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include <cstdlib>

OffscreenGLContext::OffscreenGLContext(bool debug) {
  // No X server is needed: the offscreen driver renders through EGL.
  if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("SDL_Init: ") + SDL_GetError();
    return;
  }
  videoStarted = true;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  if (debug) SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
  SDL_Window* sdlWindow = SDL_CreateWindow("GL tests", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  window = sdlWindow;
  if (!sdlWindow) {
    error = std::string("SDL_CreateWindow: ") + SDL_GetError();
    return;
  }
  context = SDL_GL_CreateContext(sdlWindow);
  if (!context) {
    error = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
    return;
  }
  if (SDL_GL_MakeCurrent(sdlWindow, context) != 0) {
    error = std::string("SDL_GL_MakeCurrent: ") + SDL_GetError();
    return;
  }
  glewExperimental = GL_TRUE;
  // Without an X display GLEW's GLX part fails; the GL entry points are set.
  GLenum result = glewInit();
  if (result != GLEW_OK && result != GLEW_ERROR_NO_GLX_DISPLAY) {
    error = std::string("glewInit: ") + reinterpret_cast<const char*>(glewGetErrorString(result));
    return;
  }
  if (!GLEW_VERSION_4_5) {
    error = std::string("needs an OpenGL 4.5 context, got ") + reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return;
  }
  GLuint vertexArray = 0;
  glGenVertexArrays(1, &vertexArray);
  glBindVertexArray(vertexArray);
}

OffscreenGLContext::~OffscreenGLContext() {
  if (context) SDL_GL_DeleteContext(context);
  if (window) SDL_DestroyWindow(static_cast<SDL_Window*>(window));
  if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
