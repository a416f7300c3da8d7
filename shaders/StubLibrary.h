// The stubs read from the stub folder at start-up, by file name without
// extension (AddStubsFromFolder). Engine code (post-processing) fetches its
// stub nodes here; stubs of documents are not in the library.
//
// Ownership: graphics start-up creates gStubLibrary and tear-down deletes it;
// the library owns its stub nodes and destroys them in name order.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "shaders/StubNode.h"

class StubLibrary {
 public:
  StubLibrary() = default;
  ~StubLibrary();
  StubLibrary(const StubLibrary&) = delete;
  StubLibrary& operator=(const StubLibrary&) = delete;

  // A known name gets the new text in place, keeping its node and links.
  void AddStub(const std::string& name, const std::string& text);
  // nullptr for a name never added.
  StubNode* GetStub(const std::string& name) const;

 private:
  std::map<std::string, std::unique_ptr<StubNode>> stubs;
};

extern StubLibrary* gStubLibrary;

// Reads every "*.shader" of folder (given with its trailing "/") into
// library, named by file name without folder and extension. A file that
// cannot be read or is no stub is left out with a line naming it.
void AddStubsFromFolder(StubLibrary& library, const wchar_t* folder);  // nullptr until graphics start-up
