/*
 * Loads a file through System::ReadFile and refuses it when a zero byte lies within its length.
 */
#include "base/TextFile.h"

#include <cstring>

#include "base/Logger.h"
#include "base/System.h"

std::unique_ptr<char[]> ReadTextFile(const wchar_t* path, const wchar_t* location, const char* kind) {
  size_t length = 0;
  std::unique_ptr<char[]> text(System::ReadFile(path, &length));
  // No message is needed here, as ReadFile has already logged the reason.
  if (!text) return nullptr;
  if (const void* nul = std::memchr(text.get(), 0, length)) {
    Log(Error, location, "%s: a NUL byte at byte %zu; %s is text and holds none", System::NarrowPath(path).c_str(),
        size_t(static_cast<const char*>(nul) - text.get()), kind);
    return nullptr;
  }
  return text;
}
