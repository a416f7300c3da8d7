// Arbitrary bytes as a stub text: parsing must never crash, read out of
// bounds or leak, and whatever parses must go through the shader builder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shaders/ShaderBuilder.h"
#include "shaders/StubAnalyzer.h"
#include "shaders/StubNode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);  // NUL-terminated by c_str()
  if (!StubAnalyzer::FromText(text.c_str())) return 0;
  StubNode stub;
  stub.SetSource(text);
  ShaderBuilder::FromStub(&stub, "fragment");
  return 0;
}
