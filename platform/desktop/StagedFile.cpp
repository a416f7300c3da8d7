#include "platform/desktop/StagedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/InputFile.h"

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The file a path names once every symbolic link on the way is followed; it
// need not exist (a dangling link names the file it would create). False
// for a loop of links or a link that cannot be read.
bool FinalTarget(const std::string& path, std::string& final, std::string& error) {
  final = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (lstat(final.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    std::vector<char> link(size_t(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
    const ssize_t length = readlink(final.c_str(), link.data(), link.size() - 1);
    if (length < 0) {
      error = std::strerror(errno);
      return false;
    }
    const std::string next(link.data(), size_t(length));
    final = next.starts_with("/") ? next : FolderOf(final) + next;
  }
  error = std::strerror(ELOOP);
  return false;
}

}  // namespace

bool StagedFile::CheckTarget(const std::string& targetPath, std::string& error) {
  struct stat info;
  // stat follows links; a name that does not exist (yet) is fine.
  if (stat(targetPath.c_str(), &info) == 0) {
    if (S_ISCHR(info.st_mode)) return true;  // written in place
    if (!S_ISREG(info.st_mode)) {
      error = std::string(InputFile::KindOf(info.st_mode)) + ", not a file or a character device";
      return false;
    }
  } else if (errno != ENOENT) {
    error = std::strerror(errno);  // a file where a folder should be, a loop of links, no permission
    return false;
  }
  // The temporary file goes beside the file the path finally names: that
  // folder must exist and take new files.
  std::string final;
  if (!FinalTarget(targetPath, final, error)) return false;
  const std::string folder = FolderOf(final);
  if (access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

bool StagedFile::Begin(const std::string& targetPath, std::string& error) {
  Abandon();
  target = targetPath;
  if (!CheckTarget(targetPath, error)) return false;
  struct stat info;
  // /dev/stdout on a terminal and the like: written in place. (Resolved by
  // stat, as /proc's links to open descriptors name no path.)
  if (stat(targetPath.c_str(), &info) == 0 && S_ISCHR(info.st_mode)) return true;
  std::string final;
  if (!FinalTarget(targetPath, final, error)) return false;
  target = final;

  // Beside the target, so the rename stays within one file system; hidden,
  // and named after it, so a left-over (after SIGKILL) says what it was.
  const std::string folder = FolderOf(final);
  const std::string name = final.substr(folder.size());
  std::string pattern = folder + "." + name + ".partial-XXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  const int fd = mkstemp(path.data());
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  // mkstemp makes it 0600; give it the mode a plain new file would get.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
  temporary = path.data();
  staged = true;
  return true;
}

FILE* StagedFile::OpenForWrite(std::string& error) const {
  // O_NONBLOCK: should the name have become a FIFO meanwhile, open fails at
  // once (ENXIO) or succeeds without waiting; the kind is checked below.
  const int fd = open(Path().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (staged ? O_TRUNC : 0));
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    error = std::strerror(errno);
    close(fd);
    return nullptr;
  }
  if (!S_ISREG(info.st_mode) && !S_ISCHR(info.st_mode)) {
    error = std::string(InputFile::KindOf(info.st_mode)) + ", not a file or a character device";
    close(fd);
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    error = std::strerror(errno);
    close(fd);
  }
  return file;
}

StagedFile::~StagedFile() { Abandon(); }

bool StagedFile::Commit(std::string& error) {
  if (!staged) return true;
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    error = std::strerror(errno);
    Abandon();
    return false;
  }
  staged = false;
  return true;
}

void StagedFile::Abandon() {
  if (staged) std::remove(temporary.c_str());
  staged = false;
}

bool WriteStagedFile(const std::string& path, const std::string& text, std::string& error) {
  StagedFile staged;
  if (!staged.Begin(path, error)) return false;
  FILE* file = std::fopen(staged.Path().c_str(), "wb");
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const bool flushed = std::fflush(file) == 0;
  const int writeError = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !flushed || !closed) {
    error = std::strerror(written && flushed ? errno : writeError);
    return false;
  }
  return staged.Commit(error);
}
