// Where the demo's documents, stubs and music are read from. Every data path
// is made here from one folder: the one --data names, or the first of data/
// in the working folder, data/ beside the program and the installed data
// folder that holds any of the demo's documents. Until one is chosen it is "data/",
// so paths and the messages that name them read as before.
#pragma once

#include <string>
#include <vector>

void SetDataFolder(const std::string& folder);  // a trailing "/" is added when missing
const std::string& DataFolder();
std::wstring DataPath(const wchar_t* name);  // DataFolder() + name

// The folders to try, in order: only the given one when --data was used.
std::vector<std::string> DataFolderCandidates(const std::string& given, const std::string& executableFolder);

// The first candidate holding any of the named documents (the names it lacks
// in missing: a folder being worked on is never traded for another one).
// False with a one-line message saying where it looked and how to fix it
// when none holds any.
bool ChooseDataFolder(const std::vector<std::string>& candidates, const std::vector<std::string>& documents,
                      std::string& folder, std::vector<std::string>& missing, std::string& error);
