// The fixture of tests above the device: graphics started over a recording
// drawing object before each test and shut down after it. Fixtures that
// derive from it call its SetUp first and its TearDown last.
#pragma once

#include <gtest/gtest.h>

#include "render/Graphics.h"
#include "support/RecordingDrawing.h"

class RecordingGraphicsTest : public testing::Test {
 protected:
  void SetUp() override {
    drawing = new RecordingDrawing();
    InitGraphics(drawing);
  }
  void TearDown() override { ShutdownGraphics(); }

  RecordingDrawing* drawing = nullptr;  // owned by the graphics layer
};
