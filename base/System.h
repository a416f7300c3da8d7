// Whole-file reading and folder listing. Paths are wide strings relative to
// the working directory. Failures are logged and answered with an empty result.
#pragma once

#include <string>
#include <vector>

class System {
 public:
  // The whole file followed by one zero byte, or nullptr; its length (the
  // terminator not counted) in *length when given. The caller releases it
  // with delete[]. Anything but a regular file, and files above
  // MaxTextFileSize (InputFile.h), are refused without waiting.
  static char* ReadFile(const wchar_t* path, size_t* length = nullptr);

  // Appends folder + name for every entry of folder whose name matches the
  // pattern ('*' any run, '?' one character); the list is not cleared.
  static void ReadFilesInFolder(const wchar_t* folder, const wchar_t* pattern,
                                std::vector<std::wstring>& list);

  // Wide path to the bytes the file system takes (UTF-8).
  static std::string NarrowPath(const wchar_t* path);
  static std::wstring WidePath(const char* path);
};
