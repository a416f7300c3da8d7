// Start-up to the first frame and frames per second of the shipped demo,
// off-screen at 1920x1080 on whatever OpenGL the machine offers (llvmpipe
// here). Runs from a folder holding data/, else from the source tree.
//
// StartupToFirstFrame runs once per process (the documents are never freed)
// and reports each phase in milliseconds as counters:
//   window     the off-screen window and its GL context
//   engine     graphics start-up, the stub folder, the post-processor's programs,
//              the render target
//   documents  the three documents, every pass compiled at load
//   firstFrame the first frame of entry 0 (llvmpipe generates its shader code
//              for the draw state here), finished with glFinish
//   total      all of the above
//   glCompile  of that, the time spent inside glCompileShader, glLinkProgram
//              and the status queries after them, over `programs` programs
//   renderTarget  what creating one more 1920x1080 render target takes, the
//              share of `engine` that is not shaders
//   entry1First, entry2First  the first frames of the later entries (10 s,
//              17.37 s), which pay for their passes' code generation in the
//              demo itself
// A start-up measured in a process that found Mesa's shader cache warm is
// much shorter; MESA_SHADER_CACHE_DISABLE=true gives the cold figure.
//
// Frame/<entry> renders frames of one timeline entry with the demo time
// advancing 1/60 s per frame; items_per_second is frames per second.
#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "driver/Session.h"
#include "render/RenderTarget.h"

extern "C" GLenum __real_glewInit();

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Time spent in the driver's shader compiler, gathered by timing wrappers that
// replace GLEW's entry points right after glewInit.
double compileMilliseconds = 0;
int linkedPrograms = 0;
PFNGLCOMPILESHADERPROC realCompileShader;
PFNGLLINKPROGRAMPROC realLinkProgram;
PFNGLGETSHADERIVPROC realGetShaderiv;
PFNGLGETPROGRAMIVPROC realGetProgramiv;

template <typename Call>
void Timed(Call call) {
  Clock::time_point start = Clock::now();
  call();
  compileMilliseconds += MillisecondsSince(start);
}

void GLAPIENTRY TimedCompileShader(GLuint shader) { Timed([&] { realCompileShader(shader); }); }
void GLAPIENTRY TimedLinkProgram(GLuint program) {
  ++linkedPrograms;
  Timed([&] { realLinkProgram(program); });
}
void GLAPIENTRY TimedGetShaderiv(GLuint shader, GLenum name, GLint* value) {
  Timed([&] { realGetShaderiv(shader, name, value); });
}
void GLAPIENTRY TimedGetProgramiv(GLuint program, GLenum name, GLint* value) {
  Timed([&] { realGetProgramiv(program, name, value); });
}

std::unique_ptr<Session> session;
const int kWidth = 1920, kHeight = 1080;

bool FindData() {
  if (access("data/megtolt.grf", R_OK) == 0) return true;
  return chdir(DEMO_SOURCE_DIR) == 0 && access("data/megtolt.grf", R_OK) == 0;
}

// Opens the session and loads everything, filling the phase times.
bool Start(benchmark::State* state) {
  if (!FindData()) {
    if (state) state->SkipWithError("no data/ folder here or in the source tree");
    return false;
  }
  Clock::time_point start = Clock::now();
  session = std::make_unique<Session>();
  WindowOptions windowOptions;
  windowOptions.renderWidth = kWidth;
  windowOptions.renderHeight = kHeight;
  windowOptions.offscreen = true;
  std::string error;
  if (!session->OpenWindow(windowOptions, error)) {
    session.reset();
    if (state) state->SkipWithError(("no OpenGL context: " + error).c_str());
    return false;
  }
  double window = MillisecondsSince(start);
  Clock::time_point phase = Clock::now();
  session->Load(false, false);
  double engine = MillisecondsSince(phase);
  phase = Clock::now();
  session->timeline.Build();
  double documents = MillisecondsSince(phase);
  phase = Clock::now();
  session->RenderFrame(0);
  glFinish();
  double firstFrame = MillisecondsSince(phase);
  double total = MillisecondsSince(start);
  double compile = compileMilliseconds;
  int programs = linkedPrograms;

  phase = Clock::now();
  auto spare = std::make_unique<RenderTarget>(vec2{float(kWidth), float(kHeight)});
  glFinish();
  double renderTarget = MillisecondsSince(phase);
  spare.reset();
  double laterFirstFrames[2];
  const float laterStarts[2] = {session->timeline.entries[1].start, session->timeline.entries[2].start};
  for (int i = 0; i < 2; ++i) {
    phase = Clock::now();
    session->RenderFrame(laterStarts[i]);
    glFinish();
    laterFirstFrames[i] = MillisecondsSince(phase);
  }
  if (state) {
    state->counters["window"] = window;
    state->counters["engine"] = engine;
    state->counters["documents"] = documents;
    state->counters["firstFrame"] = firstFrame;
    state->counters["total"] = total;
    state->counters["glCompile"] = compile;
    state->counters["programs"] = programs;
    state->counters["renderTarget"] = renderTarget;
    state->counters["entry1First"] = laterFirstFrames[0];
    state->counters["entry2First"] = laterFirstFrames[1];
  }
  return true;
}

void StartupToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    if (session) {
      state.SkipWithError("start-up runs once per process");
      break;
    }
    Start(&state);
  }
}
BENCHMARK(StartupToFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames of one entry: the demo time runs through the middle of it.
void Frame(benchmark::State& state) {
  if (!session && !Start(nullptr)) {
    state.SkipWithError("no session");
    return;
  }
  const float starts[3] = {1.0f, 11.0f, 19.0f};
  const float t0 = starts[state.range(0)];
  int frame = 0;
  for (auto _ : state) {
    session->RenderFrame(t0 + float(frame % 300) / 60.0f);
    glFinish();  // llvmpipe renders on its own threads; count finished frames only
    ++frame;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Frame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

// Installs the compile timers as soon as GLEW has filled its entry points.
extern "C" GLenum __wrap_glewInit() {
  GLenum result = __real_glewInit();
  // On an EGL context glewInit reports the missing GLX display after loading
  // every entry point, so look at the entry points, not the result.
  if (__glewLinkProgram && __glewLinkProgram != TimedLinkProgram) {
    realCompileShader = __glewCompileShader;
    realLinkProgram = __glewLinkProgram;
    realGetShaderiv = __glewGetShaderiv;
    realGetProgramiv = __glewGetProgramiv;
    __glewCompileShader = TimedCompileShader;
    __glewLinkProgram = TimedLinkProgram;
    __glewGetShaderiv = TimedGetShaderiv;
    __glewGetProgramiv = TimedGetProgramiv;
  }
  return result;
}
