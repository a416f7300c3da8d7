// "Scene": a camera, a list of drawables and the scene's globals block.
// Rendering fills the block from the camera, draws every drawable into the
// render target's multisampled scene framebuffer and hands the result to
// post-processing, which writes the final image.
#pragma once

#include "nodes/CameraNode.h"
#include "render/Drawable.h"
#include "nodes/GlobalUniforms.h"
#include "render/RenderTarget.h"

class SceneNode : public Node {
 public:
  SceneNode();
  void CopySettingsFrom(const SceneNode& source);

  void Render(RenderTarget& renderTarget);
  void OnMessage(NodeMessage message, Slot* slot, void* extra) override;

  const GlobalUniforms& GetGlobals() const { return globals; }

  TypedSlot<NodeType::Drawable, Drawable> drawables;
  TypedSlot<NodeType::Camera, CameraNode> camera;

 private:
  GlobalUniforms globals;
};
