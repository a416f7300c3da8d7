/*
 * Opens a path without blocking, accepts it only after checking the opened descriptor, and reads
 * the content whole. ReadAll depends on the descriptor and size that a successful Open stored. A
 * refused Open leaves -1 and 0 there, with the kind of failure in failure and its wording in why.
 */
#include "base/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

InputFile::~InputFile() {
  if (descriptor >= 0) close(descriptor);
}

const char* InputFile::KindOf(unsigned mode) {
  switch (mode & S_IFMT) {
    case S_IFREG: return "a regular file";
    case S_IFDIR: return "a folder";
    case S_IFIFO: return "a FIFO";
    case S_IFSOCK: return "a socket";
    case S_IFCHR: return "a character device";
    case S_IFBLK: return "a block device";
    case S_IFLNK: return "a symbolic link";
    default: return "not a file";
  }
}

bool InputFile::Open(const char* path, uint64_t maxSize, std::string& why) {
  // A reused object drops its earlier file first, so a refused Open cannot leave the old one
  // readable.
  if (descriptor >= 0) close(descriptor);
  descriptor = -1;
  size = 0;
  failure = Failure::None;
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer.
  const int opened = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (opened < 0) {
    // Saved at once, because the stat below may overwrite errno.
    const int error = errno;
    failure = error == ENOENT ? Failure::Missing : Failure::Unreadable;
    why = std::strerror(error);
    // A socket cannot be opened at all ("No such device or address"): say what it is.
    struct stat info;
    if (error != ENOENT && stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
      failure = Failure::NotRegular;
      why = std::string(KindOf(info.st_mode)) + ", not a regular file";
    }
    return false;
  }
  struct stat info;
  // Asking the descriptor, not the path, judges the very file that was opened, even if the path is
  // replaced meanwhile.
  if (fstat(opened, &info) != 0) {
    failure = Failure::Unreadable;
    why = std::strerror(errno);
    close(opened);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    failure = Failure::NotRegular;
    why = std::string(KindOf(info.st_mode)) + ", not a regular file";
    close(opened);
    return false;
  }
  if (uint64_t(info.st_size) > maxSize) {
    failure = Failure::TooLarge;
    char text[128];
    std::snprintf(text, sizeof text, "%.1f MB, more than the %.0f MB a file may have",
                  double(info.st_size) / (1 << 20), double(maxSize) / (1 << 20));
    why = text;
    close(opened);
    return false;
  }
  // Reads of a regular file wait only for the disk: back to blocking reads.
  fcntl(opened, F_SETFL, fcntl(opened, F_GETFL) & ~O_NONBLOCK);
  descriptor = opened;
  size = uint64_t(info.st_size);
  return true;
}

bool InputFile::ReadAll(char* buffer, std::string& why) {
  uint64_t done = 0;
  // One read may return fewer bytes than asked, so done advances until size is reached. An empty
  // file succeeds without a read, and bytes appended after Open are ignored.
  while (done < size) {
    const ssize_t got = read(descriptor, buffer + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      why = std::strerror(errno);
      return false;
    }
    if (got == 0) {
      why = "the file ended early (it was cut while being read)";
      return false;
    }
    done += uint64_t(got);
  }
  return true;
}
