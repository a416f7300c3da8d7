// A GL test with the engine's graphics started on the test context (drawing
// object, resource manager, stub library) in a known state, and shut down
// afterwards. Fixtures that need more set up theirs after this one's SetUp
// and take it down before this one's TearDown.
#pragma once

#include "drawing/DrawingAPI.h"
#include "render/Graphics.h"
#include "support/GLTestContext.h"

class GLGraphicsTest : public GLTestContext {
 protected:
  void SetUp() override {
    GLTestContext::SetUp();
    InitGraphics();
    gDrawing->ResetState();
  }
  void TearDown() override {
    ShutdownGraphics();
    GLTestContext::TearDown();
  }
};
