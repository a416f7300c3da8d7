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
//
// FrameGpuTiming/<entry> is what --stats's GPU timing costs a frame: rounds
// of frames without and with the timer queries (as the frame loop makes them,
// results read back frames later), alternating which goes first, both runs
// of a round drawing the same frames, each frame finished; the counters give
// the ratio with / without as the min and median of the rounds (ratioMin,
// ratioMedian) and the frames' median milliseconds of each (plainMs, withMs).
// FrameOnScreenDisplay/<entry> compares the same way what the on-screen
// display at its fullest (status line, a message, the key list) costs a
// frame. FRAME_COST_ROUNDS sets the rounds of either (default 15).
//
// With STARTUP_TRACE=FILE in the environment, the GL work from the engine's
// start-up to the end of the first frame is written to FILE for
// BareStartupBench, the bare-GL reference (see StartupTrace.h).
#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "StartupTiming.h"
#include "StartupTrace.h"
#include "driver/OnScreenDisplay.h"
#include "driver/Session.h"
#include "driver/desktop/SessionSDL.h"
#include "drawing/DrawingAPI.h"
#include "render/PassTimer.h"
#include "render/RenderTarget.h"
#include "render/TextOverlay.h"

extern "C" GLenum __real_glewInit();

namespace {

using Clock = StartupClock;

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

void Record(const char* name, std::initializer_list<long long> args);

void GLAPIENTRY TimedCompileShader(GLuint shader) {
  Record("compile", {shader});
  Timed([&] { realCompileShader(shader); });
}
void GLAPIENTRY TimedLinkProgram(GLuint program) {
  Record("link", {program});
  ++linkedPrograms;
  Timed([&] { realLinkProgram(program); });
}
void GLAPIENTRY TimedGetShaderiv(GLuint shader, GLenum name, GLint* value) {
  if (name == GL_COMPILE_STATUS) Record("shaderstatus", {shader});
  Timed([&] { realGetShaderiv(shader, name, value); });
}
void GLAPIENTRY TimedGetProgramiv(GLuint program, GLenum name, GLint* value) {
  if (name == GL_LINK_STATUS) Record("programstatus", {program});
  Timed([&] { realGetProgramiv(program, name, value); });
}

// The trace being written, from glewInit to the end of the first frame.
std::unique_ptr<StartupTraceWriter> trace;
bool tracing = false;

void Record(const char* name, std::initializer_list<long long> args) {
  if (tracing) trace->Call(name, args);
}

std::unique_ptr<Session> session;
const int Width = 1920, Height = 1080;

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
  if (const char* path = getenv("STARTUP_TRACE")) {
    trace = std::make_unique<StartupTraceWriter>(path);
    if (!trace->Good()) {
      if (state) state->SkipWithError((std::string("cannot write ") + path).c_str());
      return false;
    }
    tracing = true;
  }
  Clock::time_point start = Clock::now();
  const double cpuStart = ProcessCpuMilliseconds();
  session = std::make_unique<Session>();
  WindowOptions windowOptions;
  windowOptions.renderWidth = Width;
  windowOptions.renderHeight = Height;
  windowOptions.offscreen = true;
  std::string error;
  if (!OpenSessionWindow(*session, windowOptions, error)) {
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
  double cpuTotal = ProcessCpuMilliseconds() - cpuStart;
  if (trace) {
    tracing = false;
    if (!trace->Close()) {
      if (state) state->SkipWithError("the start-up trace could not be written");
      return false;
    }
  }
  double compile = compileMilliseconds;
  int programs = linkedPrograms;

  phase = Clock::now();
  auto spare = std::make_unique<RenderTarget>(vec2{float(Width), float(Height)});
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
    state->counters["cpuTotal"] = cpuTotal;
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

// Rounds of frames of one entry without and with `extra` (begin(), the frame,
// end()), alternating which goes first and drawing the same frames in both
// runs of a round, each frame finished: counters give the ratio with /
// without as the min and median of the rounds and each side's median ms.
template <typename Begin, typename End>
void CompareFrames(benchmark::State& state, Begin begin, End end) {
  const float starts[3] = {1.0f, 11.0f, 19.0f};
  const float t0 = starts[state.range(0)];
  const char* roundsText = getenv("FRAME_COST_ROUNDS");
  const int rounds = roundsText ? std::max(1, std::atoi(roundsText)) : 15;
  constexpr int FramesPerRun = 8;
  auto run = [&](bool extra, int first) {
    double total = 0;
    for (int i = 0; i < FramesPerRun; ++i) {
      const Clock::time_point began = Clock::now();
      if (extra) begin();
      session->RenderFrame(t0 + float((first + i) % 300) / 60.0f);
      if (extra) end();
      glFinish();
      total += MillisecondsSince(began);
    }
    return total / FramesPerRun;
  };
  run(false, 0);  // settle
  run(true, 0);
  std::vector<double> ratios, plain, extra;
  for (auto _ : state) {
    for (int round = 0; round < rounds; ++round) {
      const bool extraFirst = round % 2 == 1;
      const int at = round * FramesPerRun;
      const double first = run(extraFirst, at), second = run(!extraFirst, at);
      const double with = extraFirst ? first : second, without = extraFirst ? second : first;
      plain.push_back(without);
      extra.push_back(with);
      ratios.push_back(with / without);
    }
  }
  auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  state.counters["ratioMin"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratioMedian"] = median(ratios);
  state.counters["plainMs"] = median(plain);
  state.counters["withMs"] = median(extra);
}

// --stats's GPU timing: the timer queries as the frame loop makes them,
// results read back frames later.
void FrameGpuTiming(benchmark::State& state) {
  if (!session && !Start(nullptr)) {
    state.SkipWithError("no session");
    return;
  }
  PassTimer timer(*gDrawing);
  if (!timer.Available()) {
    state.SkipWithError("the device has no timer queries");
    return;
  }
  PassTimer::FrameTimes times;
  uint64_t number = 0;
  CompareFrames(
      state,
      [&] {
        timer.BeginFrame(number++);
        gPassTimer = &timer;
      },
      [&] {
        gPassTimer = nullptr;
        timer.EndFrame();
        while (timer.TakeFinished(times)) benchmark::DoNotOptimize(times.count);
      });
  state.counters["dropped"] = double(timer.Dropped());
}
BENCHMARK(FrameGpuTiming)->Arg(0)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The on-screen display at its fullest as the player draws it after each
// frame: the status line, a message and the key list, into the window.
void FrameOnScreenDisplay(benchmark::State& state) {
  if (!session && !Start(nullptr)) {
    state.SkipWithError("no session");
    return;
  }
  OnScreenDisplay display(std::make_unique<TextOverlay>());
  display.ToggleStatusLine();
  display.ToggleKeyList();
  uint32_t now = 0;
  CompareFrames(
      state, [] {},
      [&] {
        now += 16;
        if (now % 1600 == 0) display.Show(now, "Volume %d %%", int(now / 16 % 100));
        display.FrameShown(now, 19.0f, 2, session->timeline.total);
        benchmark::DoNotOptimize(display.Draw(now, 0, Width, Height));
      });
}
BENCHMARK(FrameOnScreenDisplay)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// GL 1.x entry points are libGL's own symbols, not GLEW pointers: the engine's
// calls reach these through the linker's --wrap.
extern "C" {
void __real_glGenTextures(GLsizei, GLuint*);
void __real_glBindTexture(GLenum, GLuint);
void __real_glDeleteTextures(GLsizei, const GLuint*);
void __real_glTexImage2D(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
void __real_glTexSubImage2D(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*);
void __real_glTexParameteri(GLenum, GLenum, GLint);
void __real_glClear(GLbitfield);
void __real_glClearColor(GLfloat, GLfloat, GLfloat, GLfloat);
void __real_glViewport(GLint, GLint, GLsizei, GLsizei);
void __real_glDrawArrays(GLenum, GLint, GLsizei);
void __real_glDrawElements(GLenum, GLsizei, GLenum, const void*);
void __real_glEnable(GLenum);
void __real_glDisable(GLenum);
void __real_glBlendFunc(GLenum, GLenum);
void __real_glDepthMask(GLboolean);
void __real_glCullFace(GLenum);

void __wrap_glGenTextures(GLsizei n, GLuint* names) {
  __real_glGenTextures(n, names);
  for (GLsizei i = 0; i < n; ++i) Record("gentexture", {names[i]});
}
void __wrap_glBindTexture(GLenum target, GLuint name) {
  Record("bindtexture", {target, name});
  __real_glBindTexture(target, name);
}
void __wrap_glDeleteTextures(GLsizei n, const GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) Record("deletetexture", {names[i]});
  __real_glDeleteTextures(n, names);
}
void __wrap_glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                         GLint border, GLenum format, GLenum type, const void* data) {
  Record("teximage", {target, level, internalFormat, width, height, format, type, data != nullptr});
  __real_glTexImage2D(target, level, internalFormat, width, height, border, format, type, data);
}
void __wrap_glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                            GLenum format, GLenum type, const void* data) {
  Record("texsubimage", {target, level, x, y, width, height, format, type});
  __real_glTexSubImage2D(target, level, x, y, width, height, format, type, data);
}
void __wrap_glTexParameteri(GLenum target, GLenum name, GLint value) {
  Record("texparameter", {target, name, value});
  __real_glTexParameteri(target, name, value);
}
void __wrap_glClear(GLbitfield mask) {
  Record("clear", {mask});
  __real_glClear(mask);
}
void __wrap_glClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  Record("clearcolor", {FloatBits(r), FloatBits(g), FloatBits(b), FloatBits(a)});
  __real_glClearColor(r, g, b, a);
}
void __wrap_glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  Record("viewport", {x, y, width, height});
  __real_glViewport(x, y, width, height);
}
void __wrap_glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  Record("drawarrays", {mode, first, count});
  __real_glDrawArrays(mode, first, count);
}
void __wrap_glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* offset) {
  Record("drawelements", {mode, count, type, reinterpret_cast<intptr_t>(offset)});
  __real_glDrawElements(mode, count, type, offset);
}
void __wrap_glEnable(GLenum cap) {
  Record("enable", {cap});
  __real_glEnable(cap);
}
void __wrap_glDisable(GLenum cap) {
  Record("disable", {cap});
  __real_glDisable(cap);
}
void __wrap_glBlendFunc(GLenum source, GLenum destination) {
  Record("blendfunc", {source, destination});
  __real_glBlendFunc(source, destination);
}
void __wrap_glDepthMask(GLboolean on) {
  Record("depthmask", {on});
  __real_glDepthMask(on);
}
void __wrap_glCullFace(GLenum mode) {
  Record("cullface", {mode});
  __real_glCullFace(mode);
}
}  // extern "C"

namespace {

// The later entry points are GLEW's pointers: each is swapped for a recording
// one that calls what GLEW loaded.
PFNGLTEXIMAGE2DMULTISAMPLEPROC realTexImage2DMultisample;
PFNGLGENERATEMIPMAPPROC realGenerateMipmap;
PFNGLACTIVETEXTUREPROC realActiveTexture;
PFNGLGENFRAMEBUFFERSPROC realGenFramebuffers;
PFNGLBINDFRAMEBUFFERPROC realBindFramebuffer;
PFNGLDELETEFRAMEBUFFERSPROC realDeleteFramebuffers;
PFNGLFRAMEBUFFERTEXTURE2DPROC realFramebufferTexture2D;
PFNGLDRAWBUFFERSPROC realDrawBuffers;
PFNGLNAMEDFRAMEBUFFERDRAWBUFFERPROC realNamedFramebufferDrawBuffer;
PFNGLNAMEDFRAMEBUFFERREADBUFFERPROC realNamedFramebufferReadBuffer;
PFNGLBLITNAMEDFRAMEBUFFERPROC realBlitNamedFramebuffer;
PFNGLGENBUFFERSPROC realGenBuffers;
PFNGLBINDBUFFERPROC realBindBuffer;
PFNGLDELETEBUFFERSPROC realDeleteBuffers;
PFNGLBUFFERDATAPROC realBufferData;
PFNGLCREATESHADERPROC realCreateShader;
PFNGLSHADERSOURCEPROC realShaderSource;
PFNGLDELETESHADERPROC realDeleteShader;
PFNGLCREATEPROGRAMPROC realCreateProgram;
PFNGLATTACHSHADERPROC realAttachShader;
PFNGLDELETEPROGRAMPROC realDeleteProgram;
PFNGLUSEPROGRAMPROC realUseProgram;
PFNGLUNIFORM1IPROC realUniform1i;
PFNGLUNIFORM1FPROC realUniform1f;
PFNGLUNIFORM2FVPROC realUniform2fv;
PFNGLUNIFORM3FVPROC realUniform3fv;
PFNGLUNIFORM4FVPROC realUniform4fv;
PFNGLUNIFORMMATRIX4FVPROC realUniformMatrix4fv;
PFNGLMAPBUFFERPROC realMapBuffer;
PFNGLUNMAPBUFFERPROC realUnmapBuffer;
PFNGLVERTEXATTRIBPOINTERPROC realVertexAttribPointer;
PFNGLENABLEVERTEXATTRIBARRAYPROC realEnableVertexAttribArray;

// What is bound to each buffer target and how big each buffer is, so that the
// bytes the engine writes into a mapped buffer can be written down at unmap.
std::unordered_map<GLenum, GLuint> boundBuffers;
std::unordered_map<GLuint, GLsizeiptr> bufferSizes;
std::unordered_map<GLenum, void*> mappedBuffers;
PFNGLDRAWELEMENTSINSTANCEDPROC realDrawElementsInstanced;
PFNGLDRAWARRAYSINSTANCEDPROC realDrawArraysInstanced;

void GLAPIENTRY RecordTexImage2DMultisample(GLenum target, GLsizei samples, GLenum format, GLsizei width,
                                            GLsizei height, GLboolean fixed) {
  Record("teximagems", {target, samples, format, width, height, fixed});
  realTexImage2DMultisample(target, samples, format, width, height, fixed);
}
void GLAPIENTRY RecordGenerateMipmap(GLenum target) {
  Record("mipmap", {target});
  realGenerateMipmap(target);
}
void GLAPIENTRY RecordActiveTexture(GLenum unit) {
  Record("activetexture", {unit});
  realActiveTexture(unit);
}
void GLAPIENTRY RecordGenFramebuffers(GLsizei n, GLuint* names) {
  realGenFramebuffers(n, names);
  for (GLsizei i = 0; i < n; ++i) Record("genframebuffer", {names[i]});
}
void GLAPIENTRY RecordBindFramebuffer(GLenum target, GLuint name) {
  Record("bindframebuffer", {target, name});
  realBindFramebuffer(target, name);
}
void GLAPIENTRY RecordDeleteFramebuffers(GLsizei n, const GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) Record("deleteframebuffer", {names[i]});
  realDeleteFramebuffers(n, names);
}
void GLAPIENTRY RecordFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textureTarget, GLuint texture,
                                           GLint level) {
  Record("framebuffertexture", {target, attachment, textureTarget, texture, level});
  realFramebufferTexture2D(target, attachment, textureTarget, texture, level);
}
void GLAPIENTRY RecordDrawBuffers(GLsizei n, const GLenum* buffers) {
  Record("drawbuffers", {n, n > 0 ? buffers[0] : 0, n > 1 ? buffers[1] : 0});
  realDrawBuffers(n, buffers);
}
void GLAPIENTRY RecordNamedFramebufferDrawBuffer(GLuint framebuffer, GLenum buffer) {
  Record("fbdrawbuffer", {framebuffer, buffer});
  realNamedFramebufferDrawBuffer(framebuffer, buffer);
}
void GLAPIENTRY RecordNamedFramebufferReadBuffer(GLuint framebuffer, GLenum buffer) {
  Record("fbreadbuffer", {framebuffer, buffer});
  realNamedFramebufferReadBuffer(framebuffer, buffer);
}
void GLAPIENTRY RecordBlitNamedFramebuffer(GLuint source, GLuint destination, GLint sx0, GLint sy0, GLint sx1,
                                           GLint sy1, GLint dx0, GLint dy0, GLint dx1, GLint dy1, GLbitfield mask,
                                           GLenum filter) {
  Record("blit", {source, destination, sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter});
  realBlitNamedFramebuffer(source, destination, sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter);
}
void GLAPIENTRY RecordGenBuffers(GLsizei n, GLuint* names) {
  realGenBuffers(n, names);
  for (GLsizei i = 0; i < n; ++i) Record("genbuffer", {names[i]});
}
void GLAPIENTRY RecordBindBuffer(GLenum target, GLuint name) {
  Record("bindbuffer", {target, name});
  boundBuffers[target] = name;
  realBindBuffer(target, name);
}
void GLAPIENTRY RecordDeleteBuffers(GLsizei n, const GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) Record("deletebuffer", {names[i]});
  realDeleteBuffers(n, names);
}
void GLAPIENTRY RecordBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
  Record("bufferdata", {target, size, usage});
  bufferSizes[boundBuffers[target]] = size;
  realBufferData(target, size, data, usage);
}
GLuint GLAPIENTRY RecordCreateShader(GLenum type) {
  const GLuint shader = realCreateShader(type);
  Record("createshader", {type, shader});
  return shader;
}
void GLAPIENTRY RecordShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) {
  if (tracing) {
    std::string text;
    for (GLsizei i = 0; i < count; ++i)
      text.append(strings[i], lengths && lengths[i] >= 0 ? size_t(lengths[i]) : std::strlen(strings[i]));
    trace->Block("source", shader, text.data(), text.size());
  }
  realShaderSource(shader, count, strings, lengths);
}
void GLAPIENTRY RecordDeleteShader(GLuint shader) {
  Record("deleteshader", {shader});
  realDeleteShader(shader);
}
GLuint GLAPIENTRY RecordCreateProgram() {
  const GLuint program = realCreateProgram();
  Record("createprogram", {program});
  return program;
}
void GLAPIENTRY RecordAttachShader(GLuint program, GLuint shader) {
  Record("attach", {program, shader});
  realAttachShader(program, shader);
}
void GLAPIENTRY RecordDeleteProgram(GLuint program) {
  Record("deleteprogram", {program});
  realDeleteProgram(program);
}
void GLAPIENTRY RecordUseProgram(GLuint program) {
  Record("useprogram", {program});
  realUseProgram(program);
}
void GLAPIENTRY RecordUniform1i(GLint location, GLint value) {
  Record("uniform1i", {location, value});
  realUniform1i(location, value);
}
void GLAPIENTRY RecordUniform1f(GLint location, GLfloat value) {
  Record("uniform1f", {location, FloatBits(value)});
  realUniform1f(location, value);
}
// Vectors and matrices: one line per element of an array uniform.
void RecordFloats(const char* name, GLint location, GLsizei count, int size, const GLfloat* values) {
  if (!tracing) return;
  for (GLsizei i = 0; i < count; ++i) {
    const GLfloat* v = values + i * size;
    if (size == 16)
      trace->Call(name, {location + i, FloatBits(v[0]), FloatBits(v[1]), FloatBits(v[2]), FloatBits(v[3]),
                         FloatBits(v[4]), FloatBits(v[5]), FloatBits(v[6]), FloatBits(v[7]), FloatBits(v[8]),
                         FloatBits(v[9]), FloatBits(v[10]), FloatBits(v[11]), FloatBits(v[12]), FloatBits(v[13]),
                         FloatBits(v[14]), FloatBits(v[15])});
    else
      trace->Call(name, {location + i, FloatBits(v[0]), FloatBits(v[1]), FloatBits(size > 2 ? v[2] : 0),
                         FloatBits(size > 3 ? v[3] : 0)});
  }
}
void GLAPIENTRY RecordUniform2fv(GLint location, GLsizei count, const GLfloat* values) {
  RecordFloats("uniform2f", location, count, 2, values);
  realUniform2fv(location, count, values);
}
void GLAPIENTRY RecordUniform3fv(GLint location, GLsizei count, const GLfloat* values) {
  RecordFloats("uniform3f", location, count, 3, values);
  realUniform3fv(location, count, values);
}
void GLAPIENTRY RecordUniform4fv(GLint location, GLsizei count, const GLfloat* values) {
  RecordFloats("uniform4f", location, count, 4, values);
  realUniform4fv(location, count, values);
}
void GLAPIENTRY RecordUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* values) {
  // The engine's matrices go in as they are; a transposed one would be replayed untransposed.
  RecordFloats("uniformmatrix4", location, count, 16, values);
  realUniformMatrix4fv(location, count, transpose, values);
}
void* GLAPIENTRY RecordMapBuffer(GLenum target, GLenum access) {
  void* pointer = realMapBuffer(target, access);
  mappedBuffers[target] = pointer;
  return pointer;
}
GLboolean GLAPIENTRY RecordUnmapBuffer(GLenum target) {
  void* pointer = mappedBuffers[target];
  if (tracing && pointer) trace->Block("bufferbytes", target, pointer, size_t(bufferSizes[boundBuffers[target]]));
  mappedBuffers[target] = nullptr;
  return realUnmapBuffer(target);
}
void GLAPIENTRY RecordVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                          const void* offset) {
  Record("attribpointer", {index, size, type, normalized, stride, reinterpret_cast<intptr_t>(offset)});
  realVertexAttribPointer(index, size, type, normalized, stride, offset);
}
void GLAPIENTRY RecordEnableVertexAttribArray(GLuint index) {
  Record("enableattrib", {index});
  realEnableVertexAttribArray(index);
}
void GLAPIENTRY RecordDrawElementsInstanced(GLenum mode, GLsizei count, GLenum type, const void* offset,
                                            GLsizei instances) {
  Record("drawelementsinstanced", {mode, count, type, reinterpret_cast<intptr_t>(offset), instances});
  realDrawElementsInstanced(mode, count, type, offset, instances);
}
void GLAPIENTRY RecordDrawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instances) {
  Record("drawarraysinstanced", {mode, first, count, instances});
  realDrawArraysInstanced(mode, first, count, instances);
}

template <typename Pointer>
void Swap(Pointer& glewEntry, Pointer& real, Pointer recording) {
  if (glewEntry == recording) return;
  real = glewEntry;
  glewEntry = recording;
}

void InstallRecorders() {
  Swap(__glewTexImage2DMultisample, realTexImage2DMultisample, RecordTexImage2DMultisample);
  Swap(__glewGenerateMipmap, realGenerateMipmap, RecordGenerateMipmap);
  Swap(__glewActiveTexture, realActiveTexture, RecordActiveTexture);
  Swap(__glewGenFramebuffers, realGenFramebuffers, RecordGenFramebuffers);
  Swap(__glewBindFramebuffer, realBindFramebuffer, RecordBindFramebuffer);
  Swap(__glewDeleteFramebuffers, realDeleteFramebuffers, RecordDeleteFramebuffers);
  Swap(__glewFramebufferTexture2D, realFramebufferTexture2D, RecordFramebufferTexture2D);
  Swap(__glewDrawBuffers, realDrawBuffers, RecordDrawBuffers);
  Swap(__glewNamedFramebufferDrawBuffer, realNamedFramebufferDrawBuffer, RecordNamedFramebufferDrawBuffer);
  Swap(__glewNamedFramebufferReadBuffer, realNamedFramebufferReadBuffer, RecordNamedFramebufferReadBuffer);
  Swap(__glewBlitNamedFramebuffer, realBlitNamedFramebuffer, RecordBlitNamedFramebuffer);
  Swap(__glewGenBuffers, realGenBuffers, RecordGenBuffers);
  Swap(__glewBindBuffer, realBindBuffer, RecordBindBuffer);
  Swap(__glewDeleteBuffers, realDeleteBuffers, RecordDeleteBuffers);
  Swap(__glewBufferData, realBufferData, RecordBufferData);
  Swap(__glewCreateShader, realCreateShader, RecordCreateShader);
  Swap(__glewShaderSource, realShaderSource, RecordShaderSource);
  Swap(__glewDeleteShader, realDeleteShader, RecordDeleteShader);
  Swap(__glewCreateProgram, realCreateProgram, RecordCreateProgram);
  Swap(__glewAttachShader, realAttachShader, RecordAttachShader);
  Swap(__glewDeleteProgram, realDeleteProgram, RecordDeleteProgram);
  Swap(__glewUseProgram, realUseProgram, RecordUseProgram);
  Swap(__glewUniform1i, realUniform1i, RecordUniform1i);
  Swap(__glewUniform1f, realUniform1f, RecordUniform1f);
  Swap(__glewUniform2fv, realUniform2fv, RecordUniform2fv);
  Swap(__glewUniform3fv, realUniform3fv, RecordUniform3fv);
  Swap(__glewUniform4fv, realUniform4fv, RecordUniform4fv);
  Swap(__glewUniformMatrix4fv, realUniformMatrix4fv, RecordUniformMatrix4fv);
  Swap(__glewMapBuffer, realMapBuffer, RecordMapBuffer);
  Swap(__glewUnmapBuffer, realUnmapBuffer, RecordUnmapBuffer);
  Swap(__glewVertexAttribPointer, realVertexAttribPointer, RecordVertexAttribPointer);
  Swap(__glewEnableVertexAttribArray, realEnableVertexAttribArray, RecordEnableVertexAttribArray);
  Swap(__glewDrawElementsInstanced, realDrawElementsInstanced, RecordDrawElementsInstanced);
  Swap(__glewDrawArraysInstanced, realDrawArraysInstanced, RecordDrawArraysInstanced);
}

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
    // Only for a trace: the timed start-ups call GL straight through GLEW.
    if (getenv("STARTUP_TRACE")) InstallRecorders();
  }
  return result;
}
