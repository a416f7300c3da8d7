// Post-processing at 1920x1080 against a bare-GL program doing the same work:
// the device's sample count, the same formats and texture sizes, the same
// blit chain, the same tap counts in the blur and blend shaders, and one
// full-screen triangle per pass. Each iteration runs the engine's chain and
// the bare chain one after the other, each ended by glFinish, so the ratio
// comes from the same conditions. The bare chain is also timed per stage
// (resolve and halvings, twenty blur passes, blend) with glFinish at the
// stage edges.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "base/Logger.h"
#include "drawing/DrawingOpenGL.h"
#include "drawing/ResourceManager.h"
#include "driver/DemoContent.h"
#include "render/Graphics.h"
#include "render/PostProcessor.h"
#include "render/RenderTarget.h"
#include "shaders/StubLibrary.h"
#include "support/OffscreenGLContext.h"

namespace {

constexpr int Width = 1920, Height = 1080;

const char* const FullScreenVertex = R"(#version 450
out vec2 vTexCoord;
void main() {
  vec2 corner = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  vTexCoord = corner;
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
})";

// Eleven taps, the bright part taken on the first pass only, as the stubs do.
std::string BlurFragment(bool first, bool horizontal) {
  return std::string("#version 450\nin vec2 vTexCoord;\nout vec4 colour;\nuniform sampler2D source;\n"
                     "uniform vec2 pixel;\nuniform vec2 relative;\n") +
         (first ? "vec3 P(vec3 c) { return max(c, vec3(0.0)) * smoothstep(0.45, 0.95, dot(c, vec3(0.2126, "
                  "0.7152, 0.0722))); }\n"
                : "vec3 P(vec3 c) { return c; }\n") +
         "void main() {\n  const float w[6] = float[](0.1834, 0.1654, 0.1213, 0.0725, 0.0352, 0.0139);\n"
         "  vec2 uv = vTexCoord * relative;\n  vec2 step = vec2(" +
         (horizontal ? "pixel.x, 0.0" : "0.0, pixel.y") +
         ");\n  vec3 sum = P(texture(source, uv).rgb) * w[0];\n"
         "  for (int i = 1; i < 6; ++i) sum += (P(texture(source, uv + step * float(i)).rgb) + "
         "P(texture(source, uv - step * float(i)).rgb)) * w[i];\n  colour = vec4(sum, 1.0);\n}\n";
}

const char* const BlendFragment = R"(#version 450
in vec2 vTexCoord;
out vec4 colour;
uniform sampler2DMS scene;
uniform sampler2D glow;
uniform vec2 relative;
void main() {
  ivec2 texel = ivec2(gl_FragCoord.xy);
  int samples = textureSamples(scene);
  vec3 sharp = vec3(0.0);
  for (int i = 0; i < samples; ++i) sharp += max(texelFetch(scene, texel, i).rgb, vec3(0.0));
  sharp /= float(max(samples, 1));
  vec3 c = sharp + texture(glow, vTexCoord * relative).rgb * 0.85;
  vec3 over = max(c - 0.8, vec3(0.0));
  c = min(c, vec3(0.8)) + 0.2 * (1.0 - exp(-over * 5.0));
  vec2 centred = vTexCoord - 0.5;
  colour = vec4(c * (1.0 - 0.35 * dot(centred, centred)), 1.0);
})";

GLuint Program(const char* vertex, const std::string& fragment) {
  GLuint program = glCreateProgram();
  CompileAndAttachShader(program, GL_VERTEX_SHADER, vertex);
  CompileAndAttachShader(program, GL_FRAGMENT_SHADER, fragment.c_str());
  glLinkProgram(program);
  return program;
}

GLuint Texture2D(int width, int height, GLenum format) {
  GLuint texture = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &texture);
  glTextureStorage2D(texture, 1, format, width, height);
  glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTextureParameteri(texture, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTextureParameteri(texture, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

GLuint Framebuffer(GLuint colour, GLuint depth = 0) {
  GLuint framebuffer = 0;
  glCreateFramebuffers(1, &framebuffer);
  glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, colour, 0);
  if (depth) glNamedFramebufferTexture(framebuffer, GL_DEPTH_ATTACHMENT, depth, 0);
  return framebuffer;
}

// DrawingOpenGL that finishes and notes the time where post-processing goes
// from blits to blur passes (the first framebuffer change after a blit) and
// from blur to blend (the output framebuffer made current).
class StageTimedDrawing : public DrawingOpenGL {
 public:
  using Clock = std::chrono::steady_clock;
  void SetFramebuffer(uint32_t framebuffer) override {
    if (blitting || framebuffer == output) {
      glFinish();
      (blitting ? blurStart : blendStart) = Clock::now();
      blitting = false;
    }
    DrawingOpenGL::SetFramebuffer(framebuffer);
  }
  void BlitFramebuffer(uint32_t source, uint32_t destination, int32_t sourceWidth, int32_t sourceHeight,
                       int32_t destinationWidth, int32_t destinationHeight) override {
    blitting = true;
    DrawingOpenGL::BlitFramebuffer(source, destination, sourceWidth, sourceHeight, destinationWidth,
                                   destinationHeight);
  }

  uint32_t output = 0;
  bool blitting = false;
  Clock::time_point blurStart, blendStart;
};

// The same chain in plain GL.
class BareChain {
 public:
  explicit BareChain(int samples) {
    glCreateTextures(GL_TEXTURE_2D_MULTISAMPLE, 1, &sceneColour);
    glTextureStorage2DMultisample(sceneColour, samples, GL_RGBA16F, Width, Height, GL_FALSE);
    glCreateTextures(GL_TEXTURE_2D_MULTISAMPLE, 1, &sceneDepth);
    glTextureStorage2DMultisample(sceneDepth, samples, GL_DEPTH_COMPONENT32F, Width, Height, GL_FALSE);
    scene = Framebuffer(sceneColour, sceneDepth);
    for (int i = 0; i < 2; ++i) {
      blur[i] = Texture2D(Width, Height, GL_RGBA16F);
      blurFramebuffers[i] = Framebuffer(blur[i]);
    }
    output = Framebuffer(Texture2D(Width, Height, GL_RGBA8));
    horizontalFirst = Program(FullScreenVertex, BlurFragment(true, true));
    horizontal = Program(FullScreenVertex, BlurFragment(false, true));
    vertical = Program(FullScreenVertex, BlurFragment(false, false));
    blend = Program(FullScreenVertex, BlendFragment);
  }

  void Scene() {
    glBindFramebuffer(GL_FRAMEBUFFER, scene);
    glViewport(0, 0, Width, Height);
    glClearColor(0.9f, 0.6f, 0.3f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // Seconds of each stage.
  void Run(double stages[3]) {
    auto start = std::chrono::steady_clock::now();
    int levels = PostProcessor::DownsampleLevels(Width);
    GLuint source = scene;
    int sw = Width, sh = Height, w = Width, h = Height, t = 0;
    for (int level = 0; level < levels; ++level) {
      glBlitNamedFramebuffer(source, blurFramebuffers[t], 0, 0, sw, sh, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
      source = blurFramebuffers[t];
      sw = w;
      sh = h;
      w >>= 1;
      h >>= 1;
      t = 1 - t;
    }
    glFinish();
    auto blitted = std::chrono::steady_clock::now();
    for (int k = 0; k < 20; ++k) {
      glBindFramebuffer(GL_FRAMEBUFFER, blurFramebuffers[t]);
      t = 1 - t;
      if (k < 2) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(0, 0, sw, sh);
      }
      GLuint program = k == 0 ? horizontalFirst : (k % 2 ? vertical : horizontal);
      Sample(program, t, sw, sh);
      glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    glFinish();
    auto blurred = std::chrono::steady_clock::now();
    glBindFramebuffer(GL_FRAMEBUFFER, output);
    glViewport(0, 0, Width, Height);
    Sample(blend, 1 - t, sw, sh);
    glBindTextureUnit(1, sceneColour);
    glUniform1i(glGetUniformLocation(blend, "scene"), 1);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glFinish();
    auto blended = std::chrono::steady_clock::now();
    stages[0] = std::chrono::duration<double>(blitted - start).count();
    stages[1] = std::chrono::duration<double>(blurred - blitted).count();
    stages[2] = std::chrono::duration<double>(blended - blurred).count();
  }

 private:
  void Sample(GLuint program, int texture, int imageWidth, int imageHeight) {
    glUseProgram(program);
    glBindTextureUnit(0, blur[texture]);
    glUniform1i(glGetUniformLocation(program, program == blend ? "glow" : "source"), 0);
    glUniform2f(glGetUniformLocation(program, "pixel"), 1.0f / Width, 1.0f / Height);
    glUniform2f(glGetUniformLocation(program, "relative"), float(imageWidth) / Width, float(imageHeight) / Height);
  }

  GLuint sceneColour = 0, sceneDepth = 0, scene = 0, output = 0;
  GLuint blur[2] = {}, blurFramebuffers[2] = {};
  GLuint horizontalFirst = 0, horizontal = 0, vertical = 0, blend = 0;
};

void PostProcessingVersusBareChain(benchmark::State& state) {
  static OffscreenGLContext context;
  if (!context.Ready()) {
    state.SkipWithError(("no off-screen GL 4.5 context: " + context.Error()).c_str());
    return;
  }
  // Warnings and errors on standard error: why a stub did not compile or link.
  static const bool logging = [] {
    SetDebugOutputMinimum(Warning);
    GetLogger().Subscribe(DebugOutputDelegate());
    return true;
  }();
  (void)logging;
  auto* drawing = new StageTimedDrawing();
  InitGraphics(drawing);
  drawing->ResetState();
  AddStubsFromFolder(*gStubLibrary, DEMO_SOURCE_DIR L"/data/engine/");
  gPostProcessor = new PostProcessor(*gStubLibrary);
  // Without its stubs the chain draws nothing, and the ratio would time that.
  if (!gPostProcessor->Prepare()) {
    std::string missing;
    for (const char* name : PostProcessingStubs)
      if (!gStubLibrary->GetStub(name)) missing += (missing.empty() ? "" : ", ") + std::string(name) + ".shader";
    const std::string message = "the post-processing does not build from " DEMO_SOURCE_DIR "/data/engine/" +
                                (missing.empty() ? std::string() : " (missing " + missing + ")");
    state.SkipWithError(message.c_str());
    ShutdownGraphics();
    return;
  }
  {
    RenderTarget target(vec2{Width, Height});
    Texture* window = gResourceManager->CreateRenderTargetTexture(Width, Height, RGBA8, false);
    drawing->output = drawing->CreateFramebuffer(0, window->handle, false, false);
    target.SetOutputFramebuffer(drawing->output);
    BareChain bare(drawing->MultisampleCount());
    GlobalUniforms globals;
    double engineSeconds = 0, bareSeconds = 0, engineStages[3] = {}, bareStages[3] = {};
    bool warm = false;
    auto runEngine = [&](double stages[3]) {
      drawing->SetFramebuffer(target.sceneFramebuffer);
      drawing->SetViewport(0, 0, Width, Height, 0, 1);
      drawing->Clear(true, true, 0xE69A4C);
      glFinish();
      auto start = std::chrono::steady_clock::now();
      gPostProcessor->Run(target, globals);
      glFinish();
      auto end = std::chrono::steady_clock::now();
      stages[0] = std::chrono::duration<double>(drawing->blurStart - start).count();
      stages[1] = std::chrono::duration<double>(drawing->blendStart - drawing->blurStart).count();
      stages[2] = std::chrono::duration<double>(end - drawing->blendStart).count();
      drawing->ResetState();
    };
    auto runBare = [&](double stages[3]) {
      bare.Scene();
      glFinish();
      bare.Run(stages);
      drawing->ResetState();  // the bare chain leaves the cache's state behind
    };
    int round = 0;
    for (auto _ : state) {
      double engine[3], stages[3];
      if (++round % 2) {  // alternate which goes first
        runEngine(engine);
        runBare(stages);
      } else {
        runBare(stages);
        runEngine(engine);
      }
      if (!warm) {  // the first round generates code for both
        warm = true;
        continue;
      }
      for (int i = 0; i < 3; ++i) {
        engineStages[i] += engine[i];
        bareStages[i] += stages[i];
        engineSeconds += engine[i];
        bareSeconds += stages[i];
      }
      state.SetIterationTime(engine[0] + engine[1] + engine[2]);
    }
    double n = double(state.iterations() - 1);
    state.counters["engine_ms"] = engineSeconds / n * 1e3;
    state.counters["bare_ms"] = bareSeconds / n * 1e3;
    state.counters["ratio_all"] = engineSeconds / bareSeconds;
    const char* names[3] = {"ratio_blits", "ratio_blur", "ratio_blend"};
    for (int i = 0; i < 3; ++i) state.counters[names[i]] = engineStages[i] / bareStages[i];
    gResourceManager->DestroyTexture(window);
  }
  ShutdownGraphics();
}
BENCHMARK(PostProcessingVersusBareChain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

}  // namespace
