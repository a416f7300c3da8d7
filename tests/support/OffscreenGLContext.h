// An OpenGL 4.5 core context on Mesa (llvmpipe) with no visible window, for
// tests and benchmarks: a hidden window of SDL's "offscreen" video driver over
// EGL, unless SDL_VIDEODRIVER names another (e.g. x11 under Xvfb). GLEW is
// started and a vertex array object bound, as the platform layer does for
// core profiles. The context is current from construction to destruction.
#pragma once

#include <string>

class OffscreenGLContext {
 public:
  // debug asks for a debug context, whose KHR_debug messages tests collect.
  explicit OffscreenGLContext(bool debug = false);
  ~OffscreenGLContext();
  OffscreenGLContext(const OffscreenGLContext&) = delete;
  OffscreenGLContext& operator=(const OffscreenGLContext&) = delete;

  bool Ready() const { return error.empty(); }
  // What failed, empty when ready.
  const std::string& Error() const { return error; }

 private:
  bool videoStarted = false;
  void* window = nullptr;   // SDL_Window
  void* context = nullptr;  // SDL_GLContext
  std::string error;
};
