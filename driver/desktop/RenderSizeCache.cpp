/*
 * Keeps measured render sizes in a small text file, one line per device. The text travels as a
 * plain string: the caller reads it, then either looks a device up in it or has a new text built
 * from it and writes that back. Lookup and rebuilding share one strict parser, so a single bad
 * line discards the whole text. Reading reports failure as empty text, which the parser refuses
 * like a damaged file.
 */
#include "driver/desktop/RenderSizeCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/desktop/StagedFile.h"

namespace {

// Compared exactly with the first line, so changing it makes existing files count as damaged.
const char Header[] = "demoplayer render sizes 1";
const size_t MaxFileBytes = 16 * 1024;
// Counts the newly remembered device too.
const size_t MaxDevices = 8;

struct Line {
  RenderSize size;
  std::string device;
};

// Ties the file to the current ladder: a stored size that is no longer a step makes its whole text
// invalid.
bool IsLadderSize(RenderSize size) {
  for (const RenderSize& step : SizeLadder)
    if (step == size) return true;
  return false;
}

// The device lines, most recent first; false when any line is not one.
bool ParseLines(const std::string& text, std::vector<Line>& lines) {
  // A NUL byte would end the C string given to sscanf early and hide what follows it.
  if (text.size() > MaxFileBytes || text.find('\0') != std::string::npos) return false;
  size_t at = 0;
  bool header = true;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;  // cut short
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (header) {
      if (line != Header) return false;
      header = false;
      continue;
    }
    // Only the first tab separates; the device key contains tabs of its own.
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || tab + 1 == line.size()) return false;
    Line parsed;
    int consumed = 0;
    const std::string size = line.substr(0, tab);
    // %n gives the characters read without adding to the result of 2. For "1280x720abc" it gives 8
    // against a length of 11, so trailing text is refused.
    if (std::sscanf(size.c_str(), "%dx%d%n", &parsed.size.width, &parsed.size.height, &consumed) != 2 ||
        consumed != int(size.size()) || !IsLadderSize(parsed.size))
      return false;
    parsed.device = line.substr(tab + 1);
    lines.push_back(parsed);
  }
  // Empty text never clears header and so fails; a header alone is valid and gives no lines.
  return !header;
}

std::string Clean(const std::string& part) {
  std::string clean = part;
  // A newline in a renderer name would split its line in the file. The unsigned cast keeps UTF-8
  // bytes from 0x80 up from looking negative and being replaced.
  for (char& c : clean)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return clean;
}

// Makes one level only, so the caller has to make the parent first. A name that already exists
// counts as success.
bool MakeFolder(const std::string& folder, std::string& error) {
  if (mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return true;
  error = "cannot make " + folder + ": " + std::strerror(errno);
  return false;
}

}  // namespace

std::string RenderSizeCachePath() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && cache[0] == '/') return std::string(cache) + "/demoplayer/render-size";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.cache/demoplayer/render-size";
  return {};
}

std::string RenderSizeDeviceKey(const std::string& renderer, int screenWidth, int screenHeight,
                                const std::string& version) {
  // Any changed part gives a different key, so a new screen size or player version is not found
  // and is measured again.
  return Clean(renderer) + "\tscreen " + std::to_string(screenWidth) + "x" + std::to_string(screenHeight) +
         "\tversion " + Clean(version);
}

bool FindRememberedRenderSize(const std::string& text, const std::string& device, RenderSize& size) {
  std::vector<Line> lines;
  if (!ParseLines(text, lines)) return false;
  for (const Line& line : lines)
    if (line.device == device) {
      size = line.size;
      return true;
    }
  return false;
}

std::string RememberRenderSize(const std::string& text, const std::string& device, RenderSize size) {
  std::vector<Line> lines;
  // Parsing may have added lines before it met the bad one; they are dropped too.
  if (!ParseLines(text, lines)) lines.clear();
  std::string out = std::string(Header) + "\n";
  out += std::to_string(size.width) + "x" + std::to_string(size.height) + "\t" + device + "\n";
  size_t kept = 1;
  for (const Line& line : lines) {
    // The new line is already counted in kept. With eight other devices in the text, the first
    // seven stay and the last, the oldest, is dropped.
    if (line.device == device || kept == MaxDevices) continue;
    out += std::to_string(line.size.width) + "x" + std::to_string(line.size.height) + "\t" + line.device + "\n";
    ++kept;
  }
  return out;
}

std::string ReadRenderSizeCache(const std::string& path) {
  // Non-blocking, so that a FIFO in its place cannot hold the start up.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && size_t(info.st_size) <= MaxFileBytes) {
    char buffer[4096];
    // The length is checked again while reading, as the file can grow after fstat. Text that ends
    // up over the limit is refused by ParseLines.
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0 && text.size() <= MaxFileBytes) text.append(buffer, size_t(got));
  }
  close(fd);
  return text;
}

bool WriteRenderSizeCache(const std::string& path, const std::string& text, std::string& error) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) {
    error = "no folder in " + path;
    return false;
  }
  const std::string folder = path.substr(0, slash);
  const size_t parentSlash = folder.rfind('/');
  // For /home/u/.cache/demoplayer/render-size this makes /home/u/.cache, and the next step makes
  // demoplayer in it. Folders further up must exist.
  if (parentSlash != std::string::npos && parentSlash > 0 && !MakeFolder(folder.substr(0, parentSlash), error))
    return false;
  if (!MakeFolder(folder, error)) return false;
  // Only a regular file of ours is replaced; anything else in its place is left alone.
  struct stat info;
  // lstat does not follow links, so a symbolic link is refused here as well.
  if (lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    error = path + " is not a regular file";
    return false;
  }
  StagedFile file;
  std::string reason;
  if (!file.Begin(path, reason)) {
    error = "cannot write in " + folder + ": " + reason;
    return false;
  }
  std::FILE* out = std::fopen(file.Path().c_str(), "w");
  bool written = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // Buffered data may reach the disk only at fclose, so its failure counts as a failed write and
  // prevents the Commit.
  if (out && std::fclose(out) != 0) written = false;
  if (!written) {
    error = "cannot write " + file.Path() + ": " + std::strerror(errno);
    return false;
  }
  if (!file.Commit(reason)) {
    error = "cannot replace " + path + ": " + reason;
    return false;
  }
  return true;
}
