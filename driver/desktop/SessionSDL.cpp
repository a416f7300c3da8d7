/*
 * Creates an SDL window from the given options and moves its ownership into the session. The
 * off-screen variant goes through the same path with only a render size and the offscreen flag
 * set, and prints the failure itself.
 */
#include "driver/desktop/SessionSDL.h"

#include <cstdio>

#include "platform/desktop/DisplayWindowSDL.h"

bool OpenSessionWindow(Session& session, const WindowOptions& windowOptions, std::string& error) {
  std::unique_ptr<DisplayWindowSDL> opened = DisplayWindowSDL::Create(windowOptions, error);
  // On failure the session is left untouched.
  if (!opened) return false;
  session.UseWindow(std::move(opened), windowOptions.renderWidth, windowOptions.renderHeight);
  return true;
}

bool OpenSessionOffscreen(Session& session, int renderWidth, int renderHeight) {
  WindowOptions windowOptions;
  windowOptions.renderWidth = renderWidth;
  windowOptions.renderHeight = renderHeight;
  windowOptions.offscreen = true;
  std::string error;
  if (OpenSessionWindow(session, windowOptions, error)) return true;
  std::fprintf(stderr, "demoplayer: cannot create an off-screen OpenGL 4.5 context: %s\n", error.c_str());
  return false;
}
