#include "driver/Options.h"
#include "driver/Modes.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool ParseFloat(const char* text, float& out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  double value = std::strtod(text, &end);
  if (*end || errno == ERANGE || !std::isfinite(value) || std::fabs(value) > 1e6) return false;
  out = static_cast<float>(value);
  return true;
}

bool ParseInt(const char* text, int low, int high, int& out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  if (*end || errno == ERANGE || value < low || value > high) return false;
  out = static_cast<int>(value);
  return true;
}

bool ParseSize(const char* text, int& width, int& height) {
  if (!text) return false;
  const char* x = std::strchr(text, 'x');
  if (!x) return false;
  std::string w(text, x);
  return ParseInt(w.c_str(), 16, 8192, width) && ParseInt(x + 1, 16, 8192, height);
}

}  // namespace

const char* Usage() {
  return "usage: demoplayer [options]   (run from the folder that holds data/)\n"
         "  (no options)              play the demo fullscreen at 1920x1080 with music\n"
         "  --windowed                a window of the render size instead of fullscreen\n"
         "  --size WxH                render size (default 1920x1080)\n"
         "  --start SECONDS           begin at that demo time\n"
         "  --loop                    start again at the end instead of exiting\n"
         "  --mute                    open no audio device\n"
         "  --from S --to E           play only that section (with --loop, again and again)\n"
         "  --watch                   reload documents and stubs when they are saved; r reloads all\n"
         "  --frame SECONDS --out FILE.png\n"
         "                            render the frame of that demo time off-screen to a PNG\n"
         "  --capture OUT --fps N [--from S] [--to S]\n"
         "                            render every frame at t = S + k/N off-screen; OUT is a\n"
         "                            folder (numbered PNGs) or a .mp4/.mkv/.webm file (with music)\n"
         "  --check                   load stubs and documents, build every pass, report; exit 1\n"
         "                            on any missing part, failed pass or error line\n"
         "  --help, --version\n";
}

bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
  bool frame = false, capture = false, check = false, haveOut = false, haveFps = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    auto needValue = [&](bool ok) {
      if (!ok) error = "bad or missing value for " + arg;
      else ++i;
      return ok;
    };
    if (arg == "--help") {
      options.mode = Options::Mode::Help;
      return true;
    } else if (arg == "--version") {
      options.mode = Options::Mode::Version;
      return true;
    } else if (arg == "--windowed") {
      options.windowed = true;
    } else if (arg == "--loop") {
      options.loop = true;
    } else if (arg == "--mute") {
      options.mute = true;
    } else if (arg == "--watch") {
      options.watch = true;
    } else if (arg == "--check") {
      check = true;
    } else if (arg == "--size") {
      if (!needValue(ParseSize(value, options.width, options.height))) return false;
    } else if (arg == "--start") {
      if (!needValue(ParseFloat(value, options.start) && options.start >= 0)) return false;
    } else if (arg == "--frame") {
      frame = true;
      if (!needValue(ParseFloat(value, options.frameTime) && options.frameTime >= 0)) return false;
    } else if (arg == "--out") {
      haveOut = true;
      if (!needValue(value && *value)) return false;
      options.out = value;
    } else if (arg == "--capture") {
      capture = true;
      if (!needValue(value && *value)) return false;
      options.capture = value;
    } else if (arg == "--fps") {
      haveFps = true;
      if (!needValue(ParseInt(value, 1, 240, options.fps))) return false;
    } else if (arg == "--from") {
      if (!needValue(ParseFloat(value, options.from) && options.from >= 0)) return false;
    } else if (arg == "--to") {
      if (!needValue(ParseFloat(value, options.to) && options.to >= 0)) return false;
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  if (int(frame) + int(capture) + int(check) > 1) {
    error = "--frame, --capture and --check exclude each other";
    return false;
  }
  if (frame && !haveOut) {
    error = "--frame needs --out FILE.png";
    return false;
  }
  if (haveOut && !frame) {
    error = "--out belongs to --frame";
    return false;
  }
  if (capture && !haveFps) {
    error = "--capture needs --fps N";
    return false;
  }
  if (options.to >= 0 && options.to < options.from) {
    error = "--to is before --from";
    return false;
  }
  if (frame) options.mode = Options::Mode::Frame;
  if (capture) options.mode = Options::Mode::Capture;
  if (check) options.mode = Options::Mode::Check;
  return true;
}

const char* DemoVersion() { return DEMO_VERSION; }
