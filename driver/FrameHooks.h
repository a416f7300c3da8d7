// What the player hangs on the frame loop beyond playing the timeline (live
// reloading, the error bar, frame shots). Each call gets the demo time of the
// frame being made.
#pragma once

#include "platform/DisplayWindow.h"

class FrameHooks {
 public:
  virtual ~FrameHooks() = default;
  // Before the frame is drawn: the place to swap in new versions.
  virtual void BeforeDraw(float t) = 0;
  // The frame is in the output framebuffer and not yet presented.
  virtual void AfterDraw(float t) = 0;
  // A key press the frame loop does not handle itself.
  virtual void KeyPressed(const KeyPress& press, float t) = 0;
  // The window's drawable size changed (fullscreen toggled, resized).
  virtual void WindowChanged() = 0;
};
