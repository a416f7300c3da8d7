// The demo's window in a web page: the page's <canvas id="canvas"> with a
// WebGL 2 context made current (no depth, stencil or antialiasing: the engine
// draws into its own targets). The canvas's drawing buffer is the render size
// (Resize changes both); the page's style scales it into the player box,
// letterboxed. Present therefore has nothing to do: the browser shows the
// canvas once the frame's callback returns.
//
// The player's seek and pause keys arrive with the page's keydown events,
// between frames, and queue as the desktop window's do (WindowInputState).
// Escape, q and f are the page's: Escape only leaves fullscreen, q does
// nothing, and f toggles fullscreen inside the key's own handler, since the
// browser grants fullscreen only from a gesture.
//
// The browser may take the WebGL context away (a GPU reset, a mobile device
// under memory pressure): ContextLost is then true, nothing drawn shows, and
// every GL object is gone for good. When the browser gives the context back,
// its extensions are enabled again and TakeContextRestored says so once; the
// owner then makes every GL object anew.
//
// Ownership: the creator owns the window; destroying it deletes the context.
#pragma once

#include <memory>
#include <string>

#include "platform/DisplayWindow.h"

class CanvasWindow final : public DisplayWindow {
 public:
  // keepPicture keeps the drawing buffer after the browser has shown it (for
  // a page that draws one frame to be read as a screenshot). nullptr with the
  // reason in error when WebGL 2 is not there.
  static std::unique_ptr<CanvasWindow> Create(int renderWidth, int renderHeight, bool keepPicture, std::string& error);
  ~CanvasWindow() override;
  CanvasWindow(const CanvasWindow&) = delete;
  CanvasWindow& operator=(const CanvasWindow&) = delete;

  bool PumpMessage() override { return false; }  // events come in between frames
  bool QuitRequested() const override { return false; }
  bool EscapeState() override { return false; }
  bool TakeKeyPress(KeyPress& press) override;
  void SetTitle(const char* title) override;
  bool IsFullscreen() const override;
  int DrawableWidth() const override { return width; }
  int DrawableHeight() const override { return height; }
  void Present() override {}

  // A new drawing buffer size (the render size).
  void Resize(int renderWidth, int renderHeight);
  // Drops the key presses not taken yet (keys pressed while nothing played).
  void ForgetKeys() { input.keyCount = 0; }
  bool ContextLost() const { return contextLost; }
  bool TakeContextRestored();

 private:
  CanvasWindow() = default;
  static int KeyDown(int type, const void* event, void* window);

  int context = 0;  // EMSCRIPTEN_WEBGL_CONTEXT_HANDLE
  bool contextLost = false, contextRestored = false;
  int width = 0, height = 0;
  WindowInputState input;
};
