#include "platform/StagedFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

bool StagedFile::Begin(const std::string& targetPath, std::string& error) {
  Abandon();
  target = targetPath;
  struct stat info;
  if (lstat(targetPath.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return true;  // written in place

  // Beside the target, so the rename stays within one file system; hidden,
  // and named after it, so a left-over (after SIGKILL) says what it was.
  const size_t slash = targetPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : targetPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? targetPath : targetPath.substr(slash + 1);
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
