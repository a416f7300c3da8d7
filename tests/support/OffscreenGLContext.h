// An OpenGL 4.5 core context (or an OpenGL ES 3 one, for the ES backend) on
// Mesa (llvmpipe) with no visible window, for tests and benchmarks: a hidden
// window of SDL's "offscreen" video driver over EGL, unless SDL_VIDEODRIVER
// names another (e.g. x11 under Xvfb). GLEW is started; as with the player's
// window, the drawing object made on it sets up the rest (vertex array, draw
// buffer). The context is current from construction on, until another is made
// current; MakeCurrent takes it back.
#pragma once

#include <string>

class OffscreenGLContext {
 public:
  enum class Api { OpenGL45, OpenGLES3 };

  // debug asks for a debug context, whose KHR_debug messages tests collect.
  explicit OffscreenGLContext(bool debug = false, Api api = Api::OpenGL45);
  ~OffscreenGLContext();
  OffscreenGLContext(const OffscreenGLContext&) = delete;
  OffscreenGLContext& operator=(const OffscreenGLContext&) = delete;

  bool Ready() const { return error.empty(); }
  // Makes the context current again and reloads GLEW's entry points for it;
  // false when SDL refuses.
  bool MakeCurrent();
  // What failed, empty when ready.
  const std::string& Error() const { return error; }

 private:
  bool videoStarted = false;
  void* window = nullptr;   // SDL_Window
  void* context = nullptr;  // SDL_GLContext
  std::string error;
};
