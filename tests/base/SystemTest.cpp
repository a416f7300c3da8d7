/*
 * Runs System::ReadFile and System::ReadFilesInFolder on real files in a temporary folder and
 * checks both the results and the log records. ReadFile returns a buffer with a zero byte after
 * the content, which the caller frees with delete[], or null on failure. ReadFilesInFolder appends
 * full paths to the caller's list and leaves the working directory as it was.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/System.h"
#include "support/LogCapture.h"

namespace fs = std::filesystem;

// Gives each test an empty folder. The process id in its name keeps test processes running at the
// same time apart.
class SystemTest : public testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("demo_system_test_" + std::to_string(getpid()));
    // An earlier run with the same process id may have left files that would upset the listing
    // counts.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  std::wstring Write(const std::string& name, const std::string& bytes) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test reads it.
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return (folder / name).wstring();
  }
  fs::path folder;
};

TEST_F(SystemTest, EmptyFileGivesOneZeroByteAndLogsDone) {
  std::wstring path = Write("empty.txt", "");
  LogCapture capture;
  std::unique_ptr<char[]> buffer(System::ReadFile(path.c_str()));
  ASSERT_TRUE(buffer);
  EXPECT_EQ(buffer[0], 0);
  ASSERT_EQ(capture.records.size(), 1u);
  EXPECT_EQ(capture.records[0].level, Info);
  EXPECT_EQ(capture.records[0].text, L"[System::ReadFile():27]: Reading file done: " + path);
}

TEST_F(SystemTest, FileWithZeroBytesIsReturnedWhole) {
  // The explicit length keeps the bytes after the zero; without it the string would end at "ab".
  std::string bytes("ab\0cd", 5);
  std::wstring path = Write("nul.bin", bytes);
  std::unique_ptr<char[]> buffer(System::ReadFile(path.c_str()));
  ASSERT_TRUE(buffer);
  EXPECT_EQ(std::string(buffer.get(), 5), bytes);
  EXPECT_EQ(buffer[5], 0);
}

TEST_F(SystemTest, MissingFileLogsAndReturnsNone) {
  LogCapture capture;
  std::wstring path = (folder / "missing.grf").wstring();
  EXPECT_EQ(System::ReadFile(path.c_str()), nullptr);
  ASSERT_EQ(capture.records.size(), 1u);
  EXPECT_EQ(capture.records[0].level, Error);
  EXPECT_EQ(capture.records[0].text, L"[System::ReadFile():9]: Cannot open file for read: " + path);
}

TEST_F(SystemTest, DirectoryIsNotReadable) {
  LogCapture capture;
  EXPECT_EQ(System::ReadFile(folder.wstring().c_str()), nullptr);
  // The fixed line, then why.
  EXPECT_EQ(capture.CountAtLevel(Error), 2u);
  EXPECT_TRUE(capture.Contains(L": a folder, not a regular file"));
}

TEST_F(SystemTest, ListingAppendsMatchesAfterExistingEntries) {
  Write("a.shader", "x");
  Write("b.shader", "y");
  Write("c.txt", "z");
  // Contains .shader but does not end with it, so it shows that the pattern must match the whole
  // name.
  Write("d.shader.bak", "w");
  std::wstring prefix = folder.wstring() + L"/";
  std::vector<std::wstring> list{L"kept"};
  fs::path before = fs::current_path();
  System::ReadFilesInFolder(prefix.c_str(), L"*.shader", list);
  EXPECT_EQ(fs::current_path(), before);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], L"kept");
  // Directory order is unspecified, so the new entries are sorted before comparing; the entry that
  // was there before stays out of the sort.
  std::vector<std::wstring> found(list.begin() + 1, list.end());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found[0], prefix + L"a.shader");
  EXPECT_EQ(found[1], prefix + L"b.shader");
}

TEST_F(SystemTest, QuestionMarkMatchesOneCharacter) {
  // Only names are matched, so empty files will do. The ? takes the b of ab.txt, while abc.txt has
  // one character too many.
  Write("ab.txt", "");
  Write("abc.txt", "");
  std::vector<std::wstring> list;
  std::wstring prefix = folder.wstring() + L"/";
  System::ReadFilesInFolder(prefix.c_str(), L"a?.txt", list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], prefix + L"ab.txt");
}

TEST_F(SystemTest, NoMatchOrMissingFolderLogsAndKeepsList) {
  std::vector<std::wstring> list{L"kept"};
  std::wstring prefix = folder.wstring() + L"/";
  std::wstring missing = prefix + L"nope/";
  fs::path before = fs::current_path();
  LogCapture capture;
  // A folder without matches and a folder that does not exist give the same message, each with the
  // path as it was passed.
  System::ReadFilesInFolder(prefix.c_str(), L"*.shader", list);
  System::ReadFilesInFolder(missing.c_str(), L"*.shader", list);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(fs::current_path(), before);
  ASSERT_EQ(capture.records.size(), 2u);
  EXPECT_EQ(capture.records[0].text, L"[System::ReadFilesInFolder():41]: Cannot read folder: " + prefix);
  EXPECT_EQ(capture.records[1].text, L"[System::ReadFilesInFolder():41]: Cannot read folder: " + missing);
}
