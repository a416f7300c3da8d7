/*
 * Brings up SDL video, a hidden 64 by 64 window, a GL context and GLEW in that order, stopping at
 * the first step that fails. A failure leaves its text in error, which is what Ready tests, and
 * nothing here clears it again. The destructor undoes just the steps that were reached.
 */
#include "support/OffscreenGLContext.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include <cstdlib>

OffscreenGLContext::OffscreenGLContext(bool debug, Api api) {
  // No X server is needed: the offscreen driver renders through EGL.
  if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("SDL_Init: ") + SDL_GetError();
    return;
  }
  videoStarted = true;
  const bool es = api == Api::OpenGLES3;
  // SDL reads these attributes when it creates the window and context, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, es ? 3 : 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 5);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, debug ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);
  SDL_Window* sdlWindow = SDL_CreateWindow("GL tests", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  window = sdlWindow;
  if (!sdlWindow) {
    error = std::string("SDL_CreateWindow: ") + SDL_GetError();
    return;
  }
  context = SDL_GL_CreateContext(sdlWindow);
  SDL_GL_ResetAttributes();  // a context made later asks for its own
  if (!context) {
    error = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
    return;
  }
  if (!MakeCurrent()) return;
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // GL_VERSION may come back null. The ES test wants the prefix at position 0: "OpenGL ES 3.2"
  // passes, "OpenGL ES 2.0" does not.
  if (es ? std::string(version ? version : "").rfind("OpenGL ES 3", 0) != 0 : !GLEW_VERSION_4_5) {
    error = std::string("needs an OpenGL ") + (es ? "ES 3" : "4.5") + " context, got " + (version ? version : "none");
    return;
  }
}

bool OffscreenGLContext::MakeCurrent() {
  if (SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window), context) != 0) {
    error = std::string("SDL_GL_MakeCurrent: ") + SDL_GetError();
    return false;
  }
  glewExperimental = GL_TRUE;
  // Without an X display GLEW's GLX part fails; the GL entry points are set.
  GLenum result = glewInit();
  if (result != GLEW_OK && result != GLEW_ERROR_NO_GLX_DISPLAY) {
    error = std::string("glewInit: ") + reinterpret_cast<const char*>(glewGetErrorString(result));
    return false;
  }
  return true;
}

// Runs after a constructor that returned early too, hence the guards. The context goes before its
// window, and the window before the video subsystem.
OffscreenGLContext::~OffscreenGLContext() {
  if (context) SDL_GL_DeleteContext(context);
  if (window) SDL_DestroyWindow(static_cast<SDL_Window*>(window));
  if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
