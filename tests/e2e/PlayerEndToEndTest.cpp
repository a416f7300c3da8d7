// The real demoplayer binary, run as a user runs it: from a folder holding a
// small data/ folder written here, with no display server or under Xvfb.
//
// Each test data document draws one full-screen quad whose top half and
// bottom half have known flat colours, different for each timeline entry.
// The colours are dark (below the glow's bright-pass threshold) and the
// pixels checked lie near the centre, where the vignette dims by about 1%,
// so post-processing leaves them within a few steps of the scene colour.
//
// Off-screen runs use SDL's "disk" audio driver, which writes a file as soon
// as a device is opened: its absence shows the mode opened no audio device.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/desktop/Mp3Decoder.h"
#include "support/ChildProcess.h"
#include "support/PngImage.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

struct Colour {
  double r, g, b;  // 0..1
};

struct SceneColours {
  Colour top, bottom;
};

// Entry 0, 1, 2 of the timeline (documents megtolt, megpirosodik, end).
const SceneColours EntryColours[3] = {
    {{0.20, 0.40, 0.60}, {0.60, 0.20, 0.10}},
    {{0.10, 0.50, 0.20}, {0.40, 0.40, 0.05}},
    {{0.55, 0.15, 0.45}, {0.05, 0.30, 0.35}},
};
const char* const DocumentFiles[3] = {"megtolt.grf", "megpirosodik.grf", "end.grf"};
const int Tolerance = 3;  // 8-bit steps: vignette and rounding

const char* const VertexStub = R"(:name "flat-vertex"
:returns void
:input vec3 aPosition
:output vec3 vPosition

SHADER
{
    vPosition = aPosition;
    gl_Position = vec4(aPosition, 1.0);
}
)";

const char* const FragmentStub = R"(:name "flat-fragment"
:returns void
:input vec3 vPosition
:output vec4 GBufferTargetA
:param vec3 uTop
:param vec3 uBottom

SHADER
{
    GBufferTargetA = vec4(vPosition.y > 0.0 ? uTop : uBottom, 1.0);
}
)";

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    if (c == '\n') quoted += "\\n";
    else quoted += c;
  }
  return quoted + "\"";
}

std::string Vec3Default(const Colour& colour) {
  char text[128];
  std::snprintf(text, sizeof(text), R"({"default": {"x": %.3f, "y": %.3f, "z": %.3f}})", colour.r, colour.g,
                colour.b);
  return text;
}

struct DocumentOptions {
  std::string sceneName = "MainScene";
  std::string fragmentStub = FragmentStub;
  std::string extraFragmentSlots;  // appended to the fragment stub's slot entries
  std::string extraDrawableSlots;  // appended to the drawable's slot entries
};

// A complete scene: stubs, pass, material, a two-triangle mesh covering clip
// space, drawable, camera and scene, all listed in the document's one graph.
std::string SceneDocument(const SceneColours& colours, const DocumentOptions& options = {}) {
  std::string fragmentSlots = "\"uTop\": " + Vec3Default(colours.top) + ", \"uBottom\": " +
                              Vec3Default(colours.bottom) + options.extraFragmentSlots;
  return R"({"nodes": [
  {"node": "Document", "id": 1, "slots": {"graphs": [2]}},
  {"node": "Graph", "id": 2, "name": "Main", "slots": {"nodes": [3, 4, 5, 6, 7, 8, 9, 10]}},
  {"node": "Stub", "id": 3, "name": "flat-vertex", "source": )" +
         JsonString(VertexStub) + R"(},
  {"node": "Stub", "id": 4, "name": "flat-fragment", "source": )" +
         JsonString(options.fragmentStub) + R"(, "slots": {)" + fragmentSlots + R"(}},
  {"node": "Pass", "id": 5, "name": "Flat", "renderstate": {"depthtest": false, "cull": 2, "blend": 0},
   "slots": {"Vertex shader": 3, "Fragment shader": 4}},
  {"node": "Material", "id": 6, "slots": {"Solid Pass": 5}},
  {"node": "Static Mesh", "id": 7, "format": 1, "vertexcount": 6,
   "vertices": [-1, -1, 0, 1, -1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, 1, 1, 0]},
  {"node": "Drawable", "id": 8, "slots": {"Mesh": 7, "Material": 6)" +
         options.extraDrawableSlots + R"(}},
  {"node": "Camera", "id": 9},
  {"node": "Scene", "id": 10, "name": )" +
         JsonString(options.sceneName) + R"(, "slots": {"Drawables": [8], "Camera": 9}}
]}
)";
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

using Image = PngImage;  // RGB

bool ReadRgbPng(const fs::path& path, Image& out) { return ReadPng(path, out, 3); }

// Checks the pixels a third from the top and a third from the bottom, in
// the middle column, against an entry's colours.
testing::AssertionResult ShowsEntry(const Image& image, int entry) {
  auto near = [](uint8_t actual, double expected) {
    return std::abs(int(actual) - int(std::lround(expected * 255))) <= Tolerance;
  };
  const std::pair<int, Colour> probes[2] = {{image.height / 3, EntryColours[entry].top},
                                            {image.height * 2 / 3, EntryColours[entry].bottom}};
  for (const auto& [y, colour] : probes) {
    const uint8_t* p = &image.pixels[(size_t(y) * image.width + image.width / 2) * 3];
    if (!near(p[0], colour.r) || !near(p[1], colour.g) || !near(p[2], colour.b)) {
      return testing::AssertionFailure() << "pixel (" << image.width / 2 << ", " << y << ") is (" << int(p[0])
                                         << ", " << int(p[1]) << ", " << int(p[2]) << "), entry " << entry
                                         << " has (" << std::lround(colour.r * 255) << ", "
                                         << std::lround(colour.g * 255) << ", " << std::lround(colour.b * 255)
                                         << ")";
    }
  }
  return testing::AssertionSuccess();
}

std::string Describe(const ChildProcessResult& result) {
  std::ostringstream text;
  text << "exit " << result.exitCode << ", signal " << result.signal
       << (result.killedAtDeadline ? ", killed at the deadline" : "") << "\n--- stdout:\n"
       << result.out << "--- stderr:\n"
       << result.err;
  return text.str();
}

// A "():#]" in the line stands for the source line of a message of our own,
// which moves with the code.
bool HasLine(const std::string& text, const std::string& line) {
  if (("\n" + text).find("\n" + line + "\n") != std::string::npos) return true;
  static const std::regex sourceLine(R"(\(\):\d+\]: )");
  std::istringstream lines(text);
  for (std::string candidate; std::getline(lines, candidate);)
    if (std::regex_replace(candidate, sourceLine, "():#]: ") == line) return true;
  return false;
}

class PlayerEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    player = fs::path(DEMO_BINARY_DIR) / "demoplayer";
    ASSERT_TRUE(fs::exists(player)) << player;
    ASSERT_FALSE(folder.empty()) << "no folder of its own under /tmp";
    fs::create_directories(folder / "data");
    SetUpEngineStubs();
    fs::create_symlink(fs::path(DEMO_SOURCE_DIR) / "data/ilyen.mp3", folder / "data/ilyen.mp3");
    for (int i = 0; i < 3; ++i) WriteDocument(i, SceneDocument(EntryColours[i]));
  }

  // The shipped engine stubs (post-processing), copied afresh.
  void SetUpEngineStubs() {
    fs::remove_all(folder / "data/engine");
    fs::create_directories(folder / "data/engine");
    for (const auto& entry : fs::directory_iterator(fs::path(DEMO_SOURCE_DIR) / "data/engine"))
      if (entry.path().extension() == ".shader")
        fs::copy_file(entry.path(), folder / "data/engine" / entry.path().filename());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(CacheFolder(), ignored);
  }

  void WriteDocument(int entry, const std::string& text) { WriteFile(folder / "data" / DocumentFiles[entry], text); }

  // Runs the player in the test folder with no display server: no DISPLAY,
  // no WAYLAND_DISPLAY, SDL left to choose its video driver, and SDL's disk
  // audio driver as the tripwire for an opened audio device.
  ChildProcessResult RunWithoutDisplay(const std::vector<std::string>& arguments, double deadline = 30) {
    ChildProcessSpec child;
    child.argv = {player.string()};
    child.argv.insert(child.argv.end(), arguments.begin(), arguments.end());
    child.workingFolder = folder.string();
    child.unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    child.set = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", AudioTripwire().string()}};
    AddCacheFolders(child);
    child.deadline = deadline;
    return RunChildProcess(child);
  }

  // Runs a shell script inside `xvfb-run -a` with a 1920x1080 screen, in the
  // test folder; "$PLAYER" names the binary.
  ChildProcessResult RunUnderXvfb(const std::string& script,
                                  const std::vector<std::pair<std::string, std::string>>& environment = {},
                                  double deadline = 40, const std::string& screen = "1920x1080") {
    ChildProcessSpec child;
    child.argv = {"xvfb-run", "-a", "-s", "-screen 0 " + screen + "x24", "sh", "-c", script};
    child.workingFolder = folder.string();
    child.unset = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"};
    child.set = environment;
    child.set.push_back({"PLAYER", player.string()});
    AddCacheFolders(child);
    child.deadline = deadline;
    return RunChildProcess(child);
  }

  // Runs a shell script in the test folder with no display server (as
  // RunWithoutDisplay); "$PLAYER" names the binary.
  ChildProcessResult RunScript(const std::string& script, double deadline) {
    ChildProcessSpec child;
    child.argv = {"sh", "-c", script};
    child.workingFolder = folder.string();
    child.unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    child.set = {{"PLAYER", player.string()}};
    AddCacheFolders(child);
    child.deadline = deadline;
    return RunChildProcess(child);
  }

  fs::path AudioTripwire() const { return folder / "audio-device.raw"; }
  // The player remembers its render size in the user's cache folder: here,
  // one of the test's own beside its folder, never the real user's. Mesa's
  // shader cache, which follows the same variable, stays where it was, warm.
  fs::path CacheFolder() const { return folder.string() + "-cache"; }
  void AddCacheFolders(ChildProcessSpec& child) const {
    std::string mesa;
    if (const char* dir = getenv("MESA_SHADER_CACHE_DIR"); dir && *dir) mesa = dir;
    else if (const char* xdg = getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') mesa = std::string(xdg) + "/mesa_shader_cache";
    else if (const char* home = getenv("HOME"); home && *home == '/') mesa = std::string(home) + "/.cache/mesa_shader_cache";
    child.set.push_back({"XDG_CACHE_HOME", CacheFolder().string()});
    if (!mesa.empty()) child.set.push_back({"MESA_SHADER_CACHE_DIR", mesa});
  }

  fs::path player;
  TempFolder temp{"demoplayer-e2e"};
  const fs::path folder = temp.Path();
};

#define SKIP_WITHOUT(program) \
  if (!ProgramOnPath(program)) GTEST_SKIP() << program " is not installed"

// ---------------------------------------------------------------- command line

struct CommandLineCase {
  std::vector<std::string> arguments;
  int exitCode;
  std::string stdoutPattern;  // regular expressions over the whole stream
  std::string stderrPattern;
};

TEST_F(PlayerEndToEnd, CommandLineExitCodesAndStreams) {
  const std::string usage = "usage: demoplayer \\[options\\][\\s\\S]*-h, --help, -V, --version\n[\\s\\S]*";
  const std::string hint = "\nTry 'demoplayer --help' for more information.\n";
  const CommandLineCase cases[] = {
      {{"--help"}, 0, usage, ""},
      {{"-h"}, 0, usage, ""},
      {{"--version"}, 0, "demoplayer [0-9]+\\.[0-9]+\\.[0-9]+\n", ""},
      {{"--bogus"}, 2, "", "demoplayer: unknown option --bogus" + hint},
      {{"--size", "640"}, 2, "", "demoplayer: bad value for --size: '640' \\(WxH, each from 16 to 8192\\)" + hint},
      {{"--frame", "3"}, 2, "", "demoplayer: --frame needs --out FILE.png" + hint},
      {{"--fps", "25"}, 2, "", "demoplayer: --fps does not apply to playing \\(only to --capture\\)" + hint},
      {{"--check", "--frame", "1", "--out", "a.png"}, 2, "", "demoplayer: --frame, --capture, --check and --graph [^\n]*" + hint},
      // No data anywhere: one message before any window, exit 1.
      {{"--data", "nowhere", "--check"}, 1, "",
       "demoplayer: no demo data: none of megtolt.grf, megpirosodik.grf, end.grf could be read in nowhere/ "
       "\\(No such file or directory\\); run from the folder that holds data/ or give --data DIR\n"},
  };
  for (const CommandLineCase& test : cases) {
    std::string joined;
    for (const std::string& argument : test.arguments) joined += argument + " ";
    SCOPED_TRACE(joined);
    ChildProcessResult result = RunWithoutDisplay(test.arguments);
    ASSERT_TRUE(result.exited) << Describe(result);
    EXPECT_EQ(result.exitCode, test.exitCode) << Describe(result);
    EXPECT_TRUE(std::regex_match(result.out, std::regex(test.stdoutPattern))) << result.out;
    EXPECT_TRUE(std::regex_match(result.err, std::regex(test.stderrPattern))) << result.err;
  }
}

// ------------------------------------------------------------------- --check

// Quiet by default: all well prints nothing; -v every line; -q errors only.
TEST_F(PlayerEndToEnd, LogLinesShownByVerbosity) {
  struct Case {
    const char* flag;
    bool missingDocument;
    bool infoLines, warningLines, errorLines;
  } cases[] = {
      {nullptr, false, false, false, false}, {"-v", false, true, false, false}, {"-q", false, false, false, false},
      {nullptr, true, false, true, true},    {"-v", true, true, true, true},    {"-q", true, false, false, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.flag ? test.flag : "default") + (test.missingDocument ? ", end.grf missing" : ""));
    if (test.missingDocument) fs::remove(folder / "data/end.grf");
    std::vector<std::string> arguments = {"--frame", "3", "--out", "a.png", "--size", "64x36"};
    if (test.flag) arguments.push_back(test.flag);
    ChildProcessResult result = RunWithoutDisplay(arguments);
    ASSERT_TRUE(result.exited) << Describe(result);
    EXPECT_EQ(result.err.find("Reading file done: data/megtolt.grf") != std::string::npos, test.infoLines)
        << result.err;
    EXPECT_EQ(result.err.find("data/end.grf is missing; its part of the demo shows black") != std::string::npos,
              test.warningLines)
        << result.err;
    EXPECT_EQ(result.err.find("Cannot open file for read: data/end.grf") != std::string::npos, test.errorLines)
        << result.err;
  }
}

TEST_F(PlayerEndToEnd, CheckAcceptsAGoodDataFolder) {
  ChildProcessResult result = RunWithoutDisplay({"--check", "--size", "320x180", "-v"});
  ASSERT_TRUE(result.exited) << Describe(result);
  EXPECT_EQ(result.exitCode, 0) << Describe(result);
  std::string expected =
      "stubs:\n"
      "  postproc-fullscreen-vertex               ok\n"
      "  postproc-gaussianblur-horizontal-first   ok\n"
      "  postproc-gaussianblur-horizontal         ok\n"
      "  postproc-gaussianblur-vertical           ok\n"
      "  postproc-gaussianblur-blend              ok\n"
      "post-processing: ready\n";
  for (const char* file : DocumentFiles)
    expected += std::string("data/") + file +
                ": loaded, 8 nodes (Camera 1, Drawable 1, Material 1, Pass 1, Scene 1, Static Mesh 1, Stub 2)\n"
                "  MainScene: found\n"
                "  passes: 1 ready, 0 failed\n";
  expected += "music: data/ilyen.mp3: 38.60 s at 44100 Hz\n"
              "OK (0 error lines)\n";
  EXPECT_EQ(result.out, expected);
  // Each document's load, in timeline order, exactly as the log shows it.
  size_t at = 0;
  for (const char* file : DocumentFiles) {
    const std::string load = std::string("[System::ReadFile():27]: Reading file done: data/") + file +
                             "\n"
                             "[JSONDeserializer::JSONDeserializer():13]: Loading nodes...\n"
                             "[JSONDeserializer::JSONDeserializer():18]: Loading connections...\n"
                             "[JSONDeserializer::JSONDeserializer():23]: Loading done.\n"
                             "[ShaderBuilder::ShaderBuilder():23]: Building shader source for 'flat-vertex'...\n"
                             "[ShaderBuilder::ShaderBuilder():23]: Building shader source for 'flat-fragment'...\n"
                             "[Pass::Operate():79]: Building render pipeline...\n";
    at = result.err.find(load, at);
    ASSERT_NE(at, std::string::npos) << "the load of " << file << " in:\n" << result.err;
    at += load.size();
  }
  EXPECT_FALSE(fs::exists(AudioTripwire())) << "--check opened an audio device";
}

// -------------------------------------------------------------------- --graph

TEST_F(PlayerEndToEnd, GraphWritesDotToStandardOutputOrAFileAndRefusesWhatIsNoDocument) {
  ChildProcessResult result = RunWithoutDisplay({"--graph", "data/end.grf"});
  ASSERT_TRUE(result.exited) << Describe(result);
  EXPECT_EQ(result.exitCode, 0) << Describe(result);
  EXPECT_EQ(result.out.rfind("digraph \"end.grf\" {\n", 0), 0u) << result.out;
  EXPECT_NE(result.out.find("[label=\"Flat\\nPass\", style=\"filled,bold\""), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("problem"), std::string::npos) << result.out;
  EXPECT_FALSE(fs::exists(AudioTripwire()));
  if (ProgramOnPath("dot")) {
    ChildProcessResult laidOut = RunScript("\"$PLAYER\" --graph data/end.grf | dot -Tsvg > graph.svg", 30);
    ASSERT_TRUE(laidOut.exited) << Describe(laidOut);
    EXPECT_EQ(laidOut.exitCode, 0) << Describe(laidOut);
    EXPECT_NE(ReadFile(folder / "graph.svg").find("<svg"), std::string::npos);
  }

  // To a file: written whole, nothing left beside it.
  ChildProcessResult toFile = RunWithoutDisplay({"--graph", "data/end.grf", "--out", "end.dot"});
  ASSERT_TRUE(toFile.exited) << Describe(toFile);
  EXPECT_EQ(toFile.exitCode, 0) << Describe(toFile);
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(ReadFile(folder / "end.dot"), result.out);
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();

  // What is no document: one line, exit 1, and no wait on a FIFO.
  ASSERT_EQ(mkfifo((folder / "pipe.grf").c_str(), 0600), 0);
  WriteFile(folder / "broken.grf", "{\"nodes\": [");
  const std::pair<std::string, std::string> refused[] = {
      {"pipe.grf", "demoplayer: --graph pipe.grf: not a regular file\n"},
      {"data", "demoplayer: --graph data: not a regular file\n"},
      {"missing.grf", "demoplayer: --graph missing.grf: No such file or directory\n"},
      {"broken.grf", "[\\s\\S]*demoplayer: --graph broken.grf: Document is not valid JSON: [^\n]*\n"},
  };
  for (const auto& [file, message] : refused) {
    SCOPED_TRACE(file);
    ChildProcessResult failed = RunWithoutDisplay({"--graph", file}, 20);
    ASSERT_TRUE(failed.exited) << Describe(failed);
    EXPECT_EQ(failed.exitCode, 1) << Describe(failed);
    EXPECT_EQ(failed.out, "");
    EXPECT_TRUE(std::regex_match(failed.err, std::regex(message))) << failed.err;
  }
}

struct BrokenFolderCase {
  const char* name;
  std::function<void()> breakIt;
  std::vector<std::string> reportLines;  // each a whole line of standard output
  std::vector<std::string> logLines;     // each a whole line of standard error
};

TEST_F(PlayerEndToEnd, CheckReportsEachKindOfBrokenDataFolder) {
  DocumentOptions badSlot;
  badSlot.extraFragmentSlots = R"(, "uColour": {"default": 1})";
  DocumentOptions noScene;
  noScene.sceneName = "Main Scene";
  DocumentOptions badShader;
  badShader.fragmentStub = std::string(FragmentStub).replace(std::string(FragmentStub).find("vec4("), 5, "vec5(");

  const BrokenFolderCase cases[] = {
      {"missing document", [this] { fs::remove(folder / "data/end.grf"); },
       {"data/end.grf: NOT LOADED", "    error: [System::ReadFile():9]: Cannot open file for read: data/end.grf",
        "FAILED (1 error line)"},
       {"[System::ReadFile():9]: Cannot open file for read: data/end.grf"}},
      {"missing post-processing stub",
       [this] { fs::remove(folder / "data/engine/postproc-gaussianblur-blend.shader"); },
       {"  postproc-gaussianblur-blend              MISSING", "post-processing: FAILED",
        "    error: [ShaderBuilder::FromStub():6]: stub is nullptr", "FAILED (1 error line)"},
       {"[ShaderBuilder::FromStub():6]: stub is nullptr",
        "[Session::Load():#]: Post-processing stub missing: data/engine/postproc-gaussianblur-blend.shader"}},
      {"unknown slot", [&] { WriteDocument(1, SceneDocument(EntryColours[1], badSlot)); },
       {"    error: [JSONDeserializer::ConnectSlots():119]: No such slot: uColour", "FAILED (1 error line)"},
       {"[JSONDeserializer::ConnectSlots():119]: No such slot: uColour"}},
      {"no MainScene", [&] { WriteDocument(0, SceneDocument(EntryColours[0], noScene)); },
       {"  MainScene: MISSING", "FAILED (0 error lines)"},
       {}},
      {"pass that does not compile",
       [&] { WriteDocument(2, SceneDocument(EntryColours[2], badShader)); },
       {"  passes: 0 ready, 1 failed", "    error: [Pass::Operate():116]: Missing shader compilation result."},
       {"[Pass::Operate():116]: Missing shader compilation result.",
        "[LoadScene():#]: data/end.grf: pass 'Flat' (vertex stub 'flat-vertex', fragment stub 'flat-fragment') does "
        "not build"}},
  };
  for (const BrokenFolderCase& test : cases) {
    SCOPED_TRACE(test.name);
    for (int i = 0; i < 3; ++i) WriteDocument(i, SceneDocument(EntryColours[i]));
    SetUpEngineStubs();
    test.breakIt();
    ChildProcessResult result = RunWithoutDisplay({"--check", "--size", "320x180"});
    ASSERT_TRUE(result.exited) << Describe(result);
    EXPECT_EQ(result.exitCode, 1) << Describe(result);
    EXPECT_FALSE(HasLine(result.out, "OK (0 error lines)"));
    for (const std::string& line : test.reportLines) EXPECT_TRUE(HasLine(result.out, line)) << line << "\n" << result.out;
    for (const std::string& line : test.logLines) EXPECT_TRUE(HasLine(result.err, line)) << line << "\n" << result.err;
  }
}

// ------------------------------------------------------------------- --frame

struct FrameCase {
  const char* time;
  int entry;
};

// At a start time exactly, the later entry is shown.
const FrameCase Frames[] = {{"0", 0}, {"9.999", 0}, {"10", 1}, {"17.36", 1}, {"17.37", 2}, {"48", 2}};

TEST_F(PlayerEndToEnd, FramePngsShowTheEntryOfTheirTimeWithNoDisplay) {
  for (const FrameCase& frame : Frames) {
    SCOPED_TRACE(std::string("t = ") + frame.time);
    const fs::path out = folder / (std::string("frame-") + frame.time + ".png");
    ChildProcessResult result = RunWithoutDisplay({"--frame", frame.time, "--out", out.string(), "--size", "320x180"});
    ASSERT_TRUE(result.exited) << Describe(result);
    ASSERT_EQ(result.exitCode, 0) << Describe(result);
    Image image;
    ASSERT_TRUE(ReadRgbPng(out, image));
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 180);
    EXPECT_TRUE(ShowsEntry(image, frame.entry));
  }
  EXPECT_FALSE(fs::exists(AudioTripwire())) << "--frame opened an audio device";
}

// With an X server present the off-screen modes still take no window on it.
TEST_F(PlayerEndToEnd, CheckAndFrameUnderXvfb) {
  SKIP_WITHOUT("xvfb-run");
  const char* script = R"(
test -n "$DISPLAY" || exit 99
"$PLAYER" --check --size 320x180 > check.txt
echo "check exit $?"
"$PLAYER" --frame 12.5 --out xvfb.png --size 256x144
echo "frame exit $?"
)";
  ChildProcessResult result =
      RunUnderXvfb(script, {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", AudioTripwire().string()}});
  ASSERT_TRUE(result.exited) << Describe(result);
  ASSERT_EQ(result.exitCode, 0) << Describe(result);
  EXPECT_TRUE(HasLine(result.out, "check exit 0")) << Describe(result);
  EXPECT_TRUE(HasLine(ReadFile(folder / "check.txt"), "OK (0 error lines)"));
  EXPECT_TRUE(HasLine(result.out, "frame exit 0")) << Describe(result);
  Image image;
  ASSERT_TRUE(ReadRgbPng(folder / "xvfb.png", image));
  EXPECT_EQ(image.width, 256);
  EXPECT_EQ(image.height, 144);
  EXPECT_TRUE(ShowsEntry(image, 1));
  EXPECT_FALSE(fs::exists(AudioTripwire())) << "an off-screen mode opened an audio device";
}

// ----------------------------------------------------------------- --capture

// One second at 10 fps across the cut at 10 s: frames at 9.5, 9.6, ... 10.4.
const std::vector<std::string> OneSecond = {"--fps", "10", "--from", "9.5", "--to", "10.4", "--size", "320x180"};

TEST_F(PlayerEndToEnd, CaptureOneSecondIntoNumberedPngs) {
  std::vector<std::string> arguments = {"--capture", "frames"};
  arguments.insert(arguments.end(), OneSecond.begin(), OneSecond.end());
  ChildProcessResult result = RunWithoutDisplay(arguments);
  ASSERT_TRUE(result.exited) << Describe(result);
  ASSERT_EQ(result.exitCode, 0) << Describe(result);
  for (int k = 0; k < 10; ++k) {
    char name[32];
    std::snprintf(name, sizeof(name), "frames/%06d.png", k);
    SCOPED_TRACE(name);
    Image image;
    ASSERT_TRUE(ReadRgbPng(folder / name, image));
    EXPECT_EQ(image.width, 320);
    EXPECT_TRUE(ShowsEntry(image, k < 5 ? 0 : 1));
  }
  EXPECT_FALSE(fs::exists(folder / "frames/000010.png"));
  EXPECT_NE(result.out.find("100% frame 10/10"), std::string::npos) << result.out;
  EXPECT_FALSE(fs::exists(AudioTripwire())) << "--capture opened an audio device";
}

// The first time, in seconds, at which a mono 16-bit stream sampled at rate
// has a 5 ms window peaking above threshold; -1 if none.
double SoundOnset(const std::string& samples, int rate, int threshold) {
  const size_t count = samples.size() / 2;
  const size_t window = size_t(rate) / 200;
  for (size_t begin = 0; begin < count; begin += window) {
    for (size_t i = begin; i < std::min(count, begin + window); ++i) {
      int16_t value;
      std::memcpy(&value, samples.data() + i * 2, 2);
      if (std::abs(int(value)) > threshold) return double(begin) / rate;
    }
  }
  return -1;
}

TEST_F(PlayerEndToEnd, CaptureOneSecondIntoMp4WithTheMusicStartingAtTenSeconds) {
  SKIP_WITHOUT("ffprobe");
  std::vector<std::string> arguments = {"--capture", "clip.mp4"};
  arguments.insert(arguments.end(), OneSecond.begin(), OneSecond.end());
  ChildProcessResult result = RunWithoutDisplay(arguments, 60);
  ASSERT_TRUE(result.exited) << Describe(result);
  ASSERT_EQ(result.exitCode, 0) << Describe(result);
  EXPECT_FALSE(fs::exists(AudioTripwire())) << "--capture opened an audio device";

  ChildProcessSpec probe;
  probe.argv = {"ffprobe", "-v", "error", "-show_entries",
                "stream=index,codec_type,codec_name,width,height,nb_frames,r_frame_rate:format=duration",
                "-of", "default=noprint_wrappers=1", (folder / "clip.mp4").string()};
  ChildProcessResult streams = RunChildProcess(probe);
  ASSERT_EQ(streams.exitCode, 0) << Describe(streams);
  const std::string& info = streams.out;
  EXPECT_TRUE(std::regex_search(info, std::regex("index=0\ncodec_name=h264\ncodec_type=video\nwidth=320\n"
                                                  "height=180\nr_frame_rate=10/1\nnb_frames=10\n")))
      << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("index=1\ncodec_name=aac\ncodec_type=audio\n"))) << info;
  std::smatch duration;
  ASSERT_TRUE(std::regex_search(info, duration, std::regex("duration=([0-9.]+)"))) << info;
  EXPECT_NEAR(std::stod(duration[1]), 1.0, 0.05) << info;

  // The video starts at demo time 9.5, so the music (which opens with a
  // quiet attack of about 10 ms) must start 0.5 s in, silent before.
  ChildProcessSpec decode;
  decode.argv = {"ffmpeg", "-v", "error", "-i", (folder / "clip.mp4").string(), "-map", "0:a", "-ac", "1",
                 "-ar", "8000", "-f", "s16le", "-"};
  ChildProcessResult audio = RunChildProcess(decode);
  ASSERT_EQ(audio.exitCode, 0) << audio.err;
  EXPECT_GE(audio.out.size(), size_t(2 * 8000 * 0.9));
  EXPECT_NEAR(SoundOnset(audio.out, 8000, 16), 0.5, 0.04);
}

TEST_F(PlayerEndToEnd, CaptureEndsEarlyOnSigintKeepingTheFramesWrittenAndExits130) {
  // The whole timeline at 30 fps is 1452 frames; the capture is interrupted
  // once a few are on disk.
  const char* script = R"(
"$PLAYER" --capture frames --fps 30 --size 64x36 > /dev/null & pid=$!
tries=0
until [ -e frames/000005.png ] || [ $tries -ge 800 ]; do sleep 0.05; tries=$((tries + 1)); done
kill -INT $pid
wait $pid
echo "capture exit $?"
ls frames | wc -l
)";
  ChildProcessResult result = RunScript(script, 90);
  ASSERT_TRUE(result.exited) << Describe(result);
  std::smatch parts;
  ASSERT_TRUE(std::regex_search(result.out, parts, std::regex("capture exit 130\\n *([0-9]+)\\n"))) << Describe(result);
  const int files = std::stoi(parts[1]);
  EXPECT_GE(files, 6);
  EXPECT_LT(files, 1452);
  EXPECT_TRUE(HasLine(result.err, "demoplayer: interrupted; frames holds the first " + std::to_string(files) +
                                      " of 1452 frames"))
      << result.err;
}

// ----------------------------------------------------------- the plain player

// A shell script that starts the player, keeps its own pid and grabs the
// screen (width x height) into screen.rgb until the pixel at (row, column) is
// no longer black: the demo is showing (for up to 240 s: a busy machine warms
// up slowly). It lets it play on a second, grabs the screen again, interrupts
// the player and reports its exit status.
static std::string PlayUntilShownScript(int width, int height, int row, int column) {
  std::string size = std::to_string(width) + "x" + std::to_string(height);
  std::string grab = "ffmpeg -v error -f x11grab -video_size " + size +
                     " -i \"$DISPLAY\" -frames:v 1 -f rawvideo -pix_fmt rgb24 -y screen.rgb\n";
  std::string offset = std::to_string((size_t(row) * width + column) * 3);
  return "\"$PLAYER\" & pid=$!\n"
         "end=$(($(date +%s) + 240))\n"
         "until [ $(date +%s) -ge $end ]; do\n  " + grab +
         "  pixel=$(od -An -tu1 -j " + offset + " -N3 screen.rgb | tr -d ' ')\n"
         "  [ \"$pixel\" != 000 ] && break\n"
         "  sleep 0.25\n"
         "done\n"
         "sleep 1\n" + grab +
         "kill -0 $pid && echo running\n"
         "kill -INT $pid\n"
         "wait $pid\n"
         "echo \"player exit $?\"\n";
}

TEST_F(PlayerEndToEnd, PlayerUnderXvfbShowsTheDemoAndExits130OnSigint) {
  SKIP_WITHOUT("xvfb-run");
  SKIP_WITHOUT("ffmpeg");
  // The probe is a third from the top (row 360, column 960).
  std::string script = PlayUntilShownScript(1920, 1080, 360, 960);
  ChildProcessResult result = RunUnderXvfb(script, {{"SDL_AUDIODRIVER", "dummy"}}, 300);
  ASSERT_TRUE(result.exited) << Describe(result);
  EXPECT_TRUE(HasLine(result.out, "running")) << Describe(result);
  EXPECT_TRUE(HasLine(result.out, "player exit 130")) << Describe(result);
  EXPECT_EQ(result.err.find("rror"), std::string::npos) << result.err;

  Image screen;
  screen.width = 1920;
  screen.height = 1080;
  screen.pixels.resize(size_t(screen.width) * screen.height * 3);
  std::string bytes = ReadFile(folder / "screen.rgb");
  ASSERT_EQ(bytes.size(), screen.pixels.size());
  std::memcpy(screen.pixels.data(), bytes.data(), bytes.size());
  // The first scene, or on a loaded machine (slow grabs) already the second.
  EXPECT_TRUE(ShowsEntry(screen, 0) || ShowsEntry(screen, 1));
}

TEST_F(PlayerEndToEnd, ADisplayWithoutThe1080pModeShowsThePictureLetterboxed) {
  SKIP_WITHOUT("xvfb-run");
  SKIP_WITHOUT("ffmpeg");
  // A 1280x1024 screen cannot switch to 1920x1080: the picture is scaled to
  // 1280x720 and centred, with 152 black rows above and below. The probe
  // (row 400) waits for the demo, away from the loading bar in the middle.
  std::string script = PlayUntilShownScript(1280, 1024, 400, 640);
  ChildProcessResult result = RunUnderXvfb(script, {{"SDL_AUDIODRIVER", "dummy"}}, 300, "1280x1024");
  ASSERT_TRUE(result.exited) << Describe(result);
  EXPECT_TRUE(HasLine(result.out, "player exit 130")) << Describe(result);
  std::string screen = ReadFile(folder / "screen.rgb");
  ASSERT_EQ(screen.size(), size_t(1280) * 1024 * 3);
  auto lit = [&](int row, int column) {
    const char* p = &screen[(size_t(row) * 1280 + column) * 3];
    return p[0] != 0 || p[1] != 0 || p[2] != 0;
  };
  for (int column : {2, 640, 1277}) {
    EXPECT_FALSE(lit(140, column)) << "bar above, column " << column;
    EXPECT_TRUE(lit(160, column)) << "picture top, column " << column;
    EXPECT_TRUE(lit(864, column)) << "picture bottom, column " << column;
    EXPECT_FALSE(lit(884, column)) << "bar below, column " << column;
  }
}

// --stats with GPU time per pass, and --stats-plot: a played section across
// the first cut; the plot holds one mark per frame the report counts.
TEST_F(PlayerEndToEnd, StatsReportGpuTimePerPassAndThePlotEveryFrame) {
  SKIP_WITHOUT("xvfb-run");
  ChildProcessResult result =
      RunUnderXvfb("exec \"$PLAYER\" --windowed --size 320x180 --from 9 --to 10.5 --stats --stats-plot run.svg",
                   {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", AudioTripwire().string()}}, 40);
  ASSERT_TRUE(result.exited) << Describe(result);
  EXPECT_EQ(result.exitCode, 0) << Describe(result);
  // Entry 0's frames have their GPU time (entry 1's may all still be on
  // their way at the end of so short a run).
  EXPECT_TRUE(std::regex_search(
      result.out, std::regex("entry 0 [^:]+: [0-9]+ frames[^\n]*\n  GPU time \\(median / 95% ms, over [0-9]+ "
                             "frames\\): Flat [0-9.]+ / [0-9.]+, downsampling [0-9.]+ / [0-9.]+, blur [0-9.]+ / "
                             "[0-9.]+, blend [0-9.]+ / [0-9.]+, all parts [0-9.]+ / [0-9.]+\n")))
      << result.out;
  size_t frames = 0, entries = 0;
  const std::regex entryLine("entry [0-9] [^:]+: ([0-9]+) frames");
  for (std::sregex_iterator match(result.out.begin(), result.out.end(), entryLine), end; match != end; ++match) {
    frames += std::stoul((*match)[1]);
    ++entries;
  }
  EXPECT_EQ(entries, 2u) << result.out;  // the third is not shown
  const std::string svg = ReadFile(folder / "run.svg");
  size_t marks = 0;
  for (size_t at = svg.find("class=\"frame\""); at != std::string::npos; at = svg.find("class=\"frame\"", at + 1))
    ++marks;
  EXPECT_EQ(marks, frames);
  EXPECT_GT(marks, 0u);
  EXPECT_NE(svg.find("<g class=\"cut\" data-t=\"10\">"), std::string::npos);
  EXPECT_NE(svg.find("<g class=\"cut\" data-t=\"17.37\">"), std::string::npos);
}

TEST_F(PlayerEndToEnd, PlayerUnderXvfbExitsZeroAtTheEndOfTheTimeline) {
  SKIP_WITHOUT("xvfb-run");
  // From 47.8 s the timeline (48.37 s) ends by itself within a second. Here
  // the audio device is opened: the counterpart of the off-screen checks.
  ChildProcessResult result =
      RunUnderXvfb("exec \"$PLAYER\" --windowed --size 320x180 --start 47.8",
                   {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", AudioTripwire().string()}}, 30);
  ASSERT_TRUE(result.exited) << Describe(result);
  EXPECT_EQ(result.exitCode, 0) << Describe(result);
  EXPECT_TRUE(fs::exists(AudioTripwire())) << "the player opened no audio device";
}

// What a start says when something is missing, even with -q: no sound card
// (the required log line, then one plain line with SDL's reason and none of
// the ALSA library's own lines), and a display number past the last.
TEST_F(PlayerEndToEnd, StartMessagesNameWhatIsMissingAndNothingMore) {
  SKIP_WITHOUT("xvfb-run");
  // ALSA_CARD names a card no machine has: opening the default device fails
  // as it does without a sound card.
  ChildProcessResult result = RunUnderXvfb("exec \"$PLAYER\" -q --windowed --size 64x36 --start 47.9",
                                           {{"SDL_AUDIODRIVER", "alsa"}, {"ALSA_CARD", "97"}}, 30);
  ASSERT_TRUE(result.exited) << Describe(result);
  EXPECT_EQ(result.exitCode, 0) << Describe(result);
  // The leak checker's summary may follow in sanitizer builds; the ALSA
  // library's own lines ("ALSA lib ...") must not.
  EXPECT_TRUE(std::regex_search(result.err, std::regex("^\\[WinMain\\(\\):86\\]: Can't initialize BASS\n"
                                                       "demoplayer: no audio device: playing without sound "
                                                       "\\(SDL: [^\n]+\\)\n")))
      << result.err;
  EXPECT_EQ(result.err.find("ALSA lib"), std::string::npos) << result.err;

  result = RunUnderXvfb("exec \"$PLAYER\" --mute --display 1", {}, 30);
  ASSERT_TRUE(result.exited) << Describe(result);
  EXPECT_EQ(result.exitCode, 1) << Describe(result);
  EXPECT_TRUE(HasLine(result.err, "demoplayer: cannot create the window or its OpenGL 4.5 context: there is no "
                                  "display 1 (one display: --display 0)"))
      << result.err;
}

// Without --size the first start measures the render size this device
// reaches and remembers it in the cache folder; the next start uses it
// without measuring; a damaged file is measured over and replaced, and
// --measure measures again.
TEST_F(PlayerEndToEnd, TheLadderMeasuresOnceAndRemembersPerDevice) {
  SKIP_WITHOUT("xvfb-run");
  const std::string play = "\"$PLAYER\" -v --windowed --mute --stats --to 0.2";
  const std::string cache = (CacheFolder() / "demoplayer/render-size").string();
  ChildProcessResult result = RunUnderXvfb(play + " >first.out 2>first.err\n" + play +
                                               " >second.out 2>second.err\n"
                                               "cp " + cache + " remembered\n"
                                               "printf '960x540\\tcut short' >" + cache + "\n" + play +
                                               " >damaged.out 2>damaged.err\n" + play +
                                               " --measure >again.out 2>again.err\n",
                                           {}, 120);
  ASSERT_TRUE(result.exited) << Describe(result);
  ASSERT_EQ(result.exitCode, 0) << Describe(result);
  std::smatch size;
  const std::string first = ReadFile(folder / "first.out");
  ASSERT_TRUE(std::regex_search(first, size, std::regex("^render size ([0-9]+x[0-9]+)\n"))) << first;
  EXPECT_TRUE(std::regex_search(first, std::regex("\nfirst frame on screen [0-9.]+ ms after the start\n"))) << first;
  const std::string remembered = ReadFile(folder / "remembered");
  EXPECT_TRUE(std::regex_match(remembered, std::regex("demoplayer render sizes 1\n" + size[1].str() +
                                                      "\t[^\t\n]+\tscreen [0-9]+x[0-9]+\tversion [0-9.]+\n")))
      << remembered;
  // Measuring is timing: a later measurement on a loaded machine may choose
  // another size, but each start renders at the size it reports.
  const struct {
    const char* run;
    bool measured;
  } runs[] = {{"first", true}, {"second", false}, {"damaged", true}, {"again", true}};
  std::string lastMeasured;
  for (const auto& run : runs) {
    SCOPED_TRACE(run.run);
    const std::string err = ReadFile(folder / (std::string(run.run) + ".err"));
    const std::string out = ReadFile(folder / (std::string(run.run) + ".out"));
    std::smatch rendered;
    ASSERT_TRUE(std::regex_search(out, rendered, std::regex("^render size ([0-9]+x[0-9]+)\n"))) << out;
    const std::string measured = "Measured the render size on this device: " + rendered[1].str() +
                                 ", remembered in " + cache + "\n";
    EXPECT_EQ(err.find(measured) != std::string::npos, run.measured) << err;
    EXPECT_EQ(err.find("Rendering at " + size[1].str() + ", as measured on this device before") != std::string::npos,
              !run.measured)
        << err;
    if (run.measured) lastMeasured = rendered[1].str();
  }
  const std::string final = ReadFile(cache);
  EXPECT_EQ(final.substr(0, final.find('\t')), "demoplayer render sizes 1\n" + lastMeasured)
      << "the damaged file is replaced whole, then by the new measurement";
  EXPECT_EQ(final.substr(final.find('\t')), remembered.substr(remembered.find('\t'))) << "one device, one line";
}

// ------------------------------------------------------------- live development

// One line of tests/support/live_edit.py: a step, the milliseconds from the
// file's close to the look that showed it (-1: never), and its probes.
struct LiveStep {
  long milliseconds = -1;
  int rgb[4][3] = {};  // the picture (160, 60), top row (160, 1), corner (3, 0), row 8 (160, 8)
};

bool NearColour(const int rgb[3], const Colour& colour) {
  const double expected[3] = {colour.r, colour.g, colour.b};
  for (int c = 0; c < 3; ++c)
    if (std::abs(rgb[c] - int(std::lround(expected[c] * 255))) > Tolerance) return false;
  return true;
}

bool Red(const int rgb[3]) { return rgb[0] > 200 && rgb[1] < 60 && rgb[2] < 60; }

std::string Rgb(const int rgb[3]) {
  return std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " + std::to_string(rgb[2]);
}

TEST_F(PlayerEndToEnd, WatchingShowsARewrittenDocumentAndBarsABrokenOneUntilItIsFixed) {
  SKIP_WITHOUT("xvfb-run");
  SKIP_WITHOUT("python3");
  // Entry 1 (megpirosodik) from 12 s; the section to 17 s loops so that the
  // entry stays on screen however slow the machine is.
  const Colour changed{0.45, 0.25, 0.05}, fixed{0.30, 0.10, 0.40};
  WriteFile(folder / "changed.grf", SceneDocument({changed, EntryColours[1].bottom}));
  WriteFile(folder / "broken.grf", "{\"nodes\": [");
  WriteFile(folder / "fixed.grf", SceneDocument({fixed, EntryColours[1].bottom}));
  ChildProcessResult result = RunUnderXvfb(
      "exec python3 \"$PROBE\" \"$PLAYER\" --watch --windowed --size 320x180 --from 12 --to 17 --loop --mute",
      {{"PROBE", (fs::path(DEMO_SOURCE_DIR) / "tests/support/live_edit.py").string()}}, 120);
  ASSERT_TRUE(result.exited) << Describe(result);
  const std::string log = ReadFile(folder / "player.err");
  EXPECT_TRUE(HasLine(result.out, "player exit 130")) << Describe(result) << log;

  std::map<std::string, LiveStep> steps;
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string name, time;
    LiveStep step;
    fields >> name >> time;
    for (auto& probe : step.rgb) fields >> probe[0] >> probe[1] >> probe[2];
    if (!fields) continue;
    step.milliseconds = time == "timeout" ? -1 : std::stol(time);
    steps[name] = step;
  }
  ASSERT_EQ(steps.size(), 4u) << Describe(result);
  ASSERT_TRUE(NearColour(steps["shown"].rgb[0], EntryColours[1].top)) << Rgb(steps["shown"].rgb[0]);

  const LiveStep& afterChange = steps["changed"];
  EXPECT_TRUE(NearColour(afterChange.rgb[0], changed)) << Rgb(afterChange.rgb[0]);
  EXPECT_GE(afterChange.milliseconds, 0);
  EXPECT_LE(afterChange.milliseconds, 2000) << "the change took too long to show";
  EXPECT_FALSE(Red(afterChange.rgb[1]));

  const LiveStep& afterBreak = steps["broken"];
  EXPECT_GE(afterBreak.milliseconds, 0) << "no red bar";
  EXPECT_TRUE(Red(afterBreak.rgb[2])) << "the bar runs along the whole top: " << Rgb(afterBreak.rgb[2]);
  EXPECT_FALSE(Red(afterBreak.rgb[3])) << "the bar is thin";
  EXPECT_TRUE(NearColour(afterBreak.rgb[0], changed)) << "the broken version replaced the picture: "
                                                     << Rgb(afterBreak.rgb[0]);
  EXPECT_NE(log.find("data/megpirosodik.grf: NOT LOADED; the previous version goes on"), std::string::npos) << log;

  const LiveStep& afterFix = steps["fixed"];
  EXPECT_GE(afterFix.milliseconds, 0);
  EXPECT_LE(afterFix.milliseconds, 2000);
  EXPECT_TRUE(NearColour(afterFix.rgb[0], fixed)) << Rgb(afterFix.rgb[0]);
  EXPECT_FALSE(Red(afterFix.rgb[1])) << "the bar stayed after the fix";
}

// ------------------------------------------------------------------ keys

TEST_F(PlayerEndToEnd, KeysPauseSeekJumpRestartAndQuitWithTheMusicFollowing) {
  SKIP_WITHOUT("xvfb-run");
  SKIP_WITHOUT("python3");
  const fs::path audioLog = folder / "audio.log";
  ChildProcessResult result = RunUnderXvfb(
      "exec python3 \"$PROBE\" \"$PLAYER\" --windowed --size 320x180 --start 12",
      {{"PROBE", (fs::path(DEMO_SOURCE_DIR) / "tests/support/play_keys.py").string()},
       {"DEMOPLAYER_AUDIO_LOG", audioLog.string()},
       {"SDL_AUDIODRIVER", "dummy"}},
      600);
  ASSERT_TRUE(result.exited) << Describe(result);
  EXPECT_TRUE(HasLine(result.out, "player exit 0")) << "q quits like Escape\n" << Describe(result);

  // The audio calls made up to each key's line, and the picture after it.
  std::vector<std::string> calls;
  {
    std::istringstream lines(ReadFile(audioLog));
    for (std::string line; std::getline(lines, line);) calls.push_back(line);
  }
  struct Look {
    size_t calls;
    std::array<int, 3> window, outside;  // the window's picture, the screen outside the window
  };
  std::map<std::string, Look> keys;
  {
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string name;
      Look look{};
      fields >> name >> look.calls;
      for (int& c : look.window) fields >> c;
      for (int& c : look.outside) fields >> c;
      if (fields) keys[name] = look;
    }
  }
  ASSERT_EQ(keys.size(), 7u) << Describe(result);
  auto callsOf = [&](const std::string& key, const std::string& before) {
    size_t from = before.empty() ? 0 : keys[before].calls, to = keys[key].calls;
    if (to > calls.size() || from > to) return std::vector<std::string>{"?"};
    return std::vector<std::string>(calls.begin() + long(from), calls.begin() + long(to));
  };
  auto shows = [&](const std::string& key, int entry, bool outside = false) {
    const auto& rgb = outside ? keys[key].outside : keys[key].window;
    const Colour& top = EntryColours[entry].top;
    return std::abs(rgb[0] - int(std::lround(top.r * 255))) <= Tolerance &&
           std::abs(rgb[1] - int(std::lround(top.g * 255))) <= Tolerance &&
           std::abs(rgb[2] - int(std::lround(top.b * 255))) <= Tolerance;
  };
  // At 44100 Hz, 16-bit stereo: 2 s into the music for the start at 12 s.
  const std::vector<std::string> start = {"CreateStream 1", "SetPosition 1 352800", "Play 1"};
  EXPECT_EQ(callsOf("pause", ""), (std::vector<std::string>{start[0], start[1], start[2], "Pause 1"}));
  EXPECT_TRUE(shows("pause", 1));

  // Seeking while paused only moves the music; resuming puts it where the
  // picture is and plays it.
  std::vector<std::string> seek = callsOf("seek", "pause");
  ASSERT_EQ(seek.size(), 2u) << testing::PrintToString(calls);
  EXPECT_EQ(seek[0], "Pause 1");
  long seekPosition = std::stol(seek[1].substr(std::string("SetPosition 1 ").size()));
  EXPECT_GE(seekPosition, 3 * 176400) << "a second on from at least 12 s";
  EXPECT_EQ(callsOf("resume", "seek"), (std::vector<std::string>{"Pause 1", seek[1], "Play 1"}));

  // Page Down: entry 2 from its start (7.37 s into the music).
  EXPECT_EQ(callsOf("next", "resume"), (std::vector<std::string>{"Pause 1", "SetPosition 1 1300064", "Play 1"}));
  EXPECT_TRUE(shows("next", 2));
  // Home: entry 0 from the start, the music silent until 10 s.
  EXPECT_EQ(callsOf("restart", "next"), (std::vector<std::string>{"Pause 1", "SetPosition 1 0"}));
  EXPECT_TRUE(shows("restart", 0));
  EXPECT_FALSE(shows("restart", 0, true));

  // f: the picture covers the screen, scaled; f again: back in the window.
  EXPECT_TRUE(shows("fullscreen", 0, true)) << testing::PrintToString(keys["fullscreen"].outside);
  EXPECT_TRUE(shows("windowed", 0)) << result.out;
  EXPECT_FALSE(shows("windowed", 0, true));
  EXPECT_EQ(keys["windowed"].calls, keys["restart"].calls) << "the window's size has nothing to do with the music";
}

// ------------------------------------------------------ on-screen display

// White text pixels: the test scenes' colours are all darker.
size_t BrightPixels(const Image& image) {
  size_t count = 0;
  for (size_t i = 0; i + 2 < image.pixels.size(); i += 3)
    count += std::min({image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]}) > 200;
  return count;
}

// On a 1280x1024 screen, which cannot switch to 1920x1080: the text of F12
// and of a pause shows in the corner and is gone 3 s later, never in the shot
// nor in --frame and --capture pictures; f leaves fullscreen for the window
// --windowed would open there (1280x720, centred), not one larger than the screen.
TEST_F(PlayerEndToEnd, OnScreenTextFadesStaysOutOfPicturesAndLeavingFullscreenFitsTheScreen) {
  SKIP_WITHOUT("xvfb-run");
  SKIP_WITHOUT("python3");
  ChildProcessResult result = RunUnderXvfb(
      "\"$PLAYER\" --frame 12.5 --out frame.png --size 320x180 && "
      "\"$PLAYER\" --capture frames --fps 2 --from 12 --to 12.5 --size 320x180 >/dev/null && "
      "exec python3 \"$PROBE\" \"$PLAYER\" --start 12",
      {{"PROBE", (fs::path(DEMO_SOURCE_DIR) / "tests/support/osd_probe.py").string()}, {"SDL_AUDIODRIVER", "dummy"}},
      600, "1280x1024");
  ASSERT_TRUE(result.exited) << Describe(result);
  const std::string log = ReadFile(folder / "player.err");
  EXPECT_TRUE(HasLine(result.out, "player exit 0")) << Describe(result) << log;
  std::map<std::string, std::vector<long>> lines;
  std::istringstream text(result.out);
  for (std::string line; std::getline(text, line);) {
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    for (long value; fields >> value;) lines[name].push_back(value);
  }
  ASSERT_EQ(lines["shot"].size(), 2u) << Describe(result) << log;
  EXPECT_GE(lines["shot"][0], 0) << "no text after F12";
  ASSERT_EQ(lines["faded"].size(), 1u);
  // How long a message stays is OnScreenDisplayTest's, on a stepped clock;
  // here it must leave the screen (within 60 s: frames are late on a busy
  // machine).
  EXPECT_GE(lines["faded"][0], 0) << "the shot's text stayed";
  ASSERT_EQ(lines["paused"].size(), 2u);
  EXPECT_GE(lines["paused"][0], 0) << "no text after a pause";
  EXPECT_GT(lines["paused"][1], 0);
  ASSERT_EQ(lines["later"].size(), 1u);
  EXPECT_GE(lines["later"][0], 0) << "the pause's text stayed";
  EXPECT_EQ(lines["windowed"], (std::vector<long>{0, 1, 1})) << "above the window, in it, its right edge";

  Image shot, frame;
  ASSERT_TRUE(ReadRgbPng(folder / "shot-0001.png", shot));
  EXPECT_TRUE(ShowsEntry(shot, 1));
  EXPECT_EQ(BrightPixels(shot), 0u);
  ASSERT_TRUE(ReadRgbPng(folder / "frame.png", frame));
  EXPECT_EQ(BrightPixels(frame), 0u);
  for (const char* name : {"frames/000000.png", "frames/000001.png"}) {
    Image captured;
    ASSERT_TRUE(ReadRgbPng(folder / name, captured)) << name;
    EXPECT_TRUE(ShowsEntry(captured, 1)) << name;
    EXPECT_EQ(BrightPixels(captured), 0u) << name;
  }
}

// ------------------------------------------------------- music against time

// Started just before 10 s with slow 1920x1080 frames, the frame that starts
// the music comes late; SDL's disk driver records what the device was handed.
// It must be silence up to the music, and the music's first samples must be
// those of the demo time at which they were handed over (as the player's
// --stats line reports it), found by matching them in the decoded MP3.
TEST_F(PlayerEndToEnd, MusicStartsWhereTheDemoTimeIsWhenFramesAreSlow) {
  SKIP_WITHOUT("xvfb-run");
  const fs::path played = folder / "played.raw";
  ChildProcessResult result =
      RunUnderXvfb("exec \"$PLAYER\" --windowed --size 1920x1080 --from 9.7 --to 11 --stats",
                   {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", played.string()}}, 120);
  ASSERT_TRUE(result.exited) << Describe(result);
  ASSERT_EQ(result.exitCode, 0) << Describe(result);
  std::smatch music;
  ASSERT_TRUE(std::regex_search(result.out, music,
                                std::regex("music: first sample handed to the device at demo time ([0-9.]+) s, "
                                           "stream position ([0-9.]+) s: offset [-+0-9.]+ ms \\(device frame "
                                           "([0-9]+);")))
      << result.out;
  const double handedAt = std::stod(music[1]);
  const size_t deviceFrame = std::stoul(music[3]);
  EXPECT_GE(handedAt, 10.0);

  DecodedAudio reference;
  std::string error;
  ASSERT_TRUE(DecodeMp3File((fs::path(DEMO_SOURCE_DIR) / "data/ilyen.mp3").c_str(), 44100, reference, error)) << error;
  const std::string bytes = ReadFile(played);
  std::vector<int16_t> written(bytes.size() / 2);
  std::memcpy(written.data(), bytes.data(), written.size() * 2);
  const size_t frames = written.size() / 2;
  const size_t window = 2048;  // 46 ms of music to look for

  // Everything before the first sound is silence by definition; what counts
  // is that the first sound is the music at the right place.
  size_t firstSound = 0;
  while (firstSound < frames && written[firstSound * 2] == 0 && written[firstSound * 2 + 1] == 0) ++firstSound;
  ASSERT_GE(frames, firstSound + window) << "too little written after the music started";
  // The reported device frame is where the player's callback count put it;
  // the file is the device's own count.
  RecordProperty("firstSoundMinusReportedDeviceFrame", std::to_string(long(firstSound) - long(deviceFrame)));

  // Where in the music the samples from the first sound on come from: they
  // are copied unchanged, so the match is exact.
  const int16_t* heard = &written[firstSound * 2];
  long position = -1;
  for (size_t k = 0; k + window <= reference.FrameCount() && k < size_t(44100 * 5); ++k) {
    if (std::memcmp(heard, &reference.samples[k * 2], window * 4) == 0) {
      position = long(k);
      break;
    }
  }
  ASSERT_GE(position, 0) << "the written audio is not the music";
  EXPECT_NEAR(position / 44100.0, handedAt - 10.0, 0.030)
      << "the music is " << 1000 * (handedAt - 10.0 - position / 44100.0) << " ms behind the picture";
}

struct WindowFailureCase {
  const char* name;
  std::vector<std::string> unset;
  std::vector<std::pair<std::string, std::string>> set;
  const char* message;
};

TEST_F(PlayerEndToEnd, PlayerWithoutAWindowExitsOneWithAMessage) {
  const WindowFailureCase cases[] = {
      {"no display at all", {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, {},
       "demoplayer: no display to play on; render the demo with --capture instead\n"},
      {"a display that is not there", {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, {{"DISPLAY", ":4711"}},
       "demoplayer: cannot create the window or its OpenGL 4.5 context: no display server answered at "
       "DISPLAY=:4711\n"},
      // SDL's x11 driver alone: its connection fails at start ("x11 not available").
      {"an X display that does not answer", {"WAYLAND_DISPLAY"}, {{"DISPLAY", ":4711"}, {"SDL_VIDEODRIVER", "x11"}},
       "demoplayer: cannot create the window or its OpenGL 4.5 context: the display server did not answer at "
       "DISPLAY=:4711 (SDL: x11 not available)\n"},
      {"x11 asked for with no display named", {"DISPLAY", "WAYLAND_DISPLAY"}, {{"SDL_VIDEODRIVER", "x11"}},
       "demoplayer: cannot create the window or its OpenGL 4.5 context: SDL_VIDEODRIVER=x11 needs a display "
       "server, and neither DISPLAY nor WAYLAND_DISPLAY is set (SDL: x11 not available)\n"},
  };
  for (const WindowFailureCase& test : cases) {
    SCOPED_TRACE(test.name);
    ChildProcessSpec child;
    child.argv = {player.string(), "--mute"};
    child.workingFolder = folder.string();
    child.unset = test.unset;
    child.set = test.set;
    AddCacheFolders(child);
    child.deadline = 20;
    ChildProcessResult result = RunChildProcess(child);
    ASSERT_TRUE(result.exited) << Describe(result);
    EXPECT_EQ(result.exitCode, 1) << Describe(result);
    EXPECT_NE(result.err.find(test.message), std::string::npos) << result.err;
  }
}

// ------------------------------------------------------------------- faults

// Every file under folder with its bytes (a folder as "<folder>", a device as
// "<device>"), to tell what a run removed, changed or left behind.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (entry.is_symlink()) files[name] = "<link>";
    else if (entry.is_directory()) files[name] = "<folder>";
    else if (entry.is_regular_file()) files[name] = ReadFile(entry.path());
    else files[name] = "<device>";
  }
  return files;
}

// Length in seconds of each stream of a media file, by codec type; empty
// when ffprobe cannot read it.
std::map<std::string, double> StreamDurations(const fs::path& file) {
  ChildProcessSpec probe;
  probe.argv = {"ffprobe", "-v", "error", "-show_entries", "stream=codec_type,duration", "-of", "csv=p=0",
                file.string()};
  ChildProcessResult result = RunChildProcess(probe);
  std::map<std::string, double> durations;
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    size_t comma = line.find(',');
    if (comma != std::string::npos) durations[line.substr(0, comma)] = std::atof(line.c_str() + comma + 1);
  }
  return durations;
}

// Seconds between the first and last loud frame of the first loud run of a
// raw 16-bit stereo recording (44.1 kHz): louder than threshold, ended by
// half a second of quiet; 0 when nothing is loud. A later run (the music of
// the next round, 10 s into it) is not part of it, however soon it comes.
double FirstLoudRun(const std::string& raw, int threshold) {
  const long quietEnd = 44100 / 2;
  long first = -1, last = -1;
  for (size_t i = 0; i + 4 <= raw.size(); i += 4) {
    int16_t left;
    std::memcpy(&left, raw.data() + i, 2);
    const long frame = long(i / 4);
    if (first >= 0 && frame - last > quietEnd) break;
    if (std::abs(int(left)) > threshold) {
      if (first < 0) first = frame;
      last = frame;
    }
  }
  return first < 0 ? 0 : double(last - first) / 44100;
}

struct FaultCase {
  const char* name;
  std::function<void(const fs::path& folder)> prepare;  // breaks the folder; runs before the snapshot
  std::string script;                 // runs the player as $PLAYER and prints "exit N"
  int exitCode;
  std::string message;                // a whole line of standard error
  std::vector<std::string> changed;   // what the run may add, change or remove
  std::function<void(const fs::path& folder)> check;  // more checks afterwards, if any
  bool needsFfmpeg = false;
  bool messageOnce = false;           // the message is said exactly once
  std::string report = "";            // a whole line of standard output, if any
};

void PrintTo(const FaultCase& test, std::ostream* out) { *out << test.name; }

// A video capture of the whole demo, interrupted once its staged file has
// data; the signal goes to the player's process group, as a terminal's would.
std::string InterruptedVideo(const std::string& signal) {
  return "setsid \"$PLAYER\" --capture clip.mp4 --fps 30 --size 160x90 > /dev/null & pid=$!\n"
         "tries=0\n"
         "until [ -n \"$(find . -maxdepth 1 -name '.clip.mp4.partial-*' -size +8k)\" ] || [ $tries -ge 600 ]; do\n"
         "  sleep 0.05; tries=$((tries + 1))\n"
         "done\n"
         "/bin/kill -" + signal + " -- -$pid\n"
         "wait $pid\n"
         "echo \"exit $?\"\n";
}

void ReplaceMusic(const fs::path& folder, const std::string& bytes) {
  fs::remove(folder / "data/ilyen.mp3");  // a link to the shipped file: never write through it
  WriteFile(folder / "data/ilyen.mp3", bytes);
}

void CheckFinishedVideo(const fs::path& folder) {
  if (!fs::exists(folder / "clip.mp4")) return;  // "or not left at all"
  std::map<std::string, double> durations = StreamDurations(folder / "clip.mp4");
  ASSERT_EQ(durations.count("video"), 1u) << "clip.mp4 is not a finished video";
  ASSERT_EQ(durations.count("audio"), 1u);
  EXPECT_GT(durations["video"], 0);
  EXPECT_NEAR(durations["audio"], durations["video"], 0.1) << "the sound must end with the video";
}

// A stand-in for ffmpeg, put first on PATH: it notes its pid, starts a
// helper in its process group (as an encoder's own children would be) and
// runs body.
void WriteFakeFfmpeg(const fs::path& folder, const std::string& body) {
  const fs::path fakeBin = folder / "fake-bin";
  fs::create_directories(fakeBin);
  WriteFile(fakeBin / "ffmpeg",
            "#!/bin/sh\necho $$ > ffmpeg.pid\nsleep 1000 > /dev/null 2>&1 &\necho $! > ffmpeg-helper.pid\n" + body);
  fs::permissions(fakeBin / "ffmpeg", fs::perms::owner_all);
}

// Runs command in the background with its standard error in err.txt; once
// 3 s have passed and the player has said `said`, sends the signal and
// prints how long the player took to end after it (by the uptime clock,
// which the wall clock's corrections do not move). The deadline of the
// test catches a player deaf to it; the figure goes to standard output.
// An action, if any, runs before the signal, which then waits 2 s more.
std::string SignalOnceSaid(const std::string& command, const std::string& said, const std::string& signal,
                           const std::string& action = "") {
  return command + " 2> err.txt & pid=$!\n"
         "sleep 3\n"
         "tries=0\n" +
         (said.empty() ? ""
                       : "until grep -qF -- \"" + said +
                             "\" err.txt || [ $tries -ge 600 ]; do sleep 0.1; tries=$((tries + 1)); done\n") +
         (action.empty() ? "" : action + "\nsleep 2\n") +
         "kill -" + signal + " $pid\n"
         "signalled=$(cut -d' ' -f1 /proc/uptime)\n"
         "wait $pid\n"
         "code=$?\n"
         "echo \"ended $(awk \"BEGIN { print int(($(cut -d' ' -f1 /proc/uptime) - $signalled) * 1000) }\") ms after SIG" +
         signal + "\"\n"
         "cat err.txt >&2\n"
         "echo \"exit $code\"\n";
}

void MakeFifo(const fs::path& path) {
  fs::remove(path);
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

// A whole document of the table that asks for that many instances of its quad.
std::string DocumentWithInstances(int entry, const std::string& instances) {
  DocumentOptions options;
  options.extraDrawableSlots = ", \"Instances\": {\"default\": " + instances + "}";
  return SceneDocument(EntryColours[entry], options);
}

// A symbolic link l.png in the test folder to t.png on a tmpfs filled to the
// last byte, mounted in a mount namespace of its own (so nothing outlives
// the run); where that cannot be made, a file size limit of 1 KB plays the
// full disk. Writes "kept" to kept.txt when t.png still holds its bytes and
// no temporary file is left beside it.
std::string FrameThroughALinkOntoAFullDisk() {
  const std::string run =
      "\"$PLAYER\" --frame 3 --out l.png --size 320x180\n"
      "code=$?\n"
      "cmp -s keep.png full/t.png && [ \"$(ls -A full)\" = t.png ] && echo kept > kept.txt\n";
  return "if unshare -m true 2> /dev/null; then\n"
         "  unshare -m sh -ec 'mount -t tmpfs -o size=64k tmpfs full\n"
         "cp keep.png full/t.png\n"
         "head -c 1000000 /dev/zero > full/filler 2> /dev/null || true\n"
         "\"$PLAYER\" --frame 3 --out l.png --size 320x180 && code=0 || code=$?\n"
         "rm -f full/filler\n"
         "cmp -s keep.png full/t.png && [ \"$(ls -A full)\" = t.png ] && echo kept > kept.txt\n"
         "echo \"on a full tmpfs\"\n"
         "exit $code' && code=0 || code=$?\n"
         "else\n"
         "  cp keep.png full/t.png\n"
         "  trap '' XFSZ\n"
         "  ulimit -f 2\n" + run +
         "fi\n"
         "echo \"exit $code\"\n";
}

// Whether the process runs (a zombie, dead but not yet reaped, does not).
bool Runs(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t name = line.rfind(')');
  return name != std::string::npos && name + 2 < line.size() && line[name + 2] != 'Z' && line[name + 2] != 'X';
}

// Neither the fake encoder nor its helper may outlive the player.
void CheckFakeFfmpegEnded(const fs::path& folder) {
  for (const char* file : {"ffmpeg.pid", "ffmpeg-helper.pid"}) {
    const int pid = std::atoi(ReadFile(folder / file).c_str());
    ASSERT_GT(pid, 0) << file;
    EXPECT_FALSE(Runs(pid)) << file << ": " << pid << " still runs";
    if (Runs(pid)) kill(pid, SIGKILL);
  }
}

// A capture through the fake encoder, in the background; once `ready` (a
// shell condition) holds, the signal, timed into waited-ms.
std::string SignalFakeEncoderCapture(const std::string& arguments, const std::string& ready,
                                     const std::string& signal) {
  return "PATH=\"$PWD/fake-bin:$PATH\" \"$PLAYER\" --capture clip.mp4 --size 64x36 " + arguments +
         " > /dev/null & pid=$!\n"
         "tries=0\n"
         "until " + ready + " || [ $tries -ge 600 ]; do sleep 0.05; tries=$((tries + 1)); done\n"
         "sleep 1\n"
         "before=$(date +%s%N)\n"
         "kill -" + signal + " $pid\n"
         "wait $pid\n"
         "code=$?\n"
         "echo $((($(date +%s%N) - before) / 1000000)) > waited-ms\n"
         "echo \"exit $code\"\n";
}

// The wait on the encoder ended soon after the signal, not at a deadline
// (a second, measured with room for a busy machine).
void CheckEndedSoonAfterSignal(const fs::path& folder) {
  CheckFakeFfmpegEnded(folder);
  EXPECT_LT(std::atoi(ReadFile(folder / "waited-ms").c_str()), 3000);
}

// Free-format MPEG audio (no bit rate in the frame headers), which our
// decoder plays and ffmpeg's refuses: a tone of 5 s made with lame.
void UseFreeFormatMusic(const fs::path& folder) {
  if (!ProgramOnPath("lame")) {
    ADD_FAILURE() << "lame is not installed (tools/install-deps.sh --tests)";
    return;
  }
  ChildProcessSpec tone;
  tone.argv = {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=440:d=5:r=44100", "-ac", "2",
               (folder / "tone.wav").string()};
  ChildProcessResult made = RunChildProcess(tone);
  ASSERT_EQ(made.exitCode, 0) << Describe(made);
  fs::remove(folder / "data/ilyen.mp3");  // a link to the shipped file: never write through it
  ChildProcessSpec encode;
  encode.argv = {"lame", "--quiet", "--freeformat", "-b", "200", (folder / "tone.wav").string(),
                 (folder / "data/ilyen.mp3").string()};
  made = RunChildProcess(encode);
  ASSERT_EQ(made.exitCode, 0) << Describe(made);
  fs::remove(folder / "tone.wav");
  ASSERT_EQ(ReadFile(folder / "data/ilyen.mp3").substr(0, 3), std::string("\xFF\xFB\x00", 3))
      << "not a free-format stream";
}

// The capture of demo times 9 to 12 holds the tone from 1 s in (the music
// starts at 10 s) to its end.
void CheckToneFromOneSecond(const fs::path& folder) {
  std::map<std::string, double> durations = StreamDurations(folder / "clip.mp4");
  ASSERT_EQ(durations.count("audio"), 1u) << "the video has no sound";
  EXPECT_NEAR(durations["video"], 3.1, 0.01);
  EXPECT_NEAR(durations["audio"], durations["video"], 0.1);
  ChildProcessSpec decode;
  decode.argv = {"ffmpeg", "-v", "error", "-i", (folder / "clip.mp4").string(), "-map", "0:a", "-ac", "1",
                 "-ar", "8000", "-f", "s16le", "-"};
  ChildProcessResult audio = RunChildProcess(decode);
  ASSERT_EQ(audio.exitCode, 0) << audio.err;
  EXPECT_NEAR(SoundOnset(audio.out, 8000, 1000), 1.0, 0.04);
  ASSERT_GT(audio.out.size(), size_t(2 * 8000 * 3));
  const std::string end = audio.out.substr(audio.out.size() - 2 * 2400);  // the last 0.3 s
  EXPECT_NEAR(SoundOnset(end, 8000, 1000), 0, 0.01) << "the tone stops early";
}

void CheckSilentVideo(const fs::path& folder) {
  std::map<std::string, double> durations = StreamDurations(folder / "clip.mp4");
  EXPECT_EQ(durations.count("video"), 1u);
  EXPECT_EQ(durations.count("audio"), 0u);
}

// Faults a user meets: damaged files, writes that fail, nothing to render,
// signals at any time and an encoder that fails or hangs.
std::vector<FaultCase> FaultCases() {
  const std::string offscreenPlay =
      "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=audio.raw \"$PLAYER\" --windowed --size 64x36";
  const std::string mutedPlay = offscreenPlay + " --mute";
  const std::string nulDocument = SceneDocument(EntryColours[2]);
  auto checkMusic = [](const char* name, std::function<void(const fs::path&)> breakIt, const std::string& why) {
    return FaultCase{name, std::move(breakIt), "\"$PLAYER\" --check --size 64x36; echo \"exit $?\"", 1,
                     "Cannot play music file data/ilyen.mp3: " + why + "; the demo would run silent", {}, {}};
  };
  auto valueForAFlag = [](const char* name, const std::string& word, const std::string& option) {
    return FaultCase{name, {}, "\"$PLAYER\" " + word + "; echo \"exit $?\"", 2,
                     "demoplayer: option '" + option + "' takes no value", {}, {}};
  };
  return {
      {"music that is not MP3: the demo plays silently",
       [](const fs::path& folder) { ReplaceMusic(folder, std::string(5000, 'x')); },
       offscreenPlay + " --start 47.9; echo \"exit $?\"", 0,
       "Cannot play music file data/ilyen.mp3: Error reading the stream. (code 18)",
       {"audio.raw"}, {}},
      {"an MP3 whose header claims 0xFFFFFFF0 frames",
       [](const fs::path& folder) {
         std::string seed = ReadFile(fs::path(DEMO_SOURCE_DIR) / "tests/fuzz/seeds/mp3/info-claims-huge-length.mp3");
         ReplaceMusic(folder, seed.substr(2));  // the fuzzer's rate choice goes
       },
       offscreenPlay + " --start 47.9; echo \"exit $?\"", 0, "", {"audio.raw"}, {}},
      {"--out to a device that takes no bytes", {},
       "\"$PLAYER\" --frame 3 --out /dev/full --size 64x36; echo \"exit $?\"", 1, "demoplayer: cannot write /dev/full",
       {}, [](const fs::path&) { EXPECT_TRUE(fs::is_character_file("/dev/full")); }},
      {"--out to a folder", [](const fs::path& folder) { fs::create_directories(folder / "shot.png"); },
       "\"$PLAYER\" --frame 3 --out shot.png --size 64x36; echo \"exit $?\"", 1,
       "demoplayer: cannot write shot.png: a folder, not a file or a character device",
       {}, {}},
      // Told before playing (no sound written), not after the whole run.
      {"--stats-plot into a missing folder", {}, offscreenPlay + " --stats-plot gone/run.svg; echo \"exit $?\"", 1,
       "demoplayer: cannot write the plot gone/run.svg: No such file or directory", {}, {}},
      {"a capture past the end", {},
       "\"$PLAYER\" --capture clip.mp4 --fps 10 --from 49 --size 64x36; echo \"exit $?\"", 2,
       "demoplayer: --from 49.00 is past the end of the demo (48.37 s): nothing to render", {}, {}},
      {"a frame of a missing document", [](const fs::path& folder) { fs::remove(folder / "data/end.grf"); },
       "\"$PLAYER\" --frame 30 --out f.png --size 64x36; echo \"exit $?\"", 1,
       "demoplayer: cannot render: data/end.grf is missing", {}, {}},
      {"a capture without a post-processing stub",
       [](const fs::path& folder) { fs::remove(folder / "data/engine/postproc-gaussianblur-blend.shader"); },
       "\"$PLAYER\" --capture frames --fps 1 --size 64x36; echo \"exit $?\"", 1,
       "demoplayer: cannot render: the post-processing does not build (missing "
       "data/engine/postproc-gaussianblur-blend.shader)",
       {}, {}},
      {"a video capture interrupted by SIGINT", {}, InterruptedVideo("INT"), 130, "", {"clip.mp4"},
       CheckFinishedVideo, true},
      {"a video capture interrupted by SIGTERM", {}, InterruptedVideo("TERM"), 143, "", {"clip.mp4"},
       CheckFinishedVideo, true},
      {"a video capture interrupted by SIGHUP", {}, InterruptedVideo("HUP"), 129, "", {"clip.mp4"},
       CheckFinishedVideo, true},
      {"SIGHUP while playing", {},
       offscreenPlay + " --mute & pid=$!\nsleep 3\nkill -HUP $pid\nwait $pid\necho \"exit $?\"", 129, "", {}, {}},
      // The encoder: every wait on it ends, and what it gets is our own sound.
      {"an encoder that fails keeps the old video",
       [](const fs::path& folder) {
         WriteFile(folder / "clip.mp4", "the previous video");
         WriteFakeFfmpeg(folder, "head -c 100000 > /dev/null\nexit 1\n");
       },
       "PATH=\"$PWD/fake-bin:$PATH\" \"$PLAYER\" --capture clip.mp4 --fps 10 --size 64x36; echo \"exit $?\"", 1,
       "demoplayer: writing clip.mp4 failed: ffmpeg exit status 1", {"ffmpeg.pid", "ffmpeg-helper.pid"},
       CheckFakeFfmpegEnded},
      {"an encoder that never reads: SIGINT ends the wait at once",
       [](const fs::path& folder) { WriteFakeFfmpeg(folder, "exec sleep 1000\n"); },
       SignalFakeEncoderCapture("--fps 30", "[ -s ffmpeg-helper.pid ]", "INT"), 130,
       "demoplayer: interrupted; clip.mp4 not written", {"ffmpeg.pid", "ffmpeg-helper.pid", "waited-ms"},
       CheckEndedSoonAfterSignal},
      {"an encoder that never reads: the capture gives up after 30 s",
       [](const fs::path& folder) { WriteFakeFfmpeg(folder, "exec sleep 1000\n"); },
       "PATH=\"$PWD/fake-bin:$PATH\" \"$PLAYER\" --capture clip.mp4 --fps 30 --size 64x36; echo \"exit $?\"", 1,
       "demoplayer: writing clip.mp4 failed: ffmpeg took no input for 30 s", {"ffmpeg.pid", "ffmpeg-helper.pid"},
       CheckFakeFfmpegEnded},
      {"an encoder that never ends: the capture gives up after 30 s",
       [](const fs::path& folder) { WriteFakeFfmpeg(folder, "cat > /dev/null\nexec sleep 1000\n"); },
       "PATH=\"$PWD/fake-bin:$PATH\" \"$PLAYER\" --capture clip.mp4 --fps 10 --from 47 --size 64x36; "
       "echo \"exit $?\"",
       1, "demoplayer: writing clip.mp4 failed: ffmpeg made no progress for 30 s after its input ended",
       {"ffmpeg.pid", "ffmpeg-helper.pid"}, CheckFakeFfmpegEnded},
      {"an encoder that never ends: SIGHUP ends the wait at once",
       [](const fs::path& folder) {
         WriteFakeFfmpeg(folder, "cat > /dev/null\n: > input-ended\nexec sleep 1000\n");
       },
       SignalFakeEncoderCapture("--fps 10 --from 47", "[ -e input-ended ]", "HUP"), 129,
       "demoplayer: interrupted; clip.mp4 not written",
       {"ffmpeg.pid", "ffmpeg-helper.pid", "input-ended", "waited-ms"}, CheckEndedSoonAfterSignal},
      {"free-format music, which ffmpeg cannot read, is heard in the video", UseFreeFormatMusic,
       "\"$PLAYER\" --capture clip.mp4 --fps 10 --from 9 --to 12 --size 64x36; echo \"exit $?\"", 0, "",
       {"clip.mp4"}, CheckToneFromOneSecond, true},
      {"music that cannot be decoded: the video is silent",
       [](const fs::path& folder) { ReplaceMusic(folder, std::string(5000, 'x')); },
       "\"$PLAYER\" --capture clip.mp4 --fps 10 --from 9 --to 10 --size 64x36; echo \"exit $?\"", 0,
       "demoplayer: the video has no sound: cannot use music file data/ilyen.mp3: Error reading the stream. "
       "(code 18)",
       {"clip.mp4"}, CheckSilentVideo, true},
      // Special files where a file is expected: refused at once, named, and
      // the player goes on as without that file until the signal ends it.
      {"a FIFO as the music",
       [](const fs::path& folder) { MakeFifo(folder / "data/ilyen.mp3"); },
       SignalOnceSaid(offscreenPlay + " --start 40", "Cannot play music file", "TERM"), 143,
       "Cannot play music file data/ilyen.mp3: a FIFO, not a regular file", {"audio.raw", "err.txt"}, {}},
      {"a FIFO as a document",
       [](const fs::path& folder) { MakeFifo(folder / "data/end.grf"); },
       SignalOnceSaid(mutedPlay + " --start 40", "a FIFO", "HUP"), 129,
       "data/end.grf: a FIFO, not a regular file", {"err.txt"}, {}},
      {"a FIFO as a stub",
       [](const fs::path& folder) { MakeFifo(folder / "data/engine/extra.shader"); },
       SignalOnceSaid(mutedPlay, "a FIFO", "INT"), 130,
       "data/engine/extra.shader: a FIFO, not a regular file", {"err.txt"}, {}},
      {"a FIFO as --out",
       [](const fs::path& folder) { MakeFifo(folder / "f.png"); },
       "\"$PLAYER\" --frame 3 --out f.png --size 64x36 & pid=$!\nsleep 3\nkill -TERM $pid 2> /dev/null\n"
       "wait $pid\necho \"exit $?\"\n", 1,
       "demoplayer: cannot write f.png: a FIFO, not a file or a character device", {}, {}},
      {"a FIFO as the video",
       [](const fs::path& folder) { MakeFifo(folder / "clip.mp4"); },
       "\"$PLAYER\" --capture clip.mp4 --fps 10 --size 64x36; echo \"exit $?\"", 1,
       "demoplayer: cannot write clip.mp4: a FIFO, not a file or a character device", {}, {}},
      {"--out through a link onto a full disk",
       [](const fs::path& folder) {
         std::string old(8192, '\0');
         for (size_t i = 0; i < old.size(); ++i) old[i] = char(i * 7919 >> 5);
         WriteFile(folder / "keep.png", old);
         fs::create_directories(folder / "full");
         fs::create_symlink("full/t.png", folder / "l.png");
       },
       FrameThroughALinkOntoAFullDisk(), 1, "demoplayer: cannot write l.png", {"kept.txt", "full/t.png"},
       [](const fs::path& folder) { EXPECT_EQ(ReadFile(folder / "kept.txt"), "kept\n") << "t.png was damaged"; }},
      // --check plays the music as the player would.
      checkMusic("--check without music", [](const fs::path& folder) { fs::remove(folder / "data/ilyen.mp3"); },
                 "No such file or directory"),
      checkMusic("--check with empty music", [](const fs::path& folder) { ReplaceMusic(folder, ""); },
                 "an empty file"),
      checkMusic("--check with random bytes as music",
                 [](const fs::path& folder) {
                   std::string noise(20000, '\0');
                   for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
                   ReplaceMusic(folder, noise);
                 },
                 "Error reading the stream. (code 18)"),
      checkMusic("--check with a folder as music",
                 [](const fs::path& folder) {
                   fs::remove(folder / "data/ilyen.mp3");
                   fs::create_directories(folder / "data/ilyen.mp3");
                 },
                 "a folder, not a regular file"),
      checkMusic("--check with a FIFO as music", [](const fs::path& folder) { MakeFifo(folder / "data/ilyen.mp3"); },
                 "a FIFO, not a regular file"),
      {"--check with a NUL in a document",
       [nulDocument](const fs::path& folder) { WriteFile(folder / "data/end.grf", nulDocument + '\0' + "garbage"); },
       "\"$PLAYER\" --check --size 64x36; echo \"exit $?\"", 1,
       "data/end.grf: a NUL byte at byte " + std::to_string(nulDocument.size()) + "; a document is text and holds none",
       {}, {}},
      {"--check with a document above the size limit",
       [](const fs::path& folder) {
         WriteFile(folder / "data/end.grf", "");
         fs::resize_file(folder / "data/end.grf", (uint64_t{65} << 20));
       },
       "\"$PLAYER\" --check --size 64x36; echo \"exit $?\"", 1,
       "data/end.grf: 65.0 MB, more than the 64 MB a file may have", {}, {}},
      {"--check with a garbage stub",
       [](const fs::path& folder) {
         WriteFile(folder / "data/engine/garbage.shader", "\x1b[2J\x1b[31m\x07\x01\x02\xff\xfe binary\r\n\x7f\x9b");
       },
       "\"$PLAYER\" --check --size 64x36; echo \"exit $?\"", 1,
       "data/engine/garbage.shader: not a shader stub (no :name line); left out", {}, {}},
      {"a post-processing stub that does not compile",
       [](const fs::path& folder) {
         const fs::path blend = folder / "data/engine/postproc-gaussianblur-blend.shader";
         std::string text = ReadFile(blend);
         text.insert(text.rfind('}'), "    this is not GLSL;\n");
         WriteFile(blend, text);
       },
       "\"$PLAYER\" --frame 3 --out f.png --size 64x36; echo \"exit $?\"", 1,
       "demoplayer: cannot render: the post-processing does not build "
       "(data/engine/postproc-gaussianblur-blend.shader does not build)",
       {}, {}},
      {"--data naming a file", [](const fs::path& folder) { WriteFile(folder / "notes", "a file"); },
       "\"$PLAYER\" --data notes --check; echo \"exit $?\"", 1,
       "demoplayer: no demo data: none of megtolt.grf, megpirosodik.grf, end.grf could be read in notes/ "
       "(not a folder); run from the folder that holds data/ or give --data DIR",
       {}, {}},
      valueForAFlag("--windowed=yes", "--windowed=yes", "--windowed"),
      valueForAFlag("--check=1", "--check=1", "--check"),
      valueForAFlag("--help=x", "--help=x", "--help"),
      {"a frame past the end", {}, "\"$PLAYER\" --frame 1e6 --out f.png; echo \"exit $?\"", 2,
       "demoplayer: --frame 1000000.00 is past the end of the demo (48.37 s)", {}, {}},
      // A document that asks for far more than any device draws.
      {"--check with a billion instances",
       [](const fs::path& folder) { WriteFile(folder / "data/end.grf", DocumentWithInstances(2, "1e9")); },
       "\"$PLAYER\" --check --size 64x36; echo \"exit $?\"", 0, "", {}, {}, false, false,
       "    warning: a drawable asks for 1000000000 instances of 6 vertices, 6e+09 vertices a frame: far beyond "
       "what any device draws in a frame"},
      {"a billion instances while playing",
       [](const fs::path& folder) { WriteFile(folder / "data/end.grf", DocumentWithInstances(2, "1e9")); },
       SignalOnceSaid("SDL_VIDEODRIVER=offscreen \"$PLAYER\" --windowed --size 64x36 --mute --start 30", "",
                      "TERM"),
       143, "", {"err.txt"}, {}},
      {"SIGTERM while rendering a --frame",
       [](const fs::path& folder) { WriteFile(folder / "data/end.grf", DocumentWithInstances(2, "1e9")); },
       SignalOnceSaid("\"$PLAYER\" --frame 30 --out f.png --size 160x90", "", "TERM"), 143, "", {"err.txt"}, {}},
      // Live editing: a document gone, or a folder in its place, is said once.
      {"a watched document deleted",
       {},
       SignalOnceSaid(mutedPlay + " --watch -v", "Reading file done: data/end.grf", "TERM", "rm data/end.grf"), 143,
       "data/end.grf: deleted; the previous version goes on", {"data/end.grf", "err.txt"}, {}, false, true},
      {"a watched document replaced by a folder",
       {},
       SignalOnceSaid(mutedPlay + " --watch -v", "Reading file done: data/end.grf", "TERM",
                      "rm data/end.grf && mkdir data/end.grf"),
       143, "data/end.grf: now a folder, not a file; the previous version goes on", {"data/end.grf", "err.txt"}, {},
       false, true},
  };
}

class PlayerFaults : public PlayerEndToEnd, public testing::WithParamInterface<FaultCase> {};

// Each fault must end with the documented exit code and message, in bounded
// time, with no file removed or left half-written but the run's own outputs.
TEST_P(PlayerFaults, EndWithTheirExitCodeAndMessageAndLeaveNothingBroken) {
  const FaultCase& test = GetParam();
  if (test.needsFfmpeg && !(ProgramOnPath("ffmpeg") && ProgramOnPath("ffprobe")))
    GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
  if (test.prepare) test.prepare(folder);
  std::map<std::string, std::string> before = Snapshot(folder);

  ChildProcessResult result = RunScript(test.script, 180);
  ASSERT_TRUE(result.exited) << Describe(result);
  EXPECT_TRUE(HasLine(result.out, "exit " + std::to_string(test.exitCode))) << Describe(result);
  if (!test.message.empty()) {  // a whole line, or a log line's text after its location
    EXPECT_TRUE(HasLine(result.err, test.message) || result.err.find("]: " + test.message + "\n") != std::string::npos)
        << Describe(result);
  }
  EXPECT_EQ(result.err.find("terminate called"), std::string::npos) << result.err;
  if (!test.report.empty()) {
    EXPECT_TRUE(HasLine(result.out, test.report)) << Describe(result);
  }
  // A player that heard the signal ends soon; far longer means it waited for something (a generous bound
  // against a loaded machine, not a speed target: a --frame of a billion instances interrupted took 25 s
  // on a shared machine, finishing it would take hours).
  if (size_t at = result.out.find("ended "); at != std::string::npos) {
    EXPECT_LT(std::atol(result.out.c_str() + at + 6), 60000) << Describe(result);
  }
  if (test.messageOnce) {
    size_t count = 0;
    for (size_t at = result.err.find(test.message); at != std::string::npos; at = result.err.find(test.message, at + 1))
      ++count;
    EXPECT_EQ(count, 1u) << Describe(result);
  }
  // Whatever a broken file holds, nothing reaches the terminal as a control character.
  for (char c : result.err)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') || c == 0x7f) {
      ADD_FAILURE() << "a control character (" << int(c) << ") on standard error:\n" << result.err;
      break;
    }

  std::map<std::string, std::string> after = Snapshot(folder);
  for (const std::string& name : test.changed) {
    before.erase(name);
    after.erase(name);
  }
  for (const auto& [name, bytes] : before) {
    auto found = after.find(name);
    if (found == after.end()) ADD_FAILURE() << name << " was removed";
    else if (found->second != bytes) ADD_FAILURE() << name << " was changed";
  }
  for (const auto& [name, bytes] : after)
    if (!before.count(name)) ADD_FAILURE() << name << " was left behind";
  if (test.check) test.check(folder);
}

// Test names from the case names: letters and digits, one underscore between words.
INSTANTIATE_TEST_SUITE_P(PlayerEndToEnd, PlayerFaults, testing::ValuesIn(FaultCases()),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) {
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             else if (!name.empty() && name.back() != '_') name += '_';
                           }
                           while (!name.empty() && name.back() == '_') name.pop_back();
                           return name;
                         });

// --loop: each round starts with the music stopped and freed. The music is a
// tone of 39 s, from demo time 10: started at 47.5 it has 1.5 s left when the
// demo ends 0.87 s later, so a stream left playing into the next round (whose
// first entry has no music) would be heard for 0.6 s more. The run ends once
// the second round has opened its stream (the audio call log says so) and
// the device has been handed 1.5 s of sound since: however slow the start,
// never before the end of the first round has been heard.
TEST_F(PlayerEndToEnd, LoopStopsTheOldMusicWhenARoundStarts) {
  SKIP_WITHOUT("ffmpeg");
  fs::remove(folder / "data/ilyen.mp3");
  ChildProcessSpec encode;
  encode.argv = {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=440:d=39:r=44100", "-ac", "2",
                 "-c:a", "libmp3lame", "-b:a", "64k", (folder / "data/ilyen.mp3").string()};
  ChildProcessResult encoded = RunChildProcess(encode);
  ASSERT_EQ(encoded.exitCode, 0) << Describe(encoded);

  // 1.5 s of 16-bit stereo at 44100 Hz is 264600 bytes.
  const char* script = R"script(
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=audio.raw DEMOPLAYER_AUDIO_LOG=audio.log \
  "$PLAYER" --windowed --size 64x36 --loop --start 47.5 & pid=$!
tries=0
rounds() { grep -c "^CreateStream" audio.log 2> /dev/null; }
until [ "$(rounds)" -ge 2 ] 2> /dev/null || [ $tries -ge 2400 ]; do sleep 0.05; tries=$((tries + 1)); done
[ "$(rounds)" -ge 2 ] 2> /dev/null || echo "no second round"
at=$(stat -c %s audio.raw)
until [ $(($(stat -c %s audio.raw) - at)) -ge 264600 ] || [ $tries -ge 4800 ]; do sleep 0.05; tries=$((tries + 1)); done
kill -TERM $pid
wait $pid
echo "exit $?"
)script";
  ChildProcessResult result = RunScript(script, 300);
  ASSERT_TRUE(result.exited) << Describe(result);
  EXPECT_FALSE(HasLine(result.out, "no second round")) << Describe(result);
  EXPECT_TRUE(HasLine(result.out, "exit 143")) << Describe(result);
  const std::string raw = ReadFile(folder / "audio.raw");
  ASSERT_GT(raw.size(), size_t(44100 * 4 * 2)) << "less than 2 s of sound were played";
  const double span = FirstLoudRun(raw, 1000);
  EXPECT_GT(span, 0.6) << "the music was not heard at the end of the first round";
  EXPECT_LT(span, 1.1) << "the music went on into the next round";
}

}  // namespace
