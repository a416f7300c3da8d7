// demoplayer: with no arguments, plays the demo fullscreen with music.
#include <cstdio>
#include <string>

#include "base/Logger.h"
#include "driver/Modes.h"

// Subscribes the log output before anything else runs, then parses the command line and lets the
// mode pick the runner whose result becomes the exit code. Play leaves the switch for RunPlayer,
// and a command line that fails to parse returns 2.
int main(int argc, char** argv) {
  GetLogger().Subscribe(DebugOutputDelegate());

  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "demoplayer: %s\n%s", error.c_str(), Usage());
    return 2;
  }
  switch (options.mode) {
    case Options::Mode::Help: std::fputs(Usage(), stdout); return 0;
    case Options::Mode::Version: std::printf("demoplayer %s\n", DemoVersion()); return 0;
    case Options::Mode::Frame: return RunFrame(options);
    case Options::Mode::Capture: return RunCapture(options);
    case Options::Mode::Check: return RunCheck(options);
    case Options::Mode::Play: break;
  }
  return RunPlayer(options);
}
