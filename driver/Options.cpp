/*
 * Turns the command line into an Options value or a one-line error. One table, OptionRules, feeds
 * getopt_long and also says in which modes each option applies. ParseOptions first reads the words
 * in order, storing values through ApplyValue and noting each id, and only then derives the mode
 * from the noted ids and checks the combinations, so the order of options does not matter to those
 * checks. Options may already be partly filled when false is returned. The getopt globals are
 * shared state, so two parses must not run at once.
 */
#include "driver/Options.h"
#include "driver/KeyTable.h"

#include <getopt.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// strtod and strtol also take leading blanks, and strtod hexadecimal
// ("0x10" seconds): numbers given here are plain decimal.
bool PlainDecimal(const char* text) {
  // Null and empty text are refused too. Only the first character is tested for a blank, because
  // strtod and strtol skip blanks only in front. Words such as "nan" and "inf" pass here and are
  // left to ParseFloat.
  return text && *text && !std::isspace(static_cast<unsigned char>(*text)) && !std::strpbrk(text, "xX");
}

// Leaves out untouched when it returns false.
bool ParseFloat(const char* text, float& out) {
  if (!PlainDecimal(text)) return false;
  char* end = nullptr;
  errno = 0;
  double value = std::strtod(text, &end);
  // A character left at end means trailing text, as in "5s". isfinite refuses "inf" and "nan",
  // which strtod accepts, and the limit of a million applies to both signs.
  if (*end || errno == ERANGE || !std::isfinite(value) || std::fabs(value) > 1e6) return false;
  out = static_cast<float>(value);
  return true;
}

// Accepts low and high themselves and leaves out untouched on failure.
bool ParseInt(const char* text, int low, int high, int& out) {
  if (!PlainDecimal(text)) return false;
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  // The range is tested on the long, before the cast, so a large number cannot be narrowed into a
  // valid one. "12.5" stops at the dot and is refused.
  if (*end || errno == ERANGE || value < low || value > high) return false;
  out = static_cast<int>(value);
  return true;
}

// The modes an option changes, as bits.
enum ModeBits : unsigned {
  // Each mode has its own bit so that one option can name several: FrameMode | GraphMode is 18,
  // and 18 & CaptureMode is 0. GraphMode stays out of RenderingModes because it takes no render
  // size.
  PlayMode = 1, FrameMode = 2, CaptureMode = 4, CheckMode = 8, GraphMode = 16,
  RenderingModes = PlayMode | FrameMode | CaptureMode | CheckMode
};

// Options with a short form use that character as their id, as getopt returns it. The long-only
// ones count up from 256, beyond any character, so the two groups cannot collide.
enum OptionId : int {
  Help = 'h', Version = 'V', Verbose = 'v', Quiet = 'q',
  Data = 256, Windowed, Size, Start, Loop, Mute, Vsync, Display, ListAudioDevicesOption, AudioDevice,
  Volume, Watch, Stats, Frame, Out, Capture, Fps, From, To, Check, Graph, StatsPlot, Measure,
};

// The val inside longOption is the id under which ParseOptions, FindRule and ApplyValue know the
// option.
struct OptionRule {
  option longOption;
  unsigned modes;  // where it applies; 0: anywhere
};

// A new option needs a row here and a case in ParseOptions or ApplyValue; a short form must also
// be added to the string given to getopt_long. The flag pointers stay null so that getopt_long
// returns val instead of storing it.
const OptionRule OptionRules[] = {
    {{"help", no_argument, nullptr, Help}, 0},
    {{"version", no_argument, nullptr, Version}, 0},
    {{"verbose", no_argument, nullptr, Verbose}, 0},
    {{"quiet", no_argument, nullptr, Quiet}, 0},
    {{"data", required_argument, nullptr, Data}, 0},
    {{"windowed", no_argument, nullptr, Windowed}, PlayMode},
    {{"size", required_argument, nullptr, Size}, RenderingModes},
    {{"start", required_argument, nullptr, Start}, PlayMode},
    {{"loop", no_argument, nullptr, Loop}, PlayMode},
    {{"mute", no_argument, nullptr, Mute}, PlayMode},
    {{"vsync", required_argument, nullptr, Vsync}, PlayMode},
    {{"display", required_argument, nullptr, Display}, PlayMode},
    {{"list-audio-devices", no_argument, nullptr, ListAudioDevicesOption}, 0},
    {{"audio-device", required_argument, nullptr, AudioDevice}, PlayMode},
    {{"volume", required_argument, nullptr, Volume}, PlayMode},
    {{"watch", no_argument, nullptr, Watch}, PlayMode},
    {{"stats", no_argument, nullptr, Stats}, PlayMode},
    {{"stats-plot", required_argument, nullptr, StatsPlot}, PlayMode},
    {{"frame", required_argument, nullptr, Frame}, FrameMode},
    {{"out", required_argument, nullptr, Out}, FrameMode | GraphMode},
    {{"capture", required_argument, nullptr, Capture}, CaptureMode},
    {{"fps", required_argument, nullptr, Fps}, CaptureMode},
    {{"from", required_argument, nullptr, From}, PlayMode | CaptureMode},
    {{"to", required_argument, nullptr, To}, PlayMode | CaptureMode},
    {{"check", no_argument, nullptr, Check}, CheckMode},
    {{"graph", required_argument, nullptr, Graph}, GraphMode},
    {{"measure", no_argument, nullptr, Measure}, PlayMode},
};

// Returns null for an id outside the table, such as the 0 or the unknown character getopt may
// leave in optopt.
const OptionRule* FindRule(int id) {
  for (const OptionRule& rule : OptionRules)
    if (rule.longOption.val == id) return &rule;
  return nullptr;
}

// Gives the long name even if the short form was typed: 'q' becomes "--quiet". Only an id without
// a rule is printed as a character.
std::string Spelling(int id) {
  const OptionRule* rule = FindRule(id);
  return rule ? std::string("--") + rule->longOption.name : std::string("-") + char(id);
}

const char* ModeName(unsigned mode) {
  switch (mode) {
    case FrameMode: return "--frame";
    case CaptureMode: return "--capture";
    case CheckMode: return "--check";
    case GraphMode: return "--graph";
    default: return "playing";
  }
}

// Names follow the order of the list below, not of the option's rule: PlayMode | CaptureMode gives
// "playing, --capture".
std::string ModeNames(unsigned modes) {
  std::string names;
  for (unsigned mode : {PlayMode, FrameMode, CaptureMode, CheckMode, GraphMode})
    if (modes & mode) names += (names.empty() ? "" : ", ") + std::string(ModeName(mode));
  return names;
}

// A name whose last part has a dot but none of the given endings asks for a
// kind of file we do not write (a folder, or a name with no dot, is taken as
// meant: "frames", "/dev/stdout").
bool NamesOtherKind(const std::string& path, std::initializer_list<const char*> endings) {
  for (const char* ending : endings)
    if (path.ends_with(ending)) return false;
  struct stat info;
  // An existing folder is accepted whatever its name, so a folder called "shots.v1" is not
  // mistaken for a file of another kind.
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return false;
  size_t slash = path.find_last_of('/');
  // Only the part after the last slash counts, so "run.2/frames" has no dot that matters.
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  return last.find('.') != std::string::npos && last != "." && last != "..";
}

// Reads one option's value into options; false when the value is refused.
bool ApplyValue(int id, const char* value, Options& options, std::string& why) {
  switch (id) {
    // An empty value, as in "--data=", is refused; the other text options below do the same.
    case Data: options.dataFolder = value; return *value != 0;
    case Size:
      // The hint is set before parsing because the caller adds it to the error message only when
      // this returns false.
      why = " (WxH, each from 16 to 8192)";
      options.sizeGiven = true;
      return ParseSize(value, options.width, options.height);
    case Start: why = " (seconds from 0)"; return ParseSeconds(value, options.start);
    case Vsync:
      why = " (on or off)";
      options.vsync = std::strcmp(value, "on") == 0;
      // Any word but "on" has already set vsync to false; this comparison separates "off" from a
      // bad value.
      return options.vsync || std::strcmp(value, "off") == 0;
    case Display: why = " (a monitor number from 0)"; return ParseInt(value, 0, 63, options.display);
    case AudioDevice: options.audioDevice = value; return *value != 0;
    case Volume: why = " (0 to 100)"; return ParseInt(value, 0, 100, options.volume);
    case Frame: why = " (seconds from 0)"; return ParseSeconds(value, options.frameTime);
    case Out: options.out = value; return *value != 0;
    case Capture: options.capture = value; return *value != 0;
    case Fps: why = " (a whole number from 1 to 240)"; return ParseInt(value, 1, 240, options.fps);
    case From: why = " (seconds from 0)"; return ParseSeconds(value, options.from);
    case To: why = " (seconds from 0)"; return ParseSeconds(value, options.to);
    case Graph: options.graph = value; return *value != 0;
    case StatsPlot: options.statsPlot = value; return *value != 0;
    default: return false;
  }
}

std::string FormatSeconds(float seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", double(seconds));
  return text;
}

}  // namespace

// Either number may fail after width has been stored, so both are meaningful only when this
// returns true.
bool ParseSize(const char* text, int& width, int& height) {
  if (!text) return false;
  const char* x = std::strpbrk(text, "xX");  // 640X360 as well
  if (!x) return false;
  std::string w(text, x);
  // The split is at the first x, and a second one stays in the height: "640x360x2" leaves "360x2",
  // which ParseInt refuses.
  return ParseInt(w.c_str(), 16, 8192, width) && ParseInt(x + 1, 16, 8192, height);
}

// The sign is tested after the value is stored, so seconds must not be used when this returns
// false.
bool ParseSeconds(const char* text, float& seconds) { return ParseFloat(text, seconds) && seconds >= 0; }

bool IsVideoFile(const std::string& path) {
  return path.ends_with(".mp4") || path.ends_with(".mkv") || path.ends_with(".webm");
}

const char* Usage() {
  // Built once, on the first call, and kept for the life of the program, so the returned pointer
  // stays valid.
  static const std::string text = std::string(
         "usage: demoplayer [options]\n"
         "  (no options)              play the demo fullscreen at 1920x1080 with music\n"
         "  --data DIR                the folder of the demo's documents, stubs and music\n"
         "                            (default: data/ here, beside the program, or installed);\n"
         "                            documents and stubs are regular files of at most 64 MB\n"
         "  --windowed                a window instead of fullscreen\n"
         "  --size WxH                render size (default 1920x1080, or the largest this device\n"
         "                            draws at 30 fps, measured at its first start)\n"
         "  --measure                 measure that size again rather than use the remembered one\n"
         "  --start SECONDS           begin at that demo time\n"
         "  --loop                    start again at the end instead of exiting\n"
         "  --mute                    open no audio device\n"
         "  --vsync on|off            wait for the display's refresh (default on)\n"
         "  --display N               the monitor for fullscreen (default 0)\n"
         "  --list-audio-devices      list the audio output devices and exit\n"
         "  --audio-device N|NAME     play on that device (default: the system's)\n"
         "  --volume 0-100            music volume in percent (default 100)\n"
         "  --from S --to E           play only that section (with --loop, again and again)\n"
         "  --watch                   reload documents and stubs when they are saved; r reloads all\n"
         "  --stats                   at exit, print how each entry played (with the GPU time of\n"
         "                            each pass) and the music's offset\n"
         "  --stats-plot FILE.svg     at exit, write the frame and GPU times as a plot\n"
         "  --frame SECONDS --out FILE.png\n"
         "                            render the frame of that demo time off-screen to a PNG\n"
         "  --capture OUT --fps N [--from S] [--to S]\n"
         "                            render every frame at t = S + k/N off-screen; OUT is a\n"
         "                            folder (numbered PNGs) or a .mp4/.mkv/.webm file (with music)\n"
         "  --check                   load stubs and documents, build every pass, report; exit 1\n"
         "                            on any missing part, failed pass or error line\n"
         "  --graph FILE.grf [--out FILE.dot]\n"
         "                            write the document's node graph in Graphviz DOT\n"
         "  -v, --verbose             print every log line, not only warnings and errors\n"
         "  -q, --quiet               print errors only\n"
         "  -h, --help, -V, --version\n"
         "Options take their value as --opt VALUE or --opt=VALUE.\n"
         "Keys while playing:\n") + KeyListText();
  return text.c_str();
}

// Expects options with their defaults, since an option that is not given leaves its field alone
// and the later checks read those fields. error is written only on failure.
bool ParseOptions(int argc, const char* const* argv, float demoLength, Options& options, std::string& error) {
  std::vector<option> longOptions;
  for (const OptionRule& rule : OptionRules) longOptions.push_back(rule.longOption);
  // getopt_long has no count of the options; it stops at this all-zero row.
  longOptions.push_back({nullptr, 0, nullptr, 0});
  // getopt permutes the pointer array, never the strings; work on a copy.
  std::vector<char*> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(const_cast<char*>(argv[i]));
  // Ends the copy with a null pointer as argv itself ends; argc does not count it.
  arguments.push_back(nullptr);

  std::vector<int> given;
  bool help = false, version = false;
  optind = 0;  // full re-initialisation: the parser may run more than once
  // Silences getopt's own messages; the error string replaces them.
  opterr = 0;
  // "+": stop at the first word that is not an option; ":": report a missing value apart.
  // A word after --help or --version is not checked: they win over what follows.
  while (!help && !version) {
    int index = -1;
    // Remembers which word is about to be read, as getopt may have moved optind past it by the
    // time an error is reported. Before the first call optind is 0, which stands for word 1.
    const int previous = optind ? optind : 1;
    int id = getopt_long(argc, arguments.data(), "+:hVvq", longOptions.data(), &index);
    if (id == -1) break;
    const std::string word = previous < argc ? argv[previous] : "";
    if (id == '?') {
      // A value given to an option that takes none ("--windowed=yes"): getopt
      // reports the option's own id, which is no character to print.
      if (const OptionRule* rule = FindRule(optopt); rule && word.starts_with("--") &&
                                                     word.find('=') != std::string::npos) {
        error = "option '" + Spelling(optopt) + "' takes no value";
        return false;
      }
      // optopt holds the character of an unknown short option and is 0 for an unknown or ambiguous
      // long one. In that case the name comes from the word, cut at the equals sign: "--foo=3" is
      // reported as "--foo".
      const std::string name = optopt ? std::string("-") + char(optopt) : word.substr(0, word.find('='));
      std::string matches;
      // getopt_long accepts a shortened long name if it is unique, so a refused one may be the
      // start of several. "--st" lists --start, --stats and --stats-plot. The length test keeps a
      // bare "--" from matching every row.
      if (!optopt && name.size() > 2)
        for (const OptionRule& rule : OptionRules)
          if (std::strncmp(rule.longOption.name, name.c_str() + 2, name.size() - 2) == 0)
            matches += (matches.empty() ? "" : ", ") + std::string("--") + rule.longOption.name;
      error = (matches.empty() ? "unknown option " : "ambiguous option ") + name;
      if (!matches.empty()) error += " (" + matches + ")";
      return false;
    }
    if (id == ':') {
      // For a missing value optopt is the option's id, so even a shortened name is reported in
      // full.
      error = (optopt ? Spelling(optopt) : word) + " needs a value";
      return false;
    }
    // Repeated options are noted again and do no harm: a later value overwrites the earlier one,
    // and the checks below ask only whether an id is present.
    given.push_back(id);
    switch (id) {
      case Help: help = true; break;
      case Version: version = true; break;
      case Verbose: options.verbosity = Options::Verbosity::Verbose; break;
      case Quiet: options.verbosity = Options::Verbosity::Quiet; break;
      case Windowed: options.windowed = true; break;
      case Loop: options.loop = true; break;
      case Mute: options.mute = true; break;
      case Watch: options.watch = true; break;
      case Stats: options.stats = true; break;
      case Measure: options.measure = true; break;
      case ListAudioDevicesOption: options.mode = Options::Mode::ListAudioDevices; break;
      // Nothing to store: the mode is worked out from given after the loop.
      case Check: break;
      default: {
        std::string why;
        if (!ApplyValue(id, optarg, options, why)) {
          error = "bad value for " + Spelling(id) + ": '" + optarg + "'" + why;
          return false;
        }
      }
    }
  }
  // Returns before the combination checks, so "--loop --check --help" still shows the help. A bad
  // option in front of --help has already failed in the loop.
  if (help || version) {
    options.mode = help ? Options::Mode::Help : Options::Mode::Version;
    return true;
  }
  // getopt stopped at the first word that is no option, or after "--", and left optind on what
  // remains.
  if (optind < argc) {
    error = std::string("unexpected argument ") + argv[optind];
    return false;
  }

  auto has = [&](int id) {
    for (int g : given)
      if (g == id) return true;
    return false;
  };
  // Counts different modes, not occurrences: "--check --check" is still 1.
  const int modeCount = int(has(Frame)) + int(has(Capture)) + int(has(Check)) + int(has(Graph));
  if (modeCount > 1) {
    error = "--frame, --capture, --check and --graph exclude each other";
    return false;
  }
  // At most one of these is present by now, so the order of the tests does not matter.
  unsigned mode = has(Frame)     ? FrameMode
                  : has(Capture) ? CaptureMode
                  : has(Check)   ? CheckMode
                  : has(Graph)   ? GraphMode
                                 : PlayMode;
  if (options.mode == Options::Mode::ListAudioDevices && modeCount) {
    error = "--list-audio-devices excludes " + std::string(ModeName(mode));
    return false;
  }
  if (has(Measure) && has(Size)) {
    error = "--measure and --size exclude each other";
    return false;
  }
  // Tested ahead of the general mode check so that a stray --out gets this more direct message.
  if (has(Out) && !has(Frame) && !has(Graph)) {
    error = "--out belongs to --frame or --graph";
    return false;
  }
  // Listing devices skips the mode check, so playing options such as --mute may stand beside it
  // without an error.
  if (options.mode != Options::Mode::ListAudioDevices) {
    for (int id : given) {
      const OptionRule* rule = FindRule(id);
      // Options with no mode bits fit anywhere. For --loop with --check, 1 & 8 is 0, so the error
      // follows.
      if (!rule || !rule->modes || (rule->modes & mode)) continue;
      error = Spelling(id) + " does not apply to " + ModeName(mode);
      // The list is left out for --size, whose rule covers every rendering mode; the first half of
      // the message is enough there.
      if (rule->modes != RenderingModes) error += " (only to " + ModeNames(rule->modes) + ")";
      return false;
    }
  }
  if (mode == FrameMode && !has(Out)) {
    error = "--frame needs --out FILE.png";
    return false;
  }
  if (mode == CaptureMode && !has(Fps)) {
    error = "--capture needs --fps N";
    return false;
  }
  // With no endings given, any dot in the last part counts: "clip.avi" is refused, while "clip" or
  // an existing folder "clip.avi" is taken as a folder.
  if (mode == CaptureMode && !IsVideoFile(options.capture) && NamesOtherKind(options.capture, {})) {
    error = "--capture " + options.capture + ": give a folder or a file ending in .mp4, .mkv or .webm";
    return false;
  }
  if (mode == FrameMode && NamesOtherKind(options.out, {".png"})) {
    error = "--out " + options.out + ": the frame is written as PNG; give a file ending in .png";
    return false;
  }
  // --out is optional for a graph, so its name is checked only if it was given.
  if (mode == GraphMode && has(Out) && NamesOtherKind(options.out, {".dot", ".gv"})) {
    error = "--out " + options.out + ": the graph is written as Graphviz DOT; give a file ending in .dot or .gv";
    return false;
  }
  if (has(StatsPlot) && NamesOtherKind(options.statsPlot, {".svg"})) {
    error = "--stats-plot " + options.statsPlot + ": the plot is written as SVG; give a file ending in .svg";
    return false;
  }
  // A negative to means no end was given. Equal times pass.
  if (options.to >= 0 && options.to < options.from) {
    error = "--to is before --from";
    return false;
  }
  // Runs in every mode and with the default start of 0, so demoLength must be above 0 for any
  // command line to get through. With a length of 48.4, a start of 48.4 is refused.
  if (options.start >= demoLength) {
    error = "--start " + FormatSeconds(options.start) + " is past the end of the demo (" +
            FormatSeconds(demoLength) + " s)";
    return false;
  }
  // Unlike --start, the exact end is allowed: 48.4 of 48.4 passes.
  if (mode == FrameMode && options.frameTime > demoLength) {
    error = "--frame " + FormatSeconds(options.frameTime) + " is past the end of the demo (" +
            FormatSeconds(demoLength) + " s)";
    return false;
  }
  if (options.from > demoLength) {
    error = "--from " + FormatSeconds(options.from) + " is past the end of the demo (" +
            FormatSeconds(demoLength) + " s): nothing to render";
    return false;
  }
  // Set last, once every check has passed. PlayMode has no line here, which leaves the mode at its
  // default or at ListAudioDevices as set in the loop.
  if (mode == FrameMode) options.mode = Options::Mode::Frame;
  if (mode == CaptureMode) options.mode = Options::Mode::Capture;
  if (mode == CheckMode) options.mode = Options::Mode::Check;
  if (mode == GraphMode) options.mode = Options::Mode::Graph;
  return true;
}
