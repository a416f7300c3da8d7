// The render size remembered per device between runs: where the file lives,
// what counts as damaged (ignored whole), how a new choice is merged in, and
// writing it where something else is in the way.
#include "driver/desktop/RenderSizeCache.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// The cache is one text: this header line, then a line per device with its size, a tab and its
// key. RenderSizeDeviceKey makes the key, RememberRenderSize merges a choice into the text and
// FindRememberedRenderSize looks it up again, so the first tests work on strings alone. The later
// ones use a fixture with a folder of its own, where WriteRenderSizeCache and ReadRenderSizeCache
// carry the same text to disk and back. As the cache's path depends on environment variables, the
// fixture puts those back after each test.
const char Header[] = "demoplayer render sizes 1\n";
// The key holds two tabs itself, so in a cache line only the first tab separates the size from the
// key.
const std::string Device = RenderSizeDeviceKey("llvmpipe (LLVM 15.0.6) / 4.5 Mesa", 1920, 1080, "1.0.0");

TEST(RenderSizeCache, TheKeyKeepsEachPartOnItsOwn) {
  EXPECT_EQ(Device, "llvmpipe (LLVM 15.0.6) / 4.5 Mesa\tscreen 1920x1080\tversion 1.0.0");
  // A renderer string with a tab or newline cannot split the line or the key.
  EXPECT_EQ(RenderSizeDeviceKey("bad\trenderer\n", 640, 480, "1\n2"), "bad renderer \tscreen 640x480\tversion 1 2");
  // A new program version or another screen size makes another key, so a size measured under the
  // old one is not found.
  EXPECT_NE(RenderSizeDeviceKey("r", 1920, 1080, "1.0.0"), RenderSizeDeviceKey("r", 1920, 1080, "1.0.1"));
  EXPECT_NE(RenderSizeDeviceKey("r", 1920, 1080, "1.0.0"), RenderSizeDeviceKey("r", 1280, 1024, "1.0.0"));
}

TEST(RenderSizeCache, AFileThatDoesNotReadWhollyIsIgnored) {
  const std::string line = "960x540\t" + Device + "\n";
  // Only the first row has a size to find. The last three still hold the good line for Device, so
  // a lookup that stopped at its first match without checking the rest would fail them.
  const struct {
    const char* name;
    std::string text;
    std::optional<RenderSize> found;
  } cases[] = {
      {"good", Header + line, RenderSize{960, 540}},
      {"another device only", Header + ("640x360\t" + RenderSizeDeviceKey("other", 1, 1, "1.0.0") + "\n"),
       std::nullopt},
      {"empty", "", std::nullopt},
      {"header only", Header, std::nullopt},
      {"another header", "demoplayer render sizes 2\n" + line, std::nullopt},
      {"cut short", Header + line.substr(0, line.size() - 1), std::nullopt},
      {"not a ladder size", Header + ("961x540\t" + Device + "\n"), std::nullopt},
      {"size with more after it", Header + ("960x540x2\t" + Device + "\n"), std::nullopt},
      {"no tab", Header + ("960x540 " + Device + "\n"), std::nullopt},
      {"a zero byte", Header + line + std::string("\0\n", 2), std::nullopt},
      {"a damaged line after a good one", Header + line + "garbage\n", std::nullopt},
      {"too big to be ours", Header + line + std::string(20000, '#') + "\n", std::nullopt},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    RenderSize size{0, 0};
    // Must hold before the size is looked at, since size means something only after a successful
    // lookup.
    ASSERT_EQ(FindRememberedRenderSize(test.text, Device, size), test.found.has_value());
    if (test.found) {
      EXPECT_EQ(size, *test.found);
    }
  }
}

TEST(RenderSizeCache, ANewChoiceComesFirstAndOthersAreKeptUpToEight) {
  std::string text = RememberRenderSize("", Device, {640, 360});
  EXPECT_EQ(text, std::string(Header) + "640x360\t" + Device + "\n");
  // The screen width, 100 to 109, makes ten different keys; 109 is remembered last.
  for (int i = 0; i < 10; ++i) text = RememberRenderSize(text, RenderSizeDeviceKey("gpu", 100 + i, 100, "1"), {960, 540});
  text = RememberRenderSize(text, Device, {1280, 720});  // measured again: replaced, not added
  std::istringstream lines(text);
  std::vector<std::string> read;
  for (std::string line; std::getline(lines, line);) read.push_back(line);
  // The header and eight entries. Device and the ten gpu keys make eleven, so three did not fit.
  // An ASSERT, because the indexes below need these lines.
  ASSERT_EQ(read.size(), 9u) << text;
  EXPECT_EQ(read[1], "1280x720\t" + Device);
  EXPECT_EQ(read[2], "960x540\t" + RenderSizeDeviceKey("gpu", 109, 100, "1"));  // the most recent other
  RenderSize size{0, 0};
  EXPECT_TRUE(FindRememberedRenderSize(text, Device, size));
  EXPECT_EQ(size, (RenderSize{1280, 720}));
  EXPECT_FALSE(FindRememberedRenderSize(text, RenderSizeDeviceKey("gpu", 100, 100, "1"), size)) << "the oldest went";
  // A damaged text is started afresh rather than kept in part.
  EXPECT_EQ(RememberRenderSize("garbage", Device, {640, 360}), std::string(Header) + "640x360\t" + Device + "\n");
}

// Gives each test a temporary folder and lets it change XDG_CACHE_HOME and HOME freely: SetUp
// notes both values and TearDown restores them.
class RenderSizeCacheFile : public testing::Test {
 protected:
  void SetUp() override {
    // When this fails, the test body is skipped but TearDown still runs; saved is then empty, so
    // the environment is left alone.
    ASSERT_FALSE(root.empty()) << "no folder of its own under /tmp";
    for (const char* name : {"XDG_CACHE_HOME", "HOME"}) {
      const char* value = getenv(name);
      // Copies the value, as later setenv calls may overwrite what getenv points to, and keeps an
      // unset variable (nullopt) apart from one set to an empty string.
      saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  // The directory's order is unspecified, so a comparison with more than one name would have to
  // sort first.
  std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
  }
  // Declared before root, which is initialised from it; members are built in the order of their
  // declaration.
  TempFolder temp{"demoplayer-cache"};
  const fs::path root = temp.Path();
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(RenderSizeCacheFile, XdgCacheHomeElseTheHomeCacheElseNone) {
  setenv("HOME", "/home/viewer", 1);
  setenv("XDG_CACHE_HOME", "/var/cache/viewer", 1);
  EXPECT_EQ(RenderSizeCachePath(), "/var/cache/viewer/demoplayer/render-size");
  setenv("XDG_CACHE_HOME", "relative/cache", 1);  // not absolute: ignored, as the convention says
  EXPECT_EQ(RenderSizeCachePath(), "/home/viewer/.cache/demoplayer/render-size");
  // Set but empty counts like unset: the path falls back to HOME.
  setenv("XDG_CACHE_HOME", "", 1);
  EXPECT_EQ(RenderSizeCachePath(), "/home/viewer/.cache/demoplayer/render-size");
  // XDG_CACHE_HOME is still empty here, so neither variable gives a folder and the path is an
  // empty string.
  unsetenv("HOME");
  EXPECT_EQ(RenderSizeCachePath(), "");
}

TEST_F(RenderSizeCacheFile, WrittenWithItsFoldersAndReadBackLeavingNothingElse) {
  const fs::path path = root / "cache/demoplayer/render-size";  // neither folder exists yet
  std::string error;
  const std::string text = RememberRenderSize("", Device, {960, 540});
  ASSERT_TRUE(WriteRenderSizeCache(path.string(), text, error)) << error;
  EXPECT_EQ(ReadRenderSizeCache(path.string()), text);
  // The second write finds a file already there and must replace it whole, with Device's line now
  // at 640x360.
  const std::string again = RememberRenderSize(text, Device, {640, 360});
  ASSERT_TRUE(WriteRenderSizeCache(path.string(), again, error)) << error;
  EXPECT_EQ(ReadRenderSizeCache(path.string()), again);
  EXPECT_EQ(Names(path.parent_path()), std::vector<std::string>{"render-size"}) << "no staged file left";
  // A missing file reads as empty text, which RememberRenderSize takes as a fresh start, so a
  // first run needs no special case.
  EXPECT_EQ(ReadRenderSizeCache((root / "missing").string()), "");
}

TEST_F(RenderSizeCacheFile, SomethingElseInItsPlaceIsNeitherReadNorReplaced) {
  const fs::path folder = root / "demoplayer";
  fs::create_directories(folder);
  const fs::path path = folder / "render-size";
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here: a
  // plain open would hang the test.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  EXPECT_EQ(ReadRenderSizeCache(path.string()), "") << "a FIFO must not hold the start up";
  std::string error;
  EXPECT_FALSE(WriteRenderSizeCache(path.string(), RememberRenderSize("", Device, {640, 360}), error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_fifo(path));
  // The refused write must leave no staged file beside the FIFO either.
  EXPECT_EQ(Names(folder), std::vector<std::string>{"render-size"});

  // A folder that cannot be made (a file where it should be): a reason, no crash.
  std::ofstream(root / "file") << "x";
  // Cleared so that the reason found below can only come from the second write.
  error.clear();
  EXPECT_FALSE(WriteRenderSizeCache((root / "file/demoplayer/render-size").string(), "x", error));
  EXPECT_NE(error.find("cannot make"), std::string::npos) << error;
}

}  // namespace
