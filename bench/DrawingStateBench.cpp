// What the DrawingOpenGL state cache costs and saves for the per-draw state a
// pass applies (render state, framebuffer, buffers, textures on two units):
// the same state again (every change filtered), alternating states (every
// change reaching GL), and the redundant sequence issued straight to GL.
//
// Runs on an off-screen context (Mesa over EGL), so it needs no display.
#include <benchmark/benchmark.h>

#include <memory>

#include "drawing/DrawingOpenGL.h"
#include "support/OffscreenGLContext.h"

namespace {

// The GL objects one Apply-like sequence touches, in two variants.
struct Scene {
  explicit Scene(DrawingOpenGL& drawing) : drawing(drawing) {
    auto shader = drawing.CreateShaderFromSource(
        "#version 450\nvoid main() { gl_Position = vec4(0.0); }\n",
        "#version 450\nuniform sampler2D a;\nuniform sampler2D b;\nout vec4 o;\n"
        "void main() { o = texture(a, vec2(0.5)) + texture(b, vec2(0.5)); }\n");
    program = shader ? shader->program : 0;
    drawing.SetShaderProgram(program);
    for (int i = 0; i < 2; ++i) {
      vertexBuffers[i] = drawing.CreateVertexBuffer(256);
      indexBuffers[i] = drawing.CreateIndexBuffer(256);
      for (int t = 0; t < 2; ++t) textures[i][t] = drawing.CreateTexture(4, 4, RGBA8, false, false);
      framebuffers[i] = drawing.CreateFramebuffer(0, drawing.CreateTexture(4, 4, RGBA8, false, false), false, false);
    }
  }

  void Apply(int variant) {
    static const RenderState states[2] = {{true, 0, 1}, {false, 2, 2}};
    drawing.SetRenderState(states[variant]);
    drawing.SetFramebuffer(framebuffers[variant]);
    drawing.SetTexture(-1, textures[variant][0], 0, false);
    drawing.SetTexture(-1, textures[variant][1], 1, false);
    drawing.SetVertexBuffer(vertexBuffers[variant]);
    drawing.SetIndexBuffer(indexBuffers[variant]);
  }

  // The redundant sequence as it would reach GL with no cache in front.
  void ApplyUncached() {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[0]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textures[0][0]);
    glUniform1i(-1, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, textures[0][1]);
    glUniform1i(-1, 1);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffers[0]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffers[0]);
  }

  DrawingOpenGL& drawing;
  uint32_t program = 0;
  uint32_t vertexBuffers[2] = {};
  uint32_t indexBuffers[2] = {};
  uint32_t textures[2][2] = {};
  uint32_t framebuffers[2] = {};
};

struct Device {
  Device() {
    if (!context.Ready()) return;
    drawing = std::make_unique<DrawingOpenGL>();
    scene = std::make_unique<Scene>(*drawing);
  }

  OffscreenGLContext context;
  std::unique_ptr<DrawingOpenGL> drawing;
  std::unique_ptr<Scene> scene;
};

Device& GetDevice() {
  static Device device;
  return device;
}

void BM_ApplySameState(benchmark::State& state) {
  Device& device = GetDevice();
  if (!device.scene) return state.SkipWithError("no off-screen GL 4.5 context");
  device.scene->Apply(0);
  for (auto _ : state) device.scene->Apply(0);
}
BENCHMARK(BM_ApplySameState);

void BM_ApplyAlternatingState(benchmark::State& state) {
  Device& device = GetDevice();
  if (!device.scene) return state.SkipWithError("no off-screen GL 4.5 context");
  int variant = 0;
  for (auto _ : state) {
    device.scene->Apply(variant);
    variant ^= 1;
  }
}
BENCHMARK(BM_ApplyAlternatingState);

void BM_ApplySameStateWithoutCache(benchmark::State& state) {
  Device& device = GetDevice();
  if (!device.scene) return state.SkipWithError("no off-screen GL 4.5 context");
  for (auto _ : state) device.scene->ApplyUncached();
  device.drawing->ResetState();  // the cache no longer mirrors the device
}
BENCHMARK(BM_ApplySameStateWithoutCache);

}  // namespace
