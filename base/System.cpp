#include "base/System.h"

#include <dirent.h>

#include "base/InputFile.h"
#include "base/Logger.h"

std::string System::NarrowPath(const wchar_t* path) {
  std::string out;
  char buffer[16];
  for (const wchar_t* p = path; *p; ++p) {
    wchar_t one[2] = {*p, 0};
    size_t length = 0;
    AppendUtf8(one, buffer, sizeof(buffer), length);
    out.append(buffer, length);
  }
  return out;
}

std::wstring System::WidePath(const char* path) {
  std::string narrow(path);
  std::wstring out(narrow.size() + 1, L'\0');
  out.resize(WidenText(narrow.c_str(), out.data(), out.size()));
  return out;
}

char* System::ReadFile(const wchar_t* path, size_t* length) {
  // A FIFO, socket or device is refused before anything could wait on it,
  // and so is a file above the size limit; the reason follows the fixed line.
  const std::string narrowPath = NarrowPath(path);
  InputFile file;
  std::string why;
  if (!file.Open(narrowPath.c_str(), MaxTextFileSize, why)) {
    if (file.GetFailure() == InputFile::Failure::TooLarge)
      LogWide(Error, L"[System::ReadFile():22]: ", L"Cannot read file: %s", path);
    else
      LogWide(Error, L"[System::ReadFile():9]: ", L"Cannot open file for read: %s", path);
    if (file.GetFailure() != InputFile::Failure::Missing)
      Log(Error, LOG_LOCATION("System::ReadFile"), "%s: %s", narrowPath.c_str(), why.c_str());
    return nullptr;
  }
  const size_t size = static_cast<size_t>(file.Size());
  char* buffer = new char[size + 1];
  buffer[size] = 0;
  if (file.ReadAll(buffer, why)) {
    LogWide(Info, L"[System::ReadFile():27]: ", L"Reading file done: %s", path);
    if (length) *length = size;
    return buffer;
  }
  delete[] buffer;
  LogWide(Error, L"[System::ReadFile():22]: ", L"Cannot read file: %s", path);
  Log(Error, LOG_LOCATION("System::ReadFile"), "%s: %s", narrowPath.c_str(), why.c_str());
  return nullptr;
}

namespace {

// '*' matches any run of characters, '?' exactly one; everything else itself.
bool MatchesWildcard(const char* pattern, const char* name) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '?' || (*pattern != '*' && *pattern == *name)) {
      ++pattern;
      ++name;
    } else if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

}  // namespace

void System::ReadFilesInFolder(const wchar_t* folder, const wchar_t* pattern,
                               std::vector<std::wstring>& list) {
  // Enumerate with opendir on the folder path: the working directory is never
  // touched, so it is the same afterwards on every path.
  std::string narrowFolder = NarrowPath(folder);
  std::string narrowPattern = NarrowPath(pattern);
  size_t before = list.size();
  if (DIR* dir = opendir(narrowFolder.empty() ? "." : narrowFolder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (MatchesWildcard(narrowPattern.c_str(), entry->d_name))
        list.push_back(std::wstring(folder) + WidePath(entry->d_name));
    }
    closedir(dir);
  }
  if (list.size() == before)
    LogWide(Error, L"[System::ReadFilesInFolder():41]: ", L"Cannot read folder: %s", folder);
}
