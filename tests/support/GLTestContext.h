// The GL test fixture: a debug OffscreenGLContext made by the first suite and
// kept for the process. A KHR_debug callback collects every GL error the
// driver reports, and a test fails if any arrived.
//
// GLCallRecorder counts the GL calls the drawing cache guards as they reach
// the driver: GL 1.1 exports are wrapped at link time (-Wl,--wrap=...), GLEW
// entry points are swapped for the recorder's lifetime.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class GLTestContext : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The GL errors reported since the test began; tests that provoke one on
  // purpose take them from here.
  static std::vector<std::string>& ReportedErrors();
};

struct GLCall {
  std::string function;
  uint32_t first = 0;   // the call's first argument (colour channels x 255 for glClearColor)
  uint32_t second = 0;  // its second argument, 0 when none

  friend bool operator==(const GLCall&, const GLCall&) = default;
};

void PrintTo(const GLCall& call, std::ostream* out);

// Records, while alive, every guarded call that reaches GL: glEnable,
// glDisable, glCullFace, glBlendFunc, glClearColor, glBindTexture,
// glBindBuffer, glBindFramebuffer and glActiveTexture. Construct it after
// DrawingOpenGL, whose glewInit reloads the GLEW entry points.
class GLCallRecorder {
 public:
  GLCallRecorder();
  ~GLCallRecorder();
  GLCallRecorder(const GLCallRecorder&) = delete;
  GLCallRecorder& operator=(const GLCallRecorder&) = delete;

  const std::vector<GLCall>& Calls() const;
  size_t Count(const std::string& function) const;
  void Clear();

 private:
  PFNGLBINDBUFFERPROC savedBindBuffer;
  PFNGLBINDFRAMEBUFFERPROC savedBindFramebuffer;
  PFNGLACTIVETEXTUREPROC savedActiveTexture;
};
