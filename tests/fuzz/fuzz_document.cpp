// Arbitrary bytes as a scene document, taken as far as the player takes one:
// load, evaluate every node of the first graph (which builds the passes), and
// render two frames of its "MainScene" at two scene times through the
// post-processing of data/engine, all against a recording drawing object.
// Nothing may crash, read out of bounds or leak; every node and texture an
// input makes is destroyed before the next.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/System.h"
#include "drawing/ResourceManager.h"
#include "graph/Document.h"
#include "graph/Graph.h"
#include "loader/JSONDeserializer.h"
#include "nodes/SceneTime.h"
#include "render/Graphics.h"
#include "render/PostProcessor.h"
#include "render/RenderTarget.h"
#include "render/SceneNode.h"
#include "shaders/StubLibrary.h"
#include "tests/support/NodeTracker.h"
#include "tests/support/RecordingDrawing.h"

namespace {

struct Setup {
  RenderTarget* target = nullptr;
  NodeTracker* tracker = nullptr;
};

// Made on the first input, once every class is registered; lives for the run.
Setup& Once() {
  static Setup setup = [] {
    auto* drawing = new RecordingDrawing();
    drawing->recording = false;
    InitGraphics(drawing);
    const std::string folder = DEMO_SOURCE_DIR "/data/engine/";
    for (const char* name : {"postproc-fullscreen-vertex", "postproc-gaussianblur-horizontal-first",
                             "postproc-gaussianblur-horizontal", "postproc-gaussianblur-vertical",
                             "postproc-gaussianblur-blend"}) {
      std::wstring path = System::WidePath((folder + name + ".shader").c_str());
      std::unique_ptr<char[]> text(System::ReadFile(path.c_str()));
      if (!text) __builtin_trap();  // run from anywhere, but the stubs must be there
      gStubLibrary->AddStub(name, text.get());
    }
    gPostProcessor = new PostProcessor(*gStubLibrary);
    if (!gPostProcessor->Prepare()) __builtin_trap();
    Setup made;
    made.target = new RenderTarget(vec2{64, 36});
    made.tracker = new NodeTracker();  // after the engine's own nodes: it tracks the inputs' only
    return made;
  }();
  return setup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup& setup = Once();
  std::string text(reinterpret_cast<const char*>(data), size);  // NUL-terminated by c_str()
  Document* document = LoadDocument(text.c_str());
  if (document && !document->graphs.GetNodes().empty()) {
    SceneNode* scene = nullptr;
    for (Node* node : document->graphs.GetNodeAt(0)->nodes.GetNodes()) {
      node->Evaluate();
      if (node->GetName() == "MainScene" && !scene) scene = dynamic_cast<SceneNode*>(node);
    }
    if (scene) {
      // Two frames: the second sees what the first left (cached values, built passes).
      for (float t : {0.25f, 0.5f * float(size % 97)}) {
        GetFrameEvent().Fire(t);
        GetSceneTimeNode().SetValue(t);
        scene->Render(*setup.target);
      }
    }
  }
  // Texture nodes do not own their textures; documents normally live forever.
  for (Node* node : setup.tracker->Nodes())
    if (auto* texture = dynamic_cast<TextureNode*>(node)) gResourceManager->DestroyTexture(*texture->GetValue());
  setup.tracker->DestroyNodes();
  return 0;
}
