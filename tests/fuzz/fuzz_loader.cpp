// Arbitrary bytes as a document text: loading must never crash, read out of
// bounds or leak. Every node a load creates is destroyed before the next input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "loader/JSONDeserializer.h"
#include "tests/support/NodeTracker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NodeTracker tracker;  // made on the first input, once every class is registered
  std::string text(reinterpret_cast<const char*>(data), size);  // NUL-terminated by c_str()
  LoadDocument(text.c_str());
  tracker.DestroyNodes();
  return 0;
}
