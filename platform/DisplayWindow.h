// The demo's window and OpenGL context.
//
// DisplayWindow is what the frame loop uses each frame (one message, the quit
// request, the Escape state, presenting); DisplayWindowSDL.h makes it with
// SDL2, platform/web/CanvasWindow.h in a web page. This header names no SDL
// type, so the driver sees none.
//
// Fullscreen switches the display to the render size where the display offers
// that mode; otherwise the window covers the desktop. The drawing layer then
// scales the picture into the window's framebuffer (PresentFramebuffer) before
// Present swaps. The drawable size is refreshed by PumpMessage.
//
// Ownership: the creator owns the window; destroying it deletes its context.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The keys the player reacts to while playing. Escape is seen through
// EscapeState and never queued; F1 stays last (KeyCount).
enum class Key : uint8_t {
  Space, Left, Right, PageUp, PageDown, Home, Q, F, R, F12, P, M, O, Digit9, Digit0, Question, Escape, F1
};
inline constexpr int KeyCount = int(Key::F1) + 1;

struct KeyPress {
  Key key;
  bool shift;  // either Shift key held
  bool operator==(const KeyPress&) const = default;
};

class DisplayWindow {
 public:
  virtual ~DisplayWindow() = default;

  // Handles at most one pending window-system event; true if there was one.
  virtual bool PumpMessage() = 0;
  // Set by closing the window, SDL_QUIT, SIGINT or SIGTERM; never cleared.
  // Seen as soon as the event arrives, however many events queue before it.
  virtual bool QuitRequested() const = 0;
  // True if Escape is down now or was pressed since the previous call. A
  // press counts when its event arrives, not when PumpMessage dequeues it.
  virtual bool EscapeState() = 0;
  // The oldest key press not yet taken, in the order they arrived.
  virtual bool TakeKeyPress(KeyPress&) { return false; }
  // Between fullscreen (covering the desktop) and a window of the size the
  // options gave; the drawable size changes with it.
  virtual void ToggleFullscreen() {}
  // True once after the user resized the window (the drawable size changed).
  virtual bool TakeResized() { return false; }
  // The window's title; shown only where the window has a title bar.
  virtual void SetTitle(const char*) {}
  virtual bool IsFullscreen() const { return false; }
  // Nobody sees it (SDL's off-screen driver): its framebuffer is only read back.
  virtual bool Offscreen() const { return false; }

  virtual int DrawableWidth() const = 0;
  virtual int DrawableHeight() const = 0;

  // Shows what the window's framebuffer (0) holds: swaps the buffers.
  virtual void Present() = 0;
};

struct WindowOptions {
  int renderWidth = 1920;  // pixels
  int renderHeight = 1080;
  // The window's size when not fullscreen (at start with windowed, and after
  // leaving fullscreen); 0: the render size.
  int windowWidth = 0;
  int windowHeight = 0;
  // A decorated, resizable window of the render size with the cursor
  // visible, instead of fullscreen; the picture is letterboxed when resized.
  bool windowed = false;
  bool vsync = true;  // adaptive where the driver offers it
  int display = 0;    // the monitor for fullscreen, counted from 0
  // No visible window: SDL's "offscreen" video driver (EGL), which needs no
  // display server. A visible window needs DisplayAvailable() (DisplayWindowSDL.h), and fails when
  // SDL could open only its off-screen driver unless SDL_VIDEODRIVER named it.
  bool offscreen = false;
};

// The window-system events the frame loop cares about, as plain state so the
// rules can be tested without a window.
struct WindowInputState {
  bool quit = false;
  bool escapePressed = false;  // an Escape key-down since the last EscapeState
  bool resized = false;        // the window's size changed since TakeResized
  // Presses of the player's keys not taken yet; a full queue drops new ones.
  KeyPress keys[16] = {};
  int keyCount = 0;
};

// Takes the oldest queued key press; false when there is none.
bool TakeKeyPress(WindowInputState& state, KeyPress& press);

// Escape down now or pressed since the last call; forgets the press.
bool TakeEscapeState(WindowInputState& state, bool escapeDownNow);
