// The player's command line. With no arguments the player plays the demo
// fullscreen at 1920x1080 with music. Every option belongs to the modes it
// changes; giving it to another mode is a usage error, not silently ignored.
#pragma once

#include <string>

struct Options {
  enum class Mode { Play, Frame, Capture, Check, Graph, ListAudioDevices, Help, Version };
  Mode mode = Mode::Play;
  enum class Verbosity { Quiet, Normal, Verbose };
  Verbosity verbosity = Verbosity::Normal;  // -q: errors only; default: warnings and errors; -v: all

  std::string dataFolder;           // --data; empty: look for data/ in the usual places
  bool windowed = false;
  int width = 1920, height = 1080;  // render size
  bool sizeGiven = false;           // --size was given
  bool measure = false;             // --measure: choose the render size afresh, not as remembered
  float start = 0;                  // demo seconds
  bool loop = false;
  bool mute = false;
  bool vsync = true;
  int display = 0;                  // monitor for fullscreen
  std::string audioDevice;          // a device number (from 1) or name; empty: the default
  int volume = 100;                 // percent
  bool watch = false;               // reload documents and stubs when rewritten
  bool stats = false;               // print frame statistics at exit
  std::string statsPlot;            // --stats-plot: the frame times as an SVG at exit

  float frameTime = 0;   // --frame
  std::string out;       // --out: the PNG of --frame, the DOT of --graph (none: standard output)
  std::string graph;     // --graph: the document to draw
  std::string capture;   // --capture: a folder, or a .mp4/.mkv/.webm file
  int fps = 0;
  float from = 0;        // --capture, or a section played (with --loop, rehearsed)
  float to = -1;         // below 0: the end of the timeline
};

// Parses argv; false with a one-line message in error for an unknown option,
// a bad value or an option that does not apply to the chosen mode (the
// caller prints it with a hint to --help and exits 2). demoLength bounds
// --start and --from.
bool ParseOptions(int argc, const char* const* argv, float demoLength, Options& options, std::string& error);
const char* Usage();
// The values --size and the time options take (also the web page's): "WxH"
// with each from 16 to 8192, and seconds from 0.
bool ParseSize(const char* text, int& width, int& height);
bool ParseSeconds(const char* text, float& seconds);
// A --capture target that is a video file (.mp4, .mkv, .webm) rather than a folder of PNGs.
bool IsVideoFile(const std::string& path);
