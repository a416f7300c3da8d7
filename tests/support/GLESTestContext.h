// The fixture for the OpenGL ES 3.0 backend: a debug OffscreenGLContext of
// the ES kind, made by the first suite and kept for the process, beside the
// desktop fixture's context. Each test makes it current and puts back the
// context that was current before (with GLEW's entry points reloaded for
// it), so suites of either kind run in any order. A KHR_debug callback
// collects the GL errors the driver reports; a test fails if any arrived.
#pragma once

#include <gtest/gtest.h>

class GLESTestContext : public testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;
};
