// The fixture for the OpenGL ES 3.0 backend: an OpenGL ES 3 context on Mesa
// (llvmpipe) through SDL's "offscreen" EGL driver, beside the desktop
// fixture's context in the same process. Each test makes the ES context
// current and puts the one that was current back afterwards (re-reading GLEW's
// entry points for it), so suites of either kind run in any order. A KHR_debug
// callback collects the GL errors the driver reports; a test fails if any
// arrived.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

class GLESTestContext : public testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  static std::vector<std::string>& ReportedErrors();
};
