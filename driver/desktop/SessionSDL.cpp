// The session's window on the desktop: SDL's, with an OpenGL 4.5 context.
#include <cstdio>

#include "driver/Session.h"
#include "platform/desktop/DisplayWindowSDL.h"

bool Session::OpenWindow(const WindowOptions& windowOptions, std::string& error) {
  std::unique_ptr<DisplayWindowSDL> opened = DisplayWindowSDL::Create(windowOptions, error);
  if (!opened) return false;
  UseWindow(std::move(opened), windowOptions.renderWidth, windowOptions.renderHeight);
  return true;
}

bool Session::OpenOffscreen(int renderWidth, int renderHeight) {
  WindowOptions windowOptions;
  windowOptions.renderWidth = renderWidth;
  windowOptions.renderHeight = renderHeight;
  windowOptions.offscreen = true;
  std::string error;
  if (OpenWindow(windowOptions, error)) return true;
  std::fprintf(stderr, "demoplayer: cannot create an off-screen OpenGL 4.5 context: %s\n", error.c_str());
  return false;
}
