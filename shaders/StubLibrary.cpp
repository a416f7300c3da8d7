/*
 * Fills the map from names to stub nodes and looks nodes up in it. AddStubsFromFolder derives each
 * name from a file's path, reads the text and hands both to AddStub, where setting the node's
 * source makes it parse the text. A node stays in the map even if its text does not parse, so
 * finding one does not mean it has metadata.
 */
#include "shaders/StubLibrary.h"

#include <vector>

#include "base/Logger.h"
#include "base/System.h"
#include "base/TextFile.h"

StubLibrary* gStubLibrary = nullptr;

StubLibrary::~StubLibrary() {
  // The map's own teardown order is unspecified; destroy in name order.
  for (auto& entry : stubs) entry.second.reset();
}

void StubLibrary::AddStub(const std::string& name, const std::string& text) {
  std::unique_ptr<StubNode>& node = stubs[name];
  if (!node) node = std::make_unique<StubNode>();
  node->SetSource(text);
}

StubNode* StubLibrary::GetStub(const std::string& name) const {
  auto found = stubs.find(name);
  return found == stubs.end() ? nullptr : found->second.get();
}

void AddStubsFromFolder(StubLibrary& library, const wchar_t* folder) {
  std::vector<std::wstring> files;
  System::ReadFilesInFolder(folder, L"*.shader", files);
  const size_t folderLength = std::wstring(folder).size();
  const size_t extensionLength = std::wstring(L".shader").size();
  for (const std::wstring& path : files) {
    if (path.size() < folderLength + extensionLength) continue;
    // With folder `shaders/` (8) and `.shader` (7), `shaders/blur.shader` has 19 characters, so 4
    // are taken from index 8: `blur`. The check above keeps the unsigned subtraction from
    // wrapping.
    std::wstring wideName = path.substr(folderLength, path.size() - folderLength - extensionLength);
    std::string name;
    for (wchar_t c : wideName) name.push_back(static_cast<char>(c));
    std::unique_ptr<char[]> text(ReadTextFile(path.c_str(), LOG_LOCATION("AddStubsFromFolder"), "a stub"));
    if (!text) continue;
    library.AddStub(name, text.get());
    // The parser's own lines do not say which file they were about.
    if (!library.GetStub(name)->GetMetadata())
      Log(Error, LOG_LOCATION("AddStubsFromFolder"), "%s: not a shader stub (no :name line); left out",
          System::NarrowPath(path.c_str()).c_str());
  }
}
