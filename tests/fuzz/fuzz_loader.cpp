// Arbitrary bytes as a document text: loading must never crash, read out of
// bounds or leak. Payload readers run against a recording drawing object;
// every node and texture a load creates is destroyed before the next input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "drawing/ResourceManager.h"
#include "loader/JSONDeserializer.h"
#include "render/Graphics.h"
#include "tests/support/NodeTracker.h"
#include "tests/support/RecordingDrawing.h"

namespace {

NodeTracker& Tracker() {
  // Made on the first input, once every class is registered.
  static NodeTracker* tracker = [] {
    auto* drawing = new RecordingDrawing();
    drawing->recording = false;
    InitGraphics(drawing);
    return new NodeTracker();
  }();
  return *tracker;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NodeTracker& tracker = Tracker();
  std::string text(reinterpret_cast<const char*>(data), size);  // NUL-terminated by c_str()
  LoadDocument(text.c_str());
  // Texture nodes do not own their textures; documents normally live forever.
  for (Node* node : tracker.Nodes())
    if (auto* texture = dynamic_cast<TextureNode*>(node)) gResourceManager->DestroyTexture(*texture->GetValue());
  tracker.DestroyNodes();
  return 0;
}
