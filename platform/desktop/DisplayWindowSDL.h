// The desktop's DisplayWindow, made with SDL2: an OpenGL 4.5 core,
// double-buffered context without depth or stencil, made current. What the
// drawing layer needs inside the context it sets up itself.
//
// Ownership: the creator owns the window; destroying it deletes the context
// and the window and releases SDL's video subsystem.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/DisplayWindow.h"

struct SDL_Window;
union SDL_Event;

// Whether a window can be shown: DISPLAY or WAYLAND_DISPLAY names a display
// server, or SDL_VIDEODRIVER names the video driver to use (none of them empty).
bool DisplayAvailable();

// The size of the desktop on a display less its task bars and docks; false
// when SDL's video cannot start or the display is not there.
bool UsableDesktopSize(int display, int& width, int& height);


// Applies one event to the state: SDL_QUIT or a window close sets quit, a
// size change sets resized, an
// Escape key-down sets escapePressed, a key-down of one of the player's keys
// queues it (held-down repeats only for the seek keys); anything else is
// ignored. The window applies each event as SDL queues it (an event watch),
// so a press behind a queue of mouse motion still ends the next frame.
void ApplyWindowEvent(WindowInputState& state, const SDL_Event& event);

class DisplayWindowSDL final : public DisplayWindow {
 public:
  // Makes the window and its context current and installs the SIGINT/SIGTERM
  // handlers. On failure returns nullptr with the reason in error, leaving no
  // window, context or display mode change behind.
  static std::unique_ptr<DisplayWindowSDL> Create(const WindowOptions& options, std::string& error);
  ~DisplayWindowSDL() override;
  DisplayWindowSDL(const DisplayWindowSDL&) = delete;
  DisplayWindowSDL& operator=(const DisplayWindowSDL&) = delete;

  bool PumpMessage() override;
  bool QuitRequested() const override;
  bool EscapeState() override;
  bool TakeKeyPress(KeyPress& press) override;
  void ToggleFullscreen() override;
  bool TakeResized() override;
  void SetTitle(const char* title) override;
  bool IsFullscreen() const override;
  bool Offscreen() const override;
  int DrawableWidth() const override { return drawableWidth; }
  int DrawableHeight() const override { return drawableHeight; }
  void Present() override;

  // The name of SDL's video driver in use, e.g. "x11" or "offscreen".
  const char* VideoDriver() const;

 private:
  DisplayWindowSDL() = default;
  void UpdateDrawableSize();
  static int WatchEvent(void* window, SDL_Event* event);

  SDL_Window* window = nullptr;
  void* context = nullptr;  // SDL_GLContext
  int drawableWidth = 0;
  int drawableHeight = 0;
  int windowedWidth = 0;  // the size to go back to when leaving fullscreen
  int windowedHeight = 0;
  WindowInputState input;
};
