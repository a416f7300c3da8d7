/*
 * Passes one globals block through camera setup, target binding, the drawables and
 * post-processing, in that order, and relays input changes to dependants.
 */
#include "render/SceneNode.h"

#include "drawing/DrawingAPI.h"
#include "graph/NodeClass.h"
#include "render/PostProcessor.h"

SceneNode::SceneNode()
    : Node(NodeType::Scene), drawables(this, SlotNames::Drawables, true), camera(this, SlotNames::Camera, false) {}

// Links the same drawable and camera nodes instead of cloning them; only the globals block is
// copied.
void SceneNode::CopySettingsFrom(const SceneNode& source) {
  for (Node* drawable : source.drawables.GetNodes()) drawables.Connect(drawable);
  camera.Connect(source.camera.GetNode());
  globals = source.globals;
}

// Three kinds of change go on as RenderStateChanged; other messages stop here.
void SceneNode::OnMessage(NodeMessage message, Slot*, void*) {
  if (message == NodeMessage::LinkChanged || message == NodeMessage::ValueChanged ||
      message == NodeMessage::RenderStateChanged)
    NotifyDependants(NodeMessage::RenderStateChanged, nullptr);
}

void SceneNode::Render(RenderTarget& renderTarget) {
  CameraNode* linkedCamera = camera.GetNode();
  // Without a camera the target is neither bound nor cleared, and post-processing does not run.
  if (!linkedCamera) return;
  linkedCamera->Setup(globals, renderTarget.GetSize());
  renderTarget.Bind(globals);
  gDrawing->Clear(true, true, 0);
  PlacedBlock placed;
  for (size_t i = 0; i < drawables.GetNodes().size(); ++i)
    drawables.GetNodeAt(i)->Render(globals, TriangleList, placed);
  if (gPostProcessor) gPostProcessor->Run(renderTarget, globals);
}

namespace {
class NodeClass_SceneNode final : public NodeClassFor<SceneNode> {
 public:
  NodeClass_SceneNode() : NodeClassFor("Scene") {}
} sceneClass;
}  // namespace
