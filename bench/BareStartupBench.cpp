// The bare-GL reference for the player's start-up: the same off-screen SDL
// window and OpenGL 4.5 core context as the player, then the GL work of the
// engine's start-up replayed from a trace (STARTUP_TRACE=FILE, written by
// StartupBench): the same textures, buffers (with the same vertex and index
// bytes) and framebuffers, the same shader sources compiled and linked in
// order, and the first frame's clears, blits, uniforms and draws. No
// documents, no graphs, no shader building: what is left is what any program
// showing this demo must ask of the driver.
//
// Counters in milliseconds, like StartupBench's: window, replay (everything
// after the window, ended by glFinish), total, glCompile (inside
// glCompileShader, glLinkProgram and their status queries), programs.
// bench/startup.sh runs the two alternately and gives the ratios.
#include <GL/glew.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "StartupTiming.h"
#include "StartupTrace.h"

namespace {

using Clock = StartupClock;

const int Width = 1920, Height = 1080;

// As the player's window: hidden, off-screen driver, 4.5 core, no depth buffer.
bool OpenWindow(std::string& error) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = SDL_GetError();
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Width, Height,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window || !SDL_GL_CreateContext(window)) {
    error = SDL_GetError();
    return false;
  }
  glewExperimental = GL_TRUE;
  const GLenum result = glewInit();
  if (result != GLEW_OK && result != GLEW_ERROR_NO_GLX_DISPLAY) {
    error = "glewInit failed";
    return false;
  }
  // A core profile draws only with a vertex array bound; the player's window binds one too.
  GLuint vertexArray = 0;
  glGenVertexArrays(1, &vertexArray);
  glBindVertexArray(vertexArray);
  return true;
}

// Engine names to ours, one table per kind of object; 0 stays 0.
struct Names {
  std::unordered_map<long long, GLuint> textures, framebuffers, buffers, shaders, programs;
  static GLuint Of(const std::unordered_map<long long, GLuint>& table, long long name) {
    auto found = table.find(name);
    return found == table.end() ? 0 : found->second;
  }
};

double compileMilliseconds = 0;
int linkedPrograms = 0;

template <typename Call>
void Timed(Call call) {
  Clock::time_point start = Clock::now();
  call();
  compileMilliseconds += MillisecondsSince(start);
}

// Replays the trace; false with the call's name when one is not known, so a
// trace from a newer StartupBench is not silently half-replayed.
bool Replay(const std::vector<TraceCall>& calls, std::string& error) {
  Names names;
  std::vector<unsigned char> zeros;
  for (const TraceCall& call : calls) {
    const std::vector<long long>& a = call.args;
    const std::string& n = call.name;
    if (n == "gentexture") {
      GLuint texture = 0;
      glGenTextures(1, &texture);
      names.textures[a[0]] = texture;
    } else if (n == "bindtexture") {
      glBindTexture(GLenum(a[0]), Names::Of(names.textures, a[1]));
    } else if (n == "deletetexture") {
      const GLuint texture = Names::Of(names.textures, a[0]);
      glDeleteTextures(1, &texture);
    } else if (n == "teximage" || n == "texsubimage") {
      const bool whole = n == "teximage";
      const long long width = whole ? a[3] : a[4], height = whole ? a[4] : a[5];
      const void* data = nullptr;
      if (!whole || a[7]) {
        // Contents do not matter, only that the driver copies as many bytes.
        zeros.resize(std::max<size_t>(zeros.size(), size_t(width * height) * 16));
        data = zeros.data();
      }
      if (whole)
        glTexImage2D(GLenum(a[0]), GLint(a[1]), GLint(a[2]), GLsizei(width), GLsizei(height), 0, GLenum(a[5]),
                     GLenum(a[6]), data);
      else
        glTexSubImage2D(GLenum(a[0]), GLint(a[1]), GLint(a[2]), GLint(a[3]), GLsizei(width), GLsizei(height),
                        GLenum(a[6]), GLenum(a[7]), data);
    } else if (n == "teximagems") {
      glTexImage2DMultisample(GLenum(a[0]), GLsizei(a[1]), GLenum(a[2]), GLsizei(a[3]), GLsizei(a[4]),
                              GLboolean(a[5]));
    } else if (n == "texparameter") {
      glTexParameteri(GLenum(a[0]), GLenum(a[1]), GLint(a[2]));
    } else if (n == "mipmap") {
      glGenerateMipmap(GLenum(a[0]));
    } else if (n == "activetexture") {
      glActiveTexture(GLenum(a[0]));
    } else if (n == "genframebuffer") {
      GLuint framebuffer = 0;
      glGenFramebuffers(1, &framebuffer);
      names.framebuffers[a[0]] = framebuffer;
    } else if (n == "bindframebuffer") {
      glBindFramebuffer(GLenum(a[0]), Names::Of(names.framebuffers, a[1]));
    } else if (n == "deleteframebuffer") {
      const GLuint framebuffer = Names::Of(names.framebuffers, a[0]);
      glDeleteFramebuffers(1, &framebuffer);
    } else if (n == "framebuffertexture") {
      glFramebufferTexture2D(GLenum(a[0]), GLenum(a[1]), GLenum(a[2]), Names::Of(names.textures, a[3]),
                             GLint(a[4]));
    } else if (n == "drawbuffers") {
      const GLenum buffers[2] = {GLenum(a[1]), GLenum(a[2])};
      glDrawBuffers(GLsizei(a[0]), buffers);
    } else if (n == "fbdrawbuffer") {
      glNamedFramebufferDrawBuffer(Names::Of(names.framebuffers, a[0]), GLenum(a[1]));
    } else if (n == "fbreadbuffer") {
      glNamedFramebufferReadBuffer(Names::Of(names.framebuffers, a[0]), GLenum(a[1]));
    } else if (n == "blit") {
      glBlitNamedFramebuffer(Names::Of(names.framebuffers, a[0]), Names::Of(names.framebuffers, a[1]), GLint(a[2]),
                             GLint(a[3]), GLint(a[4]), GLint(a[5]), GLint(a[6]), GLint(a[7]), GLint(a[8]),
                             GLint(a[9]), GLbitfield(a[10]), GLenum(a[11]));
    } else if (n == "genbuffer") {
      GLuint buffer = 0;
      glGenBuffers(1, &buffer);
      names.buffers[a[0]] = buffer;
    } else if (n == "bindbuffer") {
      glBindBuffer(GLenum(a[0]), Names::Of(names.buffers, a[1]));
    } else if (n == "deletebuffer") {
      const GLuint buffer = Names::Of(names.buffers, a[0]);
      glDeleteBuffers(1, &buffer);
    } else if (n == "bufferdata") {
      glBufferData(GLenum(a[0]), GLsizeiptr(a[1]), nullptr, GLenum(a[2]));
    } else if (n == "bufferbytes") {
      // The engine maps and fills; one upload of the same bytes is the bare way.
      glBufferSubData(GLenum(a[0]), 0, GLsizeiptr(call.bytes.size()), call.bytes.data());
    } else if (n == "attribpointer") {
      glVertexAttribPointer(GLuint(a[0]), GLint(a[1]), GLenum(a[2]), GLboolean(a[3]), GLsizei(a[4]),
                            reinterpret_cast<const void*>(intptr_t(a[5])));
    } else if (n == "enableattrib") {
      glEnableVertexAttribArray(GLuint(a[0]));
    } else if (n == "createshader") {
      names.shaders[a[1]] = glCreateShader(GLenum(a[0]));
    } else if (n == "source") {
      const GLchar* text = call.bytes.data();
      const GLint length = GLint(call.bytes.size());
      glShaderSource(Names::Of(names.shaders, a[0]), 1, &text, &length);
    } else if (n == "compile") {
      Timed([&] { glCompileShader(Names::Of(names.shaders, a[0])); });
    } else if (n == "shaderstatus") {
      GLint status = 0;
      Timed([&] { glGetShaderiv(Names::Of(names.shaders, a[0]), GL_COMPILE_STATUS, &status); });
    } else if (n == "deleteshader") {
      glDeleteShader(Names::Of(names.shaders, a[0]));
    } else if (n == "createprogram") {
      names.programs[a[0]] = glCreateProgram();
    } else if (n == "attach") {
      glAttachShader(Names::Of(names.programs, a[0]), Names::Of(names.shaders, a[1]));
    } else if (n == "link") {
      ++linkedPrograms;
      Timed([&] { glLinkProgram(Names::Of(names.programs, a[0])); });
    } else if (n == "programstatus") {
      GLint status = 0;
      Timed([&] { glGetProgramiv(Names::Of(names.programs, a[0]), GL_LINK_STATUS, &status); });
    } else if (n == "deleteprogram") {
      glDeleteProgram(Names::Of(names.programs, a[0]));
    } else if (n == "useprogram") {
      glUseProgram(Names::Of(names.programs, a[0]));
    } else if (n == "uniform1i") {
      glUniform1i(GLint(a[0]), GLint(a[1]));
    } else if (n == "uniform1f") {
      glUniform1f(GLint(a[0]), BitsFloat(a[1]));
    } else if (n == "uniform2f" || n == "uniform3f" || n == "uniform4f") {
      const float v[4] = {BitsFloat(a[1]), BitsFloat(a[2]), BitsFloat(a[3]), BitsFloat(a[4])};
      if (n == "uniform2f") glUniform2fv(GLint(a[0]), 1, v);
      else if (n == "uniform3f") glUniform3fv(GLint(a[0]), 1, v);
      else glUniform4fv(GLint(a[0]), 1, v);
    } else if (n == "uniformmatrix4") {
      float m[16];
      for (int i = 0; i < 16; ++i) m[i] = BitsFloat(a[1 + i]);
      glUniformMatrix4fv(GLint(a[0]), 1, GL_FALSE, m);
    } else if (n == "drawarrays") {
      glDrawArrays(GLenum(a[0]), GLint(a[1]), GLsizei(a[2]));
    } else if (n == "drawelements") {
      glDrawElements(GLenum(a[0]), GLsizei(a[1]), GLenum(a[2]), reinterpret_cast<const void*>(intptr_t(a[3])));
    } else if (n == "drawarraysinstanced") {
      glDrawArraysInstanced(GLenum(a[0]), GLint(a[1]), GLsizei(a[2]), GLsizei(a[3]));
    } else if (n == "drawelementsinstanced") {
      glDrawElementsInstanced(GLenum(a[0]), GLsizei(a[1]), GLenum(a[2]), reinterpret_cast<const void*>(intptr_t(a[3])),
                              GLsizei(a[4]));
    } else if (n == "clear") {
      glClear(GLbitfield(a[0]));
    } else if (n == "clearcolor") {
      glClearColor(BitsFloat(a[0]), BitsFloat(a[1]), BitsFloat(a[2]), BitsFloat(a[3]));
    } else if (n == "viewport") {
      glViewport(GLint(a[0]), GLint(a[1]), GLsizei(a[2]), GLsizei(a[3]));
    } else if (n == "enable") {
      glEnable(GLenum(a[0]));
    } else if (n == "disable") {
      glDisable(GLenum(a[0]));
    } else if (n == "blendfunc") {
      glBlendFunc(GLenum(a[0]), GLenum(a[1]));
    } else if (n == "depthmask") {
      glDepthMask(GLboolean(a[0]));
    } else if (n == "cullface") {
      glCullFace(GLenum(a[0]));
    } else {
      error = "unknown call in the trace: " + n;
      return false;
    }
  }
  return true;
}

void BareStartupToFirstFrame(benchmark::State& state) {
  const char* path = std::getenv("STARTUP_TRACE");
  if (!path) {
    state.SkipWithError("set STARTUP_TRACE to a trace written by StartupBench");
    return;
  }
  std::vector<TraceCall> calls;
  std::string error;
  if (!ReadStartupTrace(path, calls, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    const double cpuStart = ProcessCpuMilliseconds();
    if (!OpenWindow(error)) {
      state.SkipWithError(("no OpenGL context: " + error).c_str());
      return;
    }
    const double window = MillisecondsSince(start);
    Clock::time_point phase = Clock::now();
    if (!Replay(calls, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    glFinish();
    const double replay = MillisecondsSince(phase);
    state.counters["window"] = window;
    state.counters["replay"] = replay;
    state.counters["total"] = MillisecondsSince(start);
    state.counters["cpuTotal"] = ProcessCpuMilliseconds() - cpuStart;
    state.counters["glCompile"] = compileMilliseconds;
    state.counters["programs"] = linkedPrograms;
    state.counters["glErrors"] = glGetError() != GL_NO_ERROR;
  }
}
// Once per process: the driver's shader cache must see each source once.
BENCHMARK(BareStartupToFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
