// The player's command line: every option's effect, and the values and
// combinations that are refused (the binary then prints usage and exits 2).
#include "driver/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// ParseOptions reads its arguments the way main gets them, with the program name in slot 0, so one
// is put in front: {"--check"} goes in with a count of 2. The vector holds the callers' pointers
// with no null pointer after the last, so parsing has to stop at the count.
bool Parse(const std::vector<const char*>& arguments, Options& options, std::string& error) {
  std::vector<const char*> argv = {"demoplayer"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return ParseOptions(int(argv.size()), argv.data(), options, error);
}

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
  // 12.5 has an exact binary form, as do 9.5 and 10.5 below, so the parsed floats can be compared
  // with EXPECT_EQ.
  ASSERT_TRUE(Parse({"--windowed", "--size", "640x360", "--start", "12.5", "--loop", "--mute"}, options, error))
      << error;
  EXPECT_EQ(options.mode, Options::Mode::Play);
  EXPECT_TRUE(options.windowed);
  EXPECT_EQ(options.width, 640);
  EXPECT_EQ(options.height, 360);
  EXPECT_EQ(options.start, 12.5f);
  EXPECT_TRUE(options.loop);
  EXPECT_TRUE(options.mute);
}

TEST(Options, OffscreenModes) {
  // A new Options object for each mode keeps a field set by one parse from showing up in the
  // checks of the next. The error string can be shared, as it is printed just when a parse fails.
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

  // Without --from and --to the range falls back to 0 and a negative end. Any negative number
  // passes here, so code that uses the end has to look at its sign, not at one value.
  Options whole;
  ASSERT_TRUE(Parse({"--capture", "frames", "--fps", "25"}, whole, error)) << error;
  EXPECT_EQ(whole.from, 0.0f);
  EXPECT_LT(whole.to, 0.0f);  // the end of the timeline

  Options check;
  ASSERT_TRUE(Parse({"--check"}, check, error)) << error;
  EXPECT_EQ(check.mode, Options::Mode::Check);
}

TEST(Options, HelpAndVersionWinOverWhatFollows) {
  // --bogus on its own is refused in the table below, so --help has to take effect before the next
  // argument is judged. --version comes second here: the mode need not be the first argument.
  Options help, version;
  std::string error;
  ASSERT_TRUE(Parse({"--help", "--bogus"}, help, error));
  EXPECT_EQ(help.mode, Options::Mode::Help);
  ASSERT_TRUE(Parse({"--windowed", "--version"}, version, error));
  EXPECT_EQ(version.mode, Options::Mode::Version);
}

struct RefusedCase {
  std::vector<const char*> arguments;
  const char* error;
};

TEST(Options, RefusedArgumentsNameTheProblem) {
  // 15x360 and 640x8193 are well formed and fail on their range, as do 0 and 241 for --fps. In
  // --frame --out a.png the word after --frame is taken as its value, so the message names --frame
  // and not --out.
  const RefusedCase cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-h"}, "unknown option -h"},
      {{"play"}, "unknown option play"},
      {{"--size"}, "bad or missing value for --size"},
      {{"--size", "640"}, "bad or missing value for --size"},
      {{"--size", "640x"}, "bad or missing value for --size"},
      {{"--size", "x360"}, "bad or missing value for --size"},
      {{"--size", "640x360x2"}, "bad or missing value for --size"},
      {{"--size", "15x360"}, "bad or missing value for --size"},
      {{"--size", "640x8193"}, "bad or missing value for --size"},
      {{"--size", "-640x360"}, "bad or missing value for --size"},
      {{"--start", "-1"}, "bad or missing value for --start"},
      {{"--start", "ten"}, "bad or missing value for --start"},
      {{"--start", "nan"}, "bad or missing value for --start"},
      {{"--start", "1e300"}, "bad or missing value for --start"},
      {{"--frame", "3"}, "--frame needs --out FILE.png"},
      {{"--frame", "--out", "a.png"}, "bad or missing value for --frame"},
      {{"--out", "a.png"}, "--out belongs to --frame"},
      {{"--frame", "3", "--out"}, "bad or missing value for --out"},
      {{"--capture", "frames"}, "--capture needs --fps N"},
      {{"--capture", "frames", "--fps", "0"}, "bad or missing value for --fps"},
      {{"--capture", "frames", "--fps", "241"}, "bad or missing value for --fps"},
      {{"--capture", "frames", "--fps", "2.5"}, "bad or missing value for --fps"},
      {{"--capture", "frames", "--fps", "10", "--from", "5", "--to", "4"}, "--to is before --from"},
      {{"--check", "--capture", "frames", "--fps", "10"}, "--frame, --capture and --check exclude each other"},
  };
  for (const RefusedCase& test : cases) {
    std::string joined;
    for (const char* argument : test.arguments) joined += std::string(argument) + " ";
    SCOPED_TRACE(joined);
    // Fresh objects per row, so a message left by the row before can't satisfy the comparison,
    // which is on the whole text.
    Options options;
    std::string error;
    EXPECT_FALSE(Parse(test.arguments, options, error));
    EXPECT_EQ(error, test.error);
  }
}

TEST(Options, UsageNamesEveryOption) {
  const std::string usage = Usage();
  // The strings include the value names and the grouping of options, so rewording a usage line
  // breaks this test. The list is kept by hand: a new option is covered once it is added here.
  for (const char* option : {"--windowed", "--size WxH", "--start SECONDS", "--loop", "--mute",
                             "--frame SECONDS --out FILE.png", "--capture OUT --fps N [--from S] [--to S]",
                             "--check", "--help", "--version"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
