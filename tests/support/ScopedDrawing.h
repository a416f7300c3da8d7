// Points gDrawing at a drawing object the test owns for one scope, and puts
// back what it pointed at before when the scope ends, however it ends: a
// failed ASSERT_ returns early, and no later test must find gDrawing pointing
// at a dead object.
#pragma once

#include "drawing/DrawingAPI.h"

class ScopedDrawing {
 public:
  explicit ScopedDrawing(DrawingAPI& drawing) : previous(gDrawing) { gDrawing = &drawing; }
  ~ScopedDrawing() { gDrawing = previous; }
  ScopedDrawing(const ScopedDrawing&) = delete;
  ScopedDrawing& operator=(const ScopedDrawing&) = delete;

 private:
  DrawingAPI* previous;
};
