// The file watch of live reloading, on a scratch folder: a file counts once
// its writer closed it (or a finished copy was renamed over it) and it has
// settled; each save is reported once, however many writes it took.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/desktop/FileWatch.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own scratch folder and a watch with a settling time of 100. Time is passed to
// Poll by hand, so no test sleeps and the moment a change falls due can be checked to the unit.
class FileWatchTest : public testing::Test {
 protected:
  void SetUp() override {
    // The slash at the end is needed: tests append file names directly and compare the result with
    // the reported paths. The process id keeps runs side by side out of each other's folder.
    folder = (fs::temp_directory_path() / ("demo_watch_test_" + std::to_string(getpid()))).string() + "/";
    fs::create_directories(folder);
    std::string error;
    ASSERT_TRUE(watch.AddFolder(folder, error)) << error;
  }
  void TearDown() override { fs::remove_all(folder); }

  static void Write(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  // Starts from an empty list, so the result holds just what this one call reported.
  std::vector<std::string> Poll(uint32_t now) {
    std::vector<std::string> changed;
    watch.Poll(now, changed);
    return changed;
  }

  std::string folder;
  FileWatch watch{100};
};

TEST_F(FileWatchTest, AClosedWriteIsReportedOnceAfterItSettles) {
  Write(folder + "a.grf", "one");
  EXPECT_TRUE(Poll(1000).empty());
  EXPECT_TRUE(Poll(1099).empty());
  // Settling is counted from the poll that first saw the write: 1000 + 100 = 1100, so 1099 is
  // still one too early.
  EXPECT_EQ(Poll(1100), std::vector<std::string>{folder + "a.grf"});
  EXPECT_TRUE(Poll(1300).empty());
}

TEST_F(FileWatchTest, WritesWithinTheSettlingTimeAreOneChangeTimedFromTheLast) {
  Write(folder + "a.grf", "one");
  EXPECT_TRUE(Poll(1000).empty());
  Write(folder + "a.grf", "two");
  Write(folder + "b.shader", "three");
  EXPECT_TRUE(Poll(1050).empty());
  EXPECT_TRUE(Poll(1149).empty()) << "the second write restarted the settling time";
  // The writes were picked up by the poll at 1050, so both files fall due at 1150. The comparison
  // also fixes their order in the list.
  EXPECT_EQ(Poll(1150), (std::vector<std::string>{folder + "a.grf", folder + "b.shader"}));
}

TEST_F(FileWatchTest, AFileStillOpenForWritingIsNotReportedUntilClosed) {
  int descriptor = open((folder + "a.grf").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(descriptor, 0);
  ASSERT_EQ(write(descriptor, "half", 4), 4);
  EXPECT_TRUE(Poll(1000).empty());
  EXPECT_TRUE(Poll(2000).empty());
  close(descriptor);
  // The close is first seen here, which makes 2101 the due time. The long wait while the file was
  // open counts for nothing.
  EXPECT_TRUE(Poll(2001).empty());
  EXPECT_EQ(Poll(2101), std::vector<std::string>{folder + "a.grf"});
}

TEST_F(FileWatchTest, ACopyRenamedOverTheFileCountsAsAWrite) {
  // parent_path only drops the final slash, so this is a sibling of the watched folder. Staying in
  // the same parent also suits rename, which cannot cross file systems.
  fs::path outside = fs::path(folder).parent_path().string() + "_outside";
  fs::create_directories(outside);
  Write((outside / "a.grf.new").string(), "saved elsewhere");
  fs::rename(outside / "a.grf.new", folder + "a.grf");
  fs::remove_all(outside);
  EXPECT_TRUE(Poll(5000).empty());
  EXPECT_EQ(Poll(5100), std::vector<std::string>{folder + "a.grf"});
}

TEST_F(FileWatchTest, ReadingAFileOrWritingInASubfolderIsNoChange) {
  Write(folder + "a.grf", "one");
  // These two polls use up the report of the first write, so anything returned later could only
  // come from the subfolder or from reading.
  Poll(0);
  Poll(1000);
  fs::create_directories(folder + "engine");
  Write(folder + "engine/b.shader", "below");
  FILE* file = std::fopen((folder + "a.grf").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_TRUE(Poll(2000).empty());
  EXPECT_TRUE(Poll(3000).empty());
}

TEST_F(FileWatchTest, AFileDeletedOrMovedAwayIsReportedOnce) {
  Write(folder + "a.grf", "one");
  Write(folder + "b.grf", "two");
  Poll(0);
  Poll(1000);
  fs::remove(folder + "a.grf");
  fs::create_directories(folder + "a.grf");  // a folder in its place is no write of its own
  fs::rename(folder + "b.grf", fs::path(folder).parent_path().string() + "_b.grf");
  EXPECT_TRUE(Poll(2000).empty());
  EXPECT_EQ(Poll(2100), (std::vector<std::string>{folder + "a.grf", folder + "b.grf"}));
  EXPECT_TRUE(Poll(3000).empty());
  // The moved file lies beside the folder, where TearDown does not reach it.
  fs::remove(fs::path(folder).parent_path().string() + "_b.grf");
}

TEST(FileWatch, AMissingFolderIsRefusedWithItsName) {
  FileWatch watch;
  std::string error;
  EXPECT_FALSE(watch.AddFolder("/nonexistent-demo-folder/", error));
  EXPECT_NE(error.find("/nonexistent-demo-folder/"), std::string::npos) << error;
}

}  // namespace
