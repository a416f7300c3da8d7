// The frame output: the render target a frame's scene is drawn into, the
// framebuffer post-processing writes the finished picture to (0 the window,
// else a presentation framebuffer of the render size, scaled when presented)
// and the render size. RenderFrame is the one way a frame of the demo is
// made: the frame loop, the warm-ups, single frames, capture and the web page
// all call it.
//
// Ownership: the session owns the output the player draws with (the render
// target and the presentation framebuffer and texture, released with
// Release before graphics shut down); the frame loop, the player's hooks and
// live reload hold a reference to it, so a resize reaches them all at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "render/RenderTarget.h"

class DisplayWindow;
class Timeline;

class FrameOutput {
 public:
  FrameOutput() = default;
  // An output of that size without GPU objects: frames pick their entries
  // and draw nothing.
  FrameOutput(int width, int height) : width(width), height(height) {}
  FrameOutput(const FrameOutput&) = delete;
  FrameOutput& operator=(const FrameOutput&) = delete;

  // Creates the render target of the render size and picks the framebuffer:
  // the window when its drawable is that size, else a presentation one.
  void Create(const DisplayWindow& window);
  // A render target and framebuffer made elsewhere (tests, tools); the
  // framebuffer stays its maker's. The render size becomes the target's.
  void Use(std::unique_ptr<RenderTarget> target, uint32_t outputFramebuffer);
  // After the window's drawable size changed: into the presentation
  // framebuffer once the window is not the render size any more.
  void FitToWindow(const DisplayWindow& window);
  // Another render size from now on: the render target (once created)
  // resized, the framebuffer picked again.
  void Resize(int newWidth, int newHeight, const DisplayWindow& window);
  // Destroys the render target and presentation objects (before graphics
  // shut down, or after the GPU objects were lost); the size stays.
  void Release();

  RenderTarget* Target() const { return renderTarget.get(); }
  uint32_t Framebuffer() const { return framebuffer; }
  int Width() const { return width; }
  int Height() const { return height; }

 private:
  void ChooseFramebuffer(const DisplayWindow& window);
  void DestroyPresentation();

  std::unique_ptr<RenderTarget> renderTarget;  // none: nothing is drawn
  uint32_t framebuffer = 0;                    // 0 the window
  int width = 0, height = 0;                   // render size
  // An RGBA8 texture of the render size in its own framebuffer: the target
  // post-processing writes to when the window needs scaling (none: 0).
  uint32_t presentationTexture = 0, presentationFramebuffer = 0;
};

// Renders the frame of demo time t into output, without presenting: the
// frame event, the output bound and cleared, the entry shown at t picked,
// its scene-local time set and its scene (with post-processing) drawn.
// Returns the entry. Allocates nothing.
size_t RenderFrame(const Timeline& timeline, const FrameOutput& output, float t);
