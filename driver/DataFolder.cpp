/*
 * Keeps one folder prefix and makes data paths by putting it before a file name. Choosing a folder
 * is separate from using it: candidates are listed, the first that holds a readable document is
 * picked, and the caller then has to pass it to SetDataFolder for DataPath to follow. Folders made
 * here carry their trailing slash, so names are simply appended.
 */
#include "driver/DataFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/System.h"

namespace {

std::string gDataFolder = "data/";

// An empty folder stays empty, which leaves names relative to the working folder; a slash would
// point them at the root.
std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::vector<std::string> Missing(const std::string& folder, const std::vector<std::string>& documents) {
  std::vector<std::string> missing;
  for (const std::string& name : documents)
    if (access((folder + name).c_str(), R_OK) != 0) missing.push_back(name);
  return missing;
}

// Why nothing could be read in folder, when the folder itself is the
// reason or a document is there but unreadable; empty otherwise.
std::string WhyUnreadable(const std::string& folder, const std::vector<std::string>& documents) {
  // The slash goes because stat on "file/" fails for a plain file, and the "not a folder" answer
  // below would not be reached. "/" itself is kept.
  const std::string bare = folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
  struct stat info;
  if (stat(bare.c_str(), &info) != 0) return std::strerror(errno);
  if (!S_ISDIR(info.st_mode)) return "not a folder";
  if (access(bare.c_str(), R_OK | X_OK) != 0) return std::strerror(errno);
  // ENOENT is passed over: a document that is simply absent needs no reason beyond the caller's
  // message.
  for (const std::string& name : documents)
    if (access((folder + name).c_str(), R_OK) != 0 && errno != ENOENT) return name + ": " + std::strerror(errno);
  return "";
}

}  // namespace

void SetDataFolder(const std::string& folder) { gDataFolder = WithSlash(folder); }

const std::string& DataFolder() { return gDataFolder; }

std::wstring DataPath(const wchar_t* name) { return System::WidePath(gDataFolder.c_str()) + name; }

std::vector<std::string> DataFolderCandidates(const std::string& given, const std::string& executableFolder) {
  if (!given.empty()) return {WithSlash(given)};
  std::vector<std::string> candidates = {"data/"};
  if (!executableFolder.empty()) {
    const std::string beside = WithSlash(executableFolder);
    candidates.push_back(beside + "data/");
    candidates.push_back(beside + "../share/demoplayer/data/");  // an installed tree, wherever its root is
  }
  candidates.push_back(WithSlash(DEMO_INSTALLED_DATA));
  return candidates;
}

bool ChooseDataFolder(const std::vector<std::string>& candidates, const std::vector<std::string>& documents,
                      std::string& folder, std::vector<std::string>& missing, std::string& error) {
  for (const std::string& candidate : candidates) {
    std::vector<std::string> lacking = Missing(candidate, documents);
    // With three documents, a folder lacking two is taken and one lacking all three is passed
    // over. An empty document list passes over every candidate and ends in the error.
    if (lacking.size() == documents.size()) continue;
    folder = candidate;
    missing = lacking;
    return true;
  }
  std::string names, places;
  for (const std::string& name : documents) names += (names.empty() ? "" : ", ") + name;
  for (const std::string& candidate : candidates) places += (places.empty() ? "" : ", ") + candidate;
  // One folder: the one --data named, whose fault it may be.
  if (const std::string why = candidates.size() == 1 ? WhyUnreadable(candidates[0], documents) : "";
      !why.empty())
    places += " (" + why + ")";
  error = "no demo data: none of " + names + " could be read in " + places +
          "; run from the folder that holds data/ or give --data DIR";
  return false;
}
