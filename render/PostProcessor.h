// Turns the multisampled scene image into the final picture: resolves and
// halves it with framebuffer blits down to at most 256 pixels wide, runs
// twenty alternating gaussian passes on the small image and blends the sharp
// scene with the blur into the output framebuffer. Every pass sees
// gPPGaussPixelSize as one pixel of the full-size target and
// gPPGaussRelativeSize as the corner of it the small image covers. The shaders are the five
// "postproc-*" stubs of the stub library; where the render target resolves
// the scene first (RenderTarget::ResolvesScene), the blend pass is
// "postproc-gaussianblur-blend-web", which reads the resolved copy.
//
// Ownership: one instance (gPostProcessor), created once the stub library is
// filled, deleted first at graphics tear-down. It owns its passes and quad.
#pragma once

#include <functional>
#include <memory>

#include "nodes/GlobalUniforms.h"
#include "render/Pass.h"
#include "render/RenderTarget.h"

class VertexBuffer;
class StubLibrary;

class PostProcessor {
 public:
  explicit PostProcessor(StubLibrary& library);
  ~PostProcessor();
  PostProcessor(const PostProcessor&) = delete;
  PostProcessor& operator=(const PostProcessor&) = delete;

  void Run(RenderTarget& renderTarget, GlobalUniforms& globals);

  // The blend pass's stub for the current drawing object.
  static const char* BlendStubName();
  // ceil(log2(width / 256)) + 1, at least 1.
  static int32_t DownsampleLevels(int32_t width);
  // Builds every pass now (start-up); true when all four are ready. A stop
  // check, asked before each pass, can end it early (false then).
  bool Prepare(const std::function<bool()>& stop = {});

  Pass horizontalFirst;
  Pass horizontal;
  Pass vertical;
  Pass blend;

 private:
  void DrawQuad(Pass& pass, const GlobalUniforms& globals);

  VertexBuffer* quad = nullptr;
};

extern PostProcessor* gPostProcessor;  // nullptr until the stubs are loaded
