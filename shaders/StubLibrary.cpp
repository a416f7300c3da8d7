#include "shaders/StubLibrary.h"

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
