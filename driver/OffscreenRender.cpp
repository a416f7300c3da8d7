// --frame and --capture: deterministic off-screen rendering at fixed demo
// times, independent of how fast frames render. No visible window and no
// audio device are opened.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "base/System.h"
#include "driver/Modes.h"
#include "driver/Startup.h"
#include "platform/PngWriter.h"
#include "platform/Signals.h"

namespace {

bool OpenOffscreen(const Options& options, Session& session) {
  if (!session.OpenOffscreen(options.width, options.height)) return false;
  session.Load(false);
  return true;
}

bool EndsWith(const std::string& text, const char* suffix) {
  std::string s(suffix);
  return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

void ShowProgress(int done, int total, std::chrono::steady_clock::time_point began) {
  const int width = 30;
  int filled = total > 0 ? done * width / total : width;
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  double eta = done > 0 ? elapsed / done * (total - done) : 0;
  // On standard output: standard error carries the log lines.
  std::fprintf(stdout, "\r[%.*s%.*s] %3d%% frame %d/%d, ETA %d:%02d ", filled,
               "##############################", width - filled, "..............................",
               total > 0 ? done * 100 / total : 100, done, total, int(eta) / 60, int(eta) % 60);
  if (done == total) std::fprintf(stdout, "\n");
  std::fflush(stdout);
}

// The ffmpeg command that takes raw RGBA frames (bottom row first) on its
// standard input and muxes the music so it starts at demo time 10 s.
std::string VideoCommand(const Options& options, float musicStart, double duration) {
  std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
  std::string command = "ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt rgba -s " + size +
                        " -framerate " + std::to_string(options.fps) + " -i -";
  std::string music = System::NarrowPath(kMusicFile);
  bool withMusic = access(music.c_str(), R_OK) == 0;
  std::string filters = "[0:v]vflip,format=yuv420p[v]";
  if (withMusic) {
    double offset = double(musicStart) - double(options.from);  // video seconds until the music starts
    if (offset < 0) command += " -ss " + std::to_string(-offset);
    command += " -i " + ShellQuote(music);
    int delay = offset > 0 ? int(std::lround(offset * 1000)) : 0;
    filters += ";[1:a]adelay=" + std::to_string(delay) + "|" + std::to_string(delay) + ",apad[a]";
  }
  command += " -filter_complex \"" + filters + "\" -map \"[v]\"";
  if (withMusic) command += " -map \"[a]\"";
  if (EndsWith(options.capture, ".webm"))
    command += " -c:v libvpx-vp9 -b:v 0 -crf 33 -deadline realtime -cpu-used 8 -row-mt 1 -c:a libopus -b:a 160k";
  else
    command += " -c:v libx264 -preset veryfast -crf 18 -c:a aac -b:a 192k";
  char seconds[32];
  std::snprintf(seconds, sizeof(seconds), "%.3f", duration);
  command += std::string(" -t ") + seconds + " " + ShellQuote(options.capture);
  return command;
}

}  // namespace

int RunFrame(const Options& options) {
  Session session;
  if (!OpenOffscreen(options, session)) return 1;
  session.RenderFrame(options.frameTime);
  std::vector<uint8_t> pixels(size_t(options.width) * options.height * 4);
  session.ReadPixels(pixels.data());
  if (!WritePng(options.out.c_str(), options.width, options.height, pixels.data(), true)) {
    std::fprintf(stderr, "demoplayer: cannot write %s\n", options.out.c_str());
    return 1;
  }
  return 0;
}

int RunCapture(const Options& options) {
  Session session;
  if (!OpenOffscreen(options, session)) return 1;
  float end = options.to >= 0 ? options.to : session.timeline.total;
  // The end is inclusive; compare the frame times as rendered (float), so an
  // end such as 10.4 that float cannot hold exactly still gets its frame.
  int frames = 0;
  while (float(options.from + double(frames) / options.fps) <= end) ++frames;

  bool video = EndsWith(options.capture, ".mp4") || EndsWith(options.capture, ".mkv") ||
               EndsWith(options.capture, ".webm");
  FILE* pipe = nullptr;
  if (video) {
    float musicStart = session.timeline.entries.size() > 1 ? session.timeline.entries[1].start : 0;
    std::string command = VideoCommand(options, musicStart, double(frames) / options.fps);
    pipe = popen(command.c_str(), "w");
    if (!pipe) {
      std::fprintf(stderr, "demoplayer: cannot start ffmpeg\n");
      return 1;
    }
  } else {
    mkdir(options.capture.c_str(), 0755);
    struct stat info;
    if (stat(options.capture.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      std::fprintf(stderr, "demoplayer: cannot use %s as a frame folder\n", options.capture.c_str());
      return 1;
    }
  }

  // SIGINT/SIGTERM (handlers installed with the window) end the capture
  // early with what was written so far. An ffmpeg that ended first then
  // fails our write instead of killing us with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<uint8_t> pixels(size_t(options.width) * options.height * 4);
  auto began = std::chrono::steady_clock::now();
  bool ok = true;
  int written = 0;
  for (int k = 0; k < frames && ok && !QuitSignalReceived(); ++k) {
    float t = float(options.from + double(k) / options.fps);
    session.RenderFrame(t);
    session.ReadPixels(pixels.data());
    if (pipe) {
      ok = fwrite(pixels.data(), 1, pixels.size(), pipe) == pixels.size();
    } else {
      char name[32];
      std::snprintf(name, sizeof(name), "/%06d.png", k);
      ok = WritePng((options.capture + name).c_str(), options.width, options.height, pixels.data(), true);
    }
    if (ok) ++written;
    ShowProgress(k + 1, frames, began);
  }
  if (pipe && pclose(pipe) != 0) ok = false;
  if (QuitSignalReceived()) {
    std::fprintf(stdout, "\n");
    std::fprintf(stderr, "demoplayer: interrupted; %s holds the first %d of %d frames\n", options.capture.c_str(),
                 written, frames);
    return 0;
  }
  if (!ok) {
    std::fprintf(stderr, "demoplayer: writing %s failed\n", options.capture.c_str());
    return 1;
  }
  return 0;
}
