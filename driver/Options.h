// The player's command line. With no arguments the player plays the demo
// fullscreen at 1920x1080 with music.
#pragma once

#include <string>

struct Options {
  enum class Mode { Play, Frame, Capture, Check, Help, Version };
  Mode mode = Mode::Play;

  bool windowed = false;
  int width = 1920, height = 1080;  // render size
  float start = 0;                  // demo seconds
  bool loop = false;
  bool mute = false;
  bool watch = false;  // reload documents and stubs when rewritten

  float frameTime = 0;   // --frame
  std::string out;       // --out (PNG) for --frame
  std::string capture;   // --capture: a folder, or a .mp4/.mkv/.webm file
  int fps = 0;
  float from = 0;         // --capture, or a section played (with --loop, rehearsed)
  float to = -1;         // below 0: the end of the timeline
};

// Parses argv; false with a message in error for an unknown option or a bad
// value (the caller prints usage and exits 2).
bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error);
const char* Usage();
