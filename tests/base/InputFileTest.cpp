// Opening data files and writing outputs without waiting: every kind of file
// system entry a user can put where a file is expected, as a table, for the
// reading side (InputFile, System::ReadFile) and the writing side
// (StagedFile). A FIFO that made open() wait would hang this test.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "base/InputFile.h"
#include "base/System.h"
#include "platform/desktop/StagedFile.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a temporary folder and makes the entries in it by name, so that the reading and
// the writing tables share the same kinds.
class FileKinds : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder.empty()) << "no folder of its own under /tmp"; }
  void TearDown() override {
    // Removing a socket's entry doesn't close its descriptor, so that is done here. There is room
    // for one, so a test can have one socket row.
    if (socketDescriptor >= 0) close(socketDescriptor);
  }
  void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  void MakeSocket(const fs::path& path) {
    socketDescriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socketDescriptor, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path has to fit the fixed array sun_path; snprintf cuts a longer one and still ends it
    // with a null. It is bind that makes the entry in the file system.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(socketDescriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  // Every kind of entry, made under its name in folder.
  void MakeEntry(const std::string& kind, const fs::path& path) {
    // The name has to match one of these strings exactly; with another name nothing is made, and
    // the test then sees a missing file.
    if (kind == "file") Write(path, "{\"nodes\": []}");
    if (kind == "empty file") Write(path, "");
    if (kind == "FIFO") {
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    }
    if (kind == "folder") fs::create_directories(path);
    if (kind == "socket") MakeSocket(path);
    if (kind == "link to a file") {
      Write(folder / "target", "{\"nodes\": []}");
      // A relative link is resolved from the folder the link is in, so path has to lie directly in
      // folder to reach target.
      fs::create_symlink("target", path);
    }
    if (kind == "link to a FIFO") {
      ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0644), 0);
      fs::create_symlink("pipe", path);
    }
    if (kind == "dangling link") fs::create_symlink("nowhere", path);
    if (kind == "link into a missing folder") fs::create_symlink("gone/nowhere", path);
    if (kind == "link through a file") {
      Write(folder / "target", "{\"nodes\": []}");
      // The link passes through target as if it were a folder. The system reports that as "Not a
      // directory", unlike a folder that doesn't exist.
      fs::create_symlink("target/nowhere", path);
    }
    // The link names itself, so following it never ends and the system gives up with its error for
    // too many links.
    if (kind == "link loop") fs::create_symlink(path.filename(), path);
    if (kind == "sparse file at the limit") {
      Write(path, "");
      // Growing the file this way writes no data, so on file systems with sparse files a test at
      // the limit takes hardly any space or time.
      fs::resize_file(path, MaxTextFileSize);
    }
    if (kind == "sparse file above the limit") {
      Write(path, "");
      fs::resize_file(path, MaxTextFileSize + 1);
    }
  }

  // Members are initialised in the order they are declared, so temp has to stand before folder,
  // which takes its path from it.
  TempFolder temp{"demoplayer-files"};
  const fs::path folder = temp.Path();
  int socketDescriptor = -1;
};

struct ReadCase {
  const char* kind;
  InputFile::Failure failure;
  const char* why;  // the start of the reason given
};

TEST_F(FileKinds, OnlyRegularFilesUpToTheLimitAreOpenedForReading) {
  // Links are followed before the kind is judged: a link to a file opens, and a link to a FIFO
  // gives the FIFO's reason. The limit itself is allowed and one byte more is refused; that byte
  // vanishes in rounding, hence 64.0 MB in the message.
  const ReadCase cases[] = {
      {"file", InputFile::Failure::None, ""},
      {"empty file", InputFile::Failure::None, ""},
      {"link to a file", InputFile::Failure::None, ""},
      {"sparse file at the limit", InputFile::Failure::None, ""},
      {"sparse file above the limit", InputFile::Failure::TooLarge, "64.0 MB, more than the 64 MB a file may have"},
      {"FIFO", InputFile::Failure::NotRegular, "a FIFO, not a regular file"},
      {"link to a FIFO", InputFile::Failure::NotRegular, "a FIFO, not a regular file"},
      {"folder", InputFile::Failure::NotRegular, "a folder, not a regular file"},
      {"socket", InputFile::Failure::NotRegular, "a socket, not a regular file"},
      {"dangling link", InputFile::Failure::Missing, "No such file or directory"},
      {"link loop", InputFile::Failure::Unreadable, "Too many levels of symbolic links"},
  };
  for (const ReadCase& test : cases) {
    SCOPED_TRACE(test.kind);
    // The row's index makes the name, so rows don't meet in one entry. The helpers target and pipe
    // stay behind, and a second row with a link to a FIFO would fail in mkfifo.
    const fs::path path = folder / ("entry-" + std::to_string(&test - cases));
    MakeEntry(test.kind, path);
    InputFile file;
    std::string why;
    const bool opened = file.Open(path.c_str(), MaxTextFileSize, why);
    EXPECT_EQ(opened, test.failure == InputFile::Failure::None) << why;
    EXPECT_EQ(file.GetFailure(), test.failure);
    if (opened) {
      EXPECT_GE(file.Descriptor(), 0);
      EXPECT_EQ(file.Size(), fs::file_size(path));
    } else {
      EXPECT_EQ(file.Descriptor(), -1);
      // Searching backwards from position 0 can match just there, so this tests that the reason
      // starts with the expected text.
      EXPECT_EQ(why.rfind(test.why, 0), 0u) << why;
    }
    fs::remove(path);
  }
}

// ReadFile keeps its fixed line and adds one saying why, naming the file; a
// missing file keeps its one line.
TEST_F(FileKinds, ReadFileNamesWhyAFileIsRefused) {
  const struct {
    const char* kind;
    const wchar_t* fixed;
    const char* reason;  // empty: no second line
  } cases[] = {
      {"FIFO", L"[System::ReadFile():9]: Cannot open file for read: ", "a FIFO, not a regular file"},
      {"folder", L"[System::ReadFile():9]: Cannot open file for read: ", "a folder, not a regular file"},
      {"sparse file above the limit", L"[System::ReadFile():22]: Cannot read file: ",
       "64.0 MB, more than the 64 MB a file may have"},
      {"dangling link", L"[System::ReadFile():9]: Cannot open file for read: ", ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.kind);
    const fs::path path = folder / "data.grf";
    MakeEntry(test.kind, path);
    // A new capture per row, so the number of errors counted below is this row's alone.
    LogCapture capture;
    // The caller owns the buffer ReadFile returns; the unique_ptr frees it even if the expectation
    // fails.
    EXPECT_EQ(std::unique_ptr<char[]>(System::ReadFile(path.wstring().c_str())), nullptr);
    const std::vector<std::string> errors = capture.Lines(Error);
    ASSERT_EQ(errors.size(), *test.reason ? 2u : 1u);
    EXPECT_EQ(capture.records[0].text, test.fixed + path.wstring());
    if (*test.reason) {
      // Just the start and the end of the second line are compared, so the number in its prefix
      // may change.
      EXPECT_TRUE(errors[1].starts_with("[System::ReadFile():")) << errors[1];
      EXPECT_TRUE(errors[1].ends_with("]: " + path.string() + ": " + test.reason)) << errors[1];
    }
    fs::remove_all(path);
  }
  size_t length = 0;
  // The length 7 is given because the literal would otherwise end at its null: two braces, the
  // null and four letters. ReadFile has to report all 7 bytes, where strlen would give 2.
  Write(folder / "nul.grf", std::string("{}\0tail", 7));
  std::unique_ptr<char[]> text(System::ReadFile((folder / "nul.grf").wstring().c_str(), &length));
  ASSERT_TRUE(text);
  EXPECT_EQ(length, 7u);
}

// One output path and what becomes of it. A refused row's reason is compared in full, not just its
// start as in ReadCase.
struct WriteCase {
  const char* kind;
  bool accepted;
  const char* why;       // for a refused one
  const char* replaced;  // for an accepted one: the file that gets the bytes ("" the device)
};

// An output replaces the file a link leads to, beside it, and leaves the link
// a link; a device is written in place; nothing that could block is taken.
TEST_F(FileKinds, OutputsAreStagedBesideTheFileALinkNamesAndOnlyFilesOrDevicesAreTaken) {
  const WriteCase cases[] = {
      {"file", true, "", "out"},
      {"link to a file", true, "", "target"},
      {"dangling link", true, "", "nowhere"},
      {"FIFO", false, "a FIFO, not a file or a character device", ""},
      {"link to a FIFO", false, "a FIFO, not a file or a character device", ""},
      {"folder", false, "a folder, not a file or a character device", ""},
      {"socket", false, "a socket, not a file or a character device", ""},
      {"link loop", false, "Too many levels of symbolic links", ""},
      {"link into a missing folder", false, "No such file or directory", ""},
      {"link through a file", false, "Not a directory", ""},
  };
  for (const WriteCase& test : cases) {
    SCOPED_TRACE(test.kind);
    const fs::path path = folder / "out";
    MakeEntry(test.kind, path);
    // Told up front (before a long run) as Begin would find it.
    std::string checked;
    // CheckTarget and Begin have to agree on the answer and on the reason, so a path refused at
    // the start of a long run is refused for the same cause as at its end.
    EXPECT_EQ(StagedFile::CheckTarget(path, checked), test.accepted) << checked;
    EXPECT_EQ(checked, test.accepted ? "" : test.why);
    StagedFile staged;
    std::string error;
    ASSERT_EQ(staged.Begin(path, error), test.accepted) << error;
    if (!test.accepted) {
      EXPECT_EQ(error, test.why);
    } else {
      // For a link this is the folder of the file it leads to, here the same one.
      EXPECT_EQ(fs::path(staged.Path()).parent_path(), folder);
      FILE* file = staged.OpenForWrite(error);
      ASSERT_NE(file, nullptr) << error;
      std::fputs("new", file);
      // The bytes can sit in the stream's buffer until fclose, so the file has to be closed before
      // Commit puts it in place.
      ASSERT_EQ(std::fclose(file), 0);
      ASSERT_TRUE(staged.Commit(error)) << error;
      // Read under the name of the file that should have changed: for the dangling link that is
      // nowhere, which didn't exist before Commit.
      std::ifstream in(folder / test.replaced);
      std::string bytes;
      std::getline(in, bytes);
      EXPECT_EQ(bytes, "new");
      if (std::string(test.kind).find("link") != std::string::npos) {
        EXPECT_TRUE(fs::is_symlink(path));
      }
    }
    std::error_code ignored;
    // Clears the names a row can have made, so what remains would be a staged file. The StagedFile
    // object still exists here, so its destructor can't be what tidied up. Names that are absent
    // are no error.
    for (const char* name : {"out", "target", "pipe", "nowhere"}) fs::remove_all(folder / name, ignored);
    EXPECT_TRUE(fs::is_empty(folder)) << "a temporary file was left";
  }
  // A character device is written in place, not replaced.
  StagedFile device;
  std::string error;
  ASSERT_TRUE(device.Begin("/dev/null", error)) << error;
  // The path is the device itself, so there is no file beside it, and the last check shows that
  // Commit didn't put a regular file in its place.
  EXPECT_EQ(device.Path(), "/dev/null");
  FILE* file = device.OpenForWrite(error);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_EQ(std::fclose(file), 0);
  EXPECT_TRUE(device.Commit(error));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

}  // namespace
