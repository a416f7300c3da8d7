// Arbitrary bytes as a stub text: parsing must never crash, read out of
// bounds or leak, and whatever parses must go through the shader builder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shaders/ShaderBuilder.h"
#include "shaders/StubNode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Parsed once, by the node as a document's stub is (its parameter slots
  // made too); what parses goes on to the builder.
  StubNode stub;
  stub.SetSource(std::string(reinterpret_cast<const char*>(data), size));
  if (!stub.GetMetadata()) return 0;
  ShaderBuilder::FromStub(&stub, "fragment");
  return 0;
}
