// The player's command line: every option's effect, the accepted spellings,
// and the values and combinations that are refused (the binary then prints
// the one-line message and a hint to --help and exits 2).
#include "driver/Options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/KeyTable.h"

namespace {

const float TestDemoLength = 48.37f;

// Puts a program name in slot 0, as main would receive it, so the tests list only the real
// arguments. The array has no null pointer after its last entry, unlike main's argv, so
// ParseOptions has to go by the count. The array is gone once the call returns; the strings in it
// are literals and stay valid.
bool Parse(const std::vector<const char*>& arguments, Options& options, std::string& error) {
  std::vector<const char*> argv = {"demoplayer"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return ParseOptions(int(argv.size()), argv.data(), TestDemoLength, options, error);
}

// An empty command line is valid, and these values are what the other tests start from when an
// option is left out.
TEST(Options, NoArgumentsIsTheDemo) {
  Options options;
  std::string error;
  ASSERT_TRUE(Parse({}, options, error));
  EXPECT_EQ(options.mode, Options::Mode::Play);
  EXPECT_FALSE(options.windowed);
  EXPECT_EQ(options.width, 1920);
  EXPECT_EQ(options.height, 1080);
  EXPECT_EQ(options.start, 0.0f);
  EXPECT_FALSE(options.loop);
  EXPECT_FALSE(options.mute);
}

TEST(Options, PlayerSettings) {
  Options options;
  std::string error;
  // ASSERT rather than EXPECT, because the field checks below mean nothing after a failed parse;
  // the streamed error then says why it was refused.
  ASSERT_TRUE(
      Parse({"--windowed", "--size", "640x360", "--start", "12.5", "--loop", "--mute", "--stats"}, options, error))
      << error;
  EXPECT_EQ(options.mode, Options::Mode::Play);
  EXPECT_TRUE(options.windowed);
  EXPECT_EQ(options.width, 640);
  EXPECT_EQ(options.height, 360);
  // 12.5 has an exact float form, so plain equality is enough; the fractional times in the next
  // test are chosen the same way.
  EXPECT_EQ(options.start, 12.5f);
  EXPECT_TRUE(options.loop);
  EXPECT_TRUE(options.mute);
  EXPECT_TRUE(options.stats);
}

// Each mode is parsed into its own Options, so no mode, path or time from one command line can
// satisfy the checks of the next. Only the error string is shared.
TEST(Options, OffscreenModes) {
  Options frame;
  std::string error;
  ASSERT_TRUE(Parse({"--frame", "14", "--out", "a.png", "--size", "320x180"}, frame, error)) << error;
  EXPECT_EQ(frame.mode, Options::Mode::Frame);
  EXPECT_EQ(frame.frameTime, 14.0f);
  EXPECT_EQ(frame.out, "a.png");
  EXPECT_EQ(frame.width, 320);

  Options capture;
  ASSERT_TRUE(Parse({"--capture", "demo.mp4", "--fps", "30", "--from", "9.5", "--to", "10.5"}, capture, error))
      << error;
  EXPECT_EQ(capture.mode, Options::Mode::Capture);
  EXPECT_EQ(capture.capture, "demo.mp4");
  EXPECT_EQ(capture.fps, 30);
  EXPECT_EQ(capture.from, 9.5f);
  EXPECT_EQ(capture.to, 10.5f);

  // A capture needs --fps but no range. Without --to the field stays negative, so code that reads
  // it has to test the sign before using it as a time.
  Options whole;
  ASSERT_TRUE(Parse({"--capture", "frames", "--fps", "25"}, whole, error)) << error;
  EXPECT_EQ(whole.from, 0.0f);
  EXPECT_LT(whole.to, 0.0f);  // the end of the timeline

  Options check;
  ASSERT_TRUE(Parse({"--check"}, check, error)) << error;
  EXPECT_EQ(check.mode, Options::Mode::Check);

  // --out is optional for --graph, unlike --frame, which is refused without it. An empty out is
  // therefore a meaningful value here.
  Options graph, graphToFile;
  ASSERT_TRUE(Parse({"--graph", "data/end.grf"}, graph, error)) << error;
  EXPECT_EQ(graph.mode, Options::Mode::Graph);
  EXPECT_EQ(graph.graph, "data/end.grf");
  EXPECT_EQ(graph.out, "");  // standard output
  ASSERT_TRUE(Parse({"--graph", "end.grf", "--out", "end.dot"}, graphToFile, error)) << error;
  EXPECT_EQ(graphToFile.out, "end.dot");

  // A name with no ending (a device, a plain name) is taken as meant; .gv is DOT too.
  for (std::vector<const char*> arguments : {std::vector<const char*>{"--frame", "3", "--out", "/dev/stdout"},
                                             {"--graph", "end.grf", "--out", "/dev/stdout"},
                                             {"--graph", "end.grf", "--out", "graphs/end.gv"},
                                             {"--stats-plot", "./plot"}}) {
    // A new object for each spelling, since --frame and --graph exclude each other. EXPECT lets
    // the remaining spellings run when one fails.
    Options named;
    EXPECT_TRUE(Parse(arguments, named, error)) << arguments.back() << ": " << error;
  }

  // A plot is a setting of playing and not a mode of its own: mode stays Play, which is also why
  // the refusal table rejects --stats-plot next to --graph.
  Options plot;
  ASSERT_TRUE(Parse({"--stats-plot", "run.svg"}, plot, error)) << error;
  EXPECT_EQ(plot.mode, Options::Mode::Play);
  EXPECT_EQ(plot.statsPlot, "run.svg");
}

// --bogus alone is an unknown option, so the first parse succeeds only if --help settles the
// matter before the rest is judged. The help option itself must still be well formed: --help=x is
// refused in the table below.
TEST(Options, HelpAndVersionWinOverWhatFollows) {
  Options help, version;
  std::string error;
  ASSERT_TRUE(Parse({"--help", "--bogus"}, help, error));
  EXPECT_EQ(help.mode, Options::Mode::Help);
  ASSERT_TRUE(Parse({"--windowed", "--version"}, version, error));
  EXPECT_EQ(version.mode, Options::Mode::Version);
}

// One refused command line, without the program name, and the complete message expected for it.
struct RefusedCase {
  std::vector<const char*> arguments;
  const char* error;
};

TEST(Options, RefusedArgumentsNameTheProblem) {
  // Some rows fix which of two possible complaints is given. An option takes the next word even if
  // it starts with dashes, so --frame --out a.png reports '--out' as a bad time, while --size as
  // the last word needs a value. 1e6 is a valid number past the end, but 1e300, beyond the range
  // of a float, is a bad value. Leading spaces, nan and hexadecimal are listed because the C
  // library's number parsing accepts them, so relying on it alone would let them through.
  const RefusedCase cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--bogus=3"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"--f", "3"}, "ambiguous option --f (--frame, --fps, --from)"},
      {{"play"}, "unexpected argument play"},
      {{"--windowed", "play"}, "unexpected argument play"},
      {{"--size"}, "--size needs a value"},
      {{"--size", "640"}, "bad value for --size: '640' (WxH, each from 16 to 8192)"},
      {{"--size", "640x"}, "bad value for --size: '640x' (WxH, each from 16 to 8192)"},
      {{"--size", "x360"}, "bad value for --size: 'x360' (WxH, each from 16 to 8192)"},
      {{"--size", "640x360x2"}, "bad value for --size: '640x360x2' (WxH, each from 16 to 8192)"},
      {{"--size", "15x360"}, "bad value for --size: '15x360' (WxH, each from 16 to 8192)"},
      {{"--size", "640x8193"}, "bad value for --size: '640x8193' (WxH, each from 16 to 8192)"},
      {{"--size=-640x360"}, "bad value for --size: '-640x360' (WxH, each from 16 to 8192)"},
      {{"--size", " 640x360"}, "bad value for --size: ' 640x360' (WxH, each from 16 to 8192)"},
      {{"--size", "640x 360"}, "bad value for --size: '640x 360' (WxH, each from 16 to 8192)"},
      {{"--start", "-1"}, "bad value for --start: '-1' (seconds from 0)"},
      {{"--start", "ten"}, "bad value for --start: 'ten' (seconds from 0)"},
      {{"--start", "nan"}, "bad value for --start: 'nan' (seconds from 0)"},
      {{"--start", "1e300"}, "bad value for --start: '1e300' (seconds from 0)"},
      {{"--start", " 5"}, "bad value for --start: ' 5' (seconds from 0)"},
      {{"--start", "0x10"}, "bad value for --start: '0x10' (seconds from 0)"},
      {{"--start", "0x1p3"}, "bad value for --start: '0x1p3' (seconds from 0)"},
      {{"--volume", " 50"}, "bad value for --volume: ' 50' (0 to 100)"},
      {{"--start", "48.37"}, "--start 48.37 is past the end of the demo (48.37 s)"},
      {{"--vsync", "maybe"}, "bad value for --vsync: 'maybe' (on or off)"},
      {{"--volume", "101"}, "bad value for --volume: '101' (0 to 100)"},
      {{"--display", "-1"}, "bad value for --display: '-1' (a monitor number from 0)"},
      {{"--data="}, "bad value for --data: ''"},
      {{"--frame", "3"}, "--frame needs --out FILE.png"},
      {{"--frame", "--out", "a.png"}, "bad value for --frame: '--out' (seconds from 0)"},
      {{"--out", "a.png"}, "--out belongs to --frame or --graph"},
      {{"--frame", "3", "--out"}, "--out needs a value"},
      {{"--capture", "frames"}, "--capture needs --fps N"},
      {{"--capture", "frames", "--fps", "0"}, "bad value for --fps: '0' (a whole number from 1 to 240)"},
      {{"--capture", "frames", "--fps", "241"}, "bad value for --fps: '241' (a whole number from 1 to 240)"},
      {{"--capture", "frames", "--fps", "2.5"}, "bad value for --fps: '2.5' (a whole number from 1 to 240)"},
      {{"--capture", "frames", "--fps", "10", "--from", "5", "--to", "4"}, "--to is before --from"},
      {{"--capture", "frames", "--fps", "10", "--from", "48.5"},
       "--from 48.50 is past the end of the demo (48.37 s): nothing to render"},
      {{"--capture", "x.avi", "--fps", "10"}, "--capture x.avi: give a folder or a file ending in .mp4, .mkv or .webm"},
      // Outputs are written in one format each: another ending would get that format under a false name.
      {{"--frame", "3", "--out", "a.jpg"}, "--out a.jpg: the frame is written as PNG; give a file ending in .png"},
      {{"--frame", "3", "--out", "shots/a.PNG"},
       "--out shots/a.PNG: the frame is written as PNG; give a file ending in .png"},
      {{"--graph", "a.grf", "--out", "a.png"},
       "--out a.png: the graph is written as Graphviz DOT; give a file ending in .dot or .gv"},
      {{"--stats-plot", "run.png"}, "--stats-plot run.png: the plot is written as SVG; give a file ending in .svg"},
      {{"--check", "--capture", "frames", "--fps", "10"}, "--frame, --capture, --check and --graph exclude each other"},
      {{"--list-audio-devices", "--check"}, "--list-audio-devices excludes --check"},
      // Options of one mode given to another are refused, not ignored.
      {{"--fps", "25"}, "--fps does not apply to playing (only to --capture)"},
      {{"--check", "--from", "3"}, "--from does not apply to --check (only to playing, --capture)"},
      {{"--capture", "a.mp4", "--fps", "25", "--watch"}, "--watch does not apply to --capture (only to playing)"},
      {{"--capture", "a.mp4", "--fps", "25", "--loop"}, "--loop does not apply to --capture (only to playing)"},
      {{"--capture", "a.mp4", "--fps", "25", "--start", "3"}, "--start does not apply to --capture (only to playing)"},
      {{"--frame", "3", "--out", "a.png", "--windowed"}, "--windowed does not apply to --frame (only to playing)"},
      {{"--check", "--mute"}, "--mute does not apply to --check (only to playing)"},
      {{"--graph", "a.grf", "--size", "640x360"}, "--size does not apply to --graph"},
      {{"--graph", "a.grf", "--stats-plot", "a.svg"}, "--stats-plot does not apply to --graph (only to playing)"},
      {{"--graph", "a.grf", "--check"}, "--frame, --capture, --check and --graph exclude each other"},
      {{"--graph="}, "bad value for --graph: ''"},
      {{"--capture", "a.mp4", "--fps", "25", "--stats"}, "--stats does not apply to --capture (only to playing)"},
      {{"--frame", "3", "--out", "a.png", "--measure"}, "--measure does not apply to --frame (only to playing)"},
      {{"--measure", "--size", "640x360"}, "--measure and --size exclude each other"},
      {{"--check", "--volume", "50"}, "--volume does not apply to --check (only to playing)"},
      {{"--windowed=yes"}, "option '--windowed' takes no value"},
      {{"--check=1"}, "option '--check' takes no value"},
      {{"--help=x"}, "option '--help' takes no value"},
      {{"--verbose=", "--check"}, "option '--verbose' takes no value"},
      {{"--frame", "1e6", "--out", "a.png"}, "--frame 1000000.00 is past the end of the demo (48.37 s)"},
      {{"--frame", "48.38", "--out", "a.png"}, "--frame 48.38 is past the end of the demo (48.37 s)"},
  };
  // EXPECT in the body lets all rows run even when several fail.
  for (const RefusedCase& test : cases) {
    std::string joined;
    for (const char* argument : test.arguments) joined += std::string(argument) + " ";
    // All rows fail on the same source lines, so the trace adds the joined arguments to tell which
    // one it was.
    SCOPED_TRACE(joined);
    Options options;
    std::string error;
    EXPECT_FALSE(Parse(test.arguments, options, error));
    // The whole message is compared, so a change of wording, range or number format in the parser
    // has to be repeated in the table.
    EXPECT_EQ(error, test.error);
  }
}

// Mixes the two ways to give a value, after an equals sign and as the next word, and checks that
// both reach the same fields. A value with a space, as in USB Audio, is still one argument.
TEST(Options, SpellingsAndPlayerChoices) {
  Options options;
  std::string error;
  ASSERT_TRUE(Parse({"--size=640x360", "--start=12", "--data", "elsewhere", "--vsync=off", "--display", "1",
                     "--audio-device=USB Audio", "--volume", "40", "-v"},
                    options, error))
      << error;
  EXPECT_EQ(options.width, 640);
  // The width cannot show whether a size was asked for, because 1920 is also the default; this
  // flag can.
  EXPECT_TRUE(options.sizeGiven);
  EXPECT_EQ(options.start, 12.0f);
  EXPECT_EQ(options.dataFolder, "elsewhere");
  EXPECT_FALSE(options.vsync);
  EXPECT_EQ(options.display, 1);
  EXPECT_EQ(options.audioDevice, "USB Audio");
  EXPECT_EQ(options.volume, 40);
  EXPECT_EQ(options.verbosity, Options::Verbosity::Verbose);
  EXPECT_FALSE(options.measure);
  // --measure goes together with --windowed, while the refusal table shows that it excludes
  // --size.
  Options measuring;
  ASSERT_TRUE(Parse({"--measure", "--windowed"}, measuring, error)) << error;
  EXPECT_TRUE(measuring.measure);

  // The verbosity options are accepted beside --check, unlike player settings such as --volume.
  // The player fields still hold their defaults in that mode.
  Options defaults;
  ASSERT_TRUE(Parse({"--check", "-q"}, defaults, error)) << error;
  EXPECT_FALSE(defaults.sizeGiven);
  EXPECT_TRUE(defaults.vsync);
  EXPECT_EQ(defaults.volume, 100);
  EXPECT_EQ(defaults.verbosity, Options::Verbosity::Quiet);
  Options normal;
  ASSERT_TRUE(Parse({}, normal, error)) << error;
  EXPECT_EQ(normal.verbosity, Options::Verbosity::Normal);

  // Case matters: -V asks for the version, -v above for verbose output. shortForms is parsed into
  // twice, so the second call has to replace the mode left by the first.
  Options shortForms, list;
  ASSERT_TRUE(Parse({"-h"}, shortForms, error));
  EXPECT_EQ(shortForms.mode, Options::Mode::Help);
  ASSERT_TRUE(Parse({"-V"}, shortForms, error));
  EXPECT_EQ(shortForms.mode, Options::Mode::Version);
  ASSERT_TRUE(Parse({"--list-audio-devices"}, list, error)) << error;
  EXPECT_EQ(list.mode, Options::Mode::ListAudioDevices);

  // The last frame of the demo is still a frame; a folder with a dot is a folder.
  Options last;
  // The end itself is allowed: --from 48.37 passes where 48.5 is refused. Both parses fill the
  // same object, so the capture left by the first must not count as a second mode beside --frame.
  ASSERT_TRUE(Parse({"--capture", ".", "--fps", "10", "--from", "48.37"}, last, error)) << error;
  ASSERT_TRUE(Parse({"--frame", "48.37", "--out", "a.png"}, last, error)) << error;
}

// Searches for exact text, so the value names and the spacing in the usage matter as well. An
// option is looked for only if it stands in this list.
TEST(Options, UsageNamesEveryOption) {
  const std::string usage = Usage();
  for (const char* option : {"--windowed", "--size WxH", "--start SECONDS", "--loop", "--mute",
                             "--frame SECONDS --out FILE.png", "--capture OUT --fps N [--from S] [--to S]",
                             "--check", "--help", "--version", "--data DIR", "--vsync on|off", "--display N",
                             "--list-audio-devices", "--audio-device N|NAME", "--volume 0-100", "--verbose",
                             "--quiet"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

// --help and the README list the keys from the table the player reacts by.
TEST(Options, HelpAndReadmeListTheKeysOfTheKeyTable) {
  // The table's text is the reference for both places. In the usage it must follow its heading
  // directly, with no line between.
  const std::string keys = KeyListText();
  EXPECT_NE(std::string(Usage()).find("Keys while playing:\n" + keys), std::string::npos) << Usage();
  // If the README cannot be opened, the stream stays empty and the search below fails, so a wrong
  // source folder shows up as a failed test.
  std::ifstream file(std::string(DEMO_SOURCE_DIR) + "/README.md");
  std::stringstream readme;
  readme << file.rdbuf();
  // The code block has to hold the key list and nothing else: the opening fence comes right before
  // it and the closing fence right after.
  EXPECT_NE(readme.str().find("```text\n" + keys + "```"), std::string::npos)
      << "README.md: the key list after \"Keys while playing\" should read\n" << keys;
}

}  // namespace
