// Live development: from the close of a rewritten document to the end of the
// first frame that shows the new version, for each shipped document, in the
// player's own way (the file watch polled once per frame, frames rendered
// while the write settles, the reload and its warm-up, then the frame),
// off-screen at the render size given by LIVE_BENCH_SIZE (default 1920x1080)
// on whatever OpenGL the machine offers.
//
// The reference, interleaved round by round in the same process, is the
// loading part of a restart: every document and the stubs and post-processing
// loaded afresh with a first frame (a restart also pays for the window, the
// GL context and the audio start-up, which are not counted). The documents
// are rewritten with their own text, so Mesa's shader cache may already hold
// their programs, as it does for every pass an edit leaves alone.
//
// Counters: <document>_min / _median in milliseconds, restart_min / _median,
// ratio_<document> = median latency / median restart, and frame_median, one
// plain frame of the entry (the latency is a load plus a few frames: those
// rendered while the write settles, the warm-up and the frame shown).
#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/desktop/LiveReload.h"
#include "driver/Session.h"
#include "driver/desktop/SessionSDL.h"
#include "platform/desktop/FileWatch.h"

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

double MillisecondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

uint32_t NowMilliseconds() {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch()).count());
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void LiveReloadToFirstFrame(benchmark::State& state) {
  const fs::path source =
      fs::exists("data/megtolt.grf") ? fs::current_path() : fs::path(DEMO_SOURCE_DIR);
  const fs::path scratch = fs::temp_directory_path() / ("demo_live_bench_" + std::to_string(getpid()));
  fs::create_directories(scratch / "data");
  fs::copy(source / "data", scratch / "data", fs::copy_options::recursive | fs::copy_options::skip_symlinks);
  const fs::path previous = fs::current_path();
  fs::current_path(scratch);

  int width = 1920, height = 1080;
  if (const char* size = std::getenv("LIVE_BENCH_SIZE")) std::sscanf(size, "%dx%d", &width, &height);
  {
    Session session;
    if (!OpenSessionOffscreen(session, width, height)) {
      state.SkipWithError("no OpenGL context");
      fs::current_path(previous);
      return;
    }
    session.Load(false);
    LiveReload reload(session.timeline, &session.output, DemoSources());
    FileWatch watch;
    std::string error;
    for (const std::string& folder : reload.Folders())
      if (!watch.AddFolder(folder, error)) state.SkipWithError(error.c_str());

    const std::vector<std::string> documents = {"data/megtolt.grf", "data/megpirosodik.grf", "data/end.grf"};
    std::vector<std::vector<double>> latencies(documents.size());
    std::vector<double> restarts, frames;
    std::vector<std::string> changed;
    const int rounds = state.range(0);
    for (auto _ : state) {
      for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < documents.size(); ++i) {
          const float t = session.timeline.entries[i].start + 1.0f;
          const SteadyClock::time_point frame = SteadyClock::now();
          session.RenderFrame(t);
          glFinish();
          frames.push_back(MillisecondsSince(frame));
          std::string text;
          {
            std::ifstream in(documents[i], std::ios::binary);
            std::stringstream buffer;
            buffer << in.rdbuf();
            text = buffer.str();
          }
          {
            std::ofstream out(documents[i], std::ios::binary | std::ios::trunc);
            out << text;
          }
          const SteadyClock::time_point closed = SteadyClock::now();
          bool swapped = false;
          while (!swapped && MillisecondsSince(closed) < 30000) {
            changed.clear();
            watch.Poll(NowMilliseconds(), changed);
            for (const std::string& path : changed) swapped |= reload.FileChanged(path, t);
            session.RenderFrame(t);
            glFinish();
          }
          latencies[i].push_back(MillisecondsSince(closed));
        }
        const SteadyClock::time_point start = SteadyClock::now();
        reload.ReloadAll(0.5f);
        session.RenderFrame(0.5f);
        glFinish();
        restarts.push_back(MillisecondsSince(start));
      }
    }
    const double restart = Median(restarts);
    state.counters["restart_min"] = *std::min_element(restarts.begin(), restarts.end());
    state.counters["restart_median"] = restart;
    state.counters["frame_median"] = Median(frames);
    for (size_t i = 0; i < documents.size(); ++i) {
      const std::string name = fs::path(documents[i]).stem().string();
      const double median = Median(latencies[i]);
      state.counters[name + "_min"] = *std::min_element(latencies[i].begin(), latencies[i].end());
      state.counters[name + "_median"] = median;
      state.counters["ratio_" + name] = median / restart;
    }
    if (reload.HasError()) state.SkipWithError("a reload was refused");
  }
  fs::current_path(previous);
  fs::remove_all(scratch);
}
BENCHMARK(LiveReloadToFirstFrame)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
