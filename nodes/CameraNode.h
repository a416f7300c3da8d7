// "Camera": an orbit camera looking at "Target" from "Distance", turned by
// "Orientation" (x about X, y about Y), with a perspective projection and an
// optional procedural shake. It keeps no matrices: Setup writes them into
// the scene's GlobalUniforms block every frame.
#pragma once

#include "nodes/ValueSlot.h"
#include "nodes/GlobalUniforms.h"

class CameraNode : public Node {
 public:
  CameraNode();
  void CopySettingsFrom(const CameraNode& source);

  // Fills gView, gProjection, gTransformation and the render target size.
  void Setup(GlobalUniforms& globals, vec2 size);

  void OnMessage(NodeMessage message, Slot* slot, void* extra) override;

  ValueSlot<NodeType::Float> fieldOfView;  // radians, vertical
  ValueSlot<NodeType::Float> farZ;
  ValueSlot<NodeType::Float> nearZ;
  ValueSlot<NodeType::Float> distance;
  ValueSlot<NodeType::Vec3> target;
  ValueSlot<NodeType::Vec3> orientation;  // radians; z unused
  ValueSlot<NodeType::Float> shake;       // angles scale with shake * 0.1
  ValueSlot<NodeType::Float> shakeTime;
  ValueSlot<NodeType::Float> shakeSpeed;
};
