/*
 * Turns the camera's slots into matrices each time Setup runs. Setup writes the target size,
 * builds the projection, then the view, and multiplies the two last, so gTransformation includes
 * any shake. Changes to links or values are passed on to dependants as RenderStateChanged.
 */
#include "nodes/CameraNode.h"

#include <cmath>

#include "graph/NodeClass.h"
#include "nodes/SlotCopy.h"

CameraNode::CameraNode()
    : Node(NodeType::Camera),
      fieldOfView(this, SlotNames::FieldOfView, true, 1.0471976f),
      farZ(this, SlotNames::FarZ, true, 1000.0f),
      nearZ(this, SlotNames::NearZ, true, 1.0f),
      distance(this, SlotNames::Distance, true, 50.0f),
      target(this, SlotNames::Target),
      orientation(this, SlotNames::Orientation),
      shake(this, SlotNames::Shake),
      shakeTime(this, SlotNames::ShakeTime),
      shakeSpeed(this, SlotNames::ShakeSpeed) {}

void CameraNode::CopySettingsFrom(const CameraNode& source) {
  CopyValueSlot(source.fieldOfView, fieldOfView);
  CopyValueSlot(source.farZ, farZ);
  CopyValueSlot(source.nearZ, nearZ);
  CopyValueSlot(source.distance, distance);
  CopyValueSlot(source.target, target);
  CopyValueSlot(source.orientation, orientation);
  CopyValueSlot(source.shake, shake);
  CopyValueSlot(source.shakeTime, shakeTime);
  CopyValueSlot(source.shakeSpeed, shakeSpeed);
}

void CameraNode::OnMessage(NodeMessage message, Slot*, void*) {
  if (message == NodeMessage::LinkChanged || message == NodeMessage::ValueChanged)
    NotifyDependants(NodeMessage::RenderStateChanged, nullptr);
}

// Both sides of size must be nonzero, since each is divided by here.
void CameraNode::Setup(GlobalUniforms& globals, vec2 size) {
  globals.gRenderTargetSize = size;
  globals.gRenderTargetSizeRecip = vec2{1 / size.x, 1 / size.y};

  globals.gProjection = Perspective(fieldOfView.Read(), farZ.Read(), nearZ.Read(), size.x / size.y);

  const vec3& turn = orientation.Read();
  // Read from right to left: the target moves to the origin, the scene turns about Y and then X,
  // and is pushed distance units down -Z, in front of the eye.
  Matrix4 view = Translation(vec3{0, 0, -distance.Read()}) * Rotation(turn.x, vec3{1, 0, 0}) *
                 Rotation(turn.y, vec3{0, 1, 0}) * Translation(-target.Read());

  float amount = shake.Read() * 0.1f;
  // Zero or negative shake leaves the view unshaken.
  if (amount > 0) {
    float t = shakeSpeed.Read() * shakeTime.Read();
    // Three waves of at most 1 each bound an angle by 3 * amount, so a shake of 1 stays within 0.3
    // radians.
    float ax = amount * (std::cos(2.53f * t) + std::sin(t) + std::sin(3.91f * t + 0.3f));
    float ay = amount * (std::sin(0.87f * t) + std::cos(2.23f * t) + std::cos(3.71f * t + 0.8f));
    float az = amount * (std::sin(0.67f * t) + std::cos(2.43f * t) + std::cos(3.81f * t + 0.5f));
    // Multiplied on the left, the shake turns the scene about the eye, not about the target.
    view = Rotation(ax, vec3{1, 0, 0}) * Rotation(ay, vec3{0, 1, 0}) * Rotation(az, vec3{0, 0, 1}) * view;
  }

  globals.gView = view;
  globals.gTransformation = globals.gProjection * globals.gView;
}

namespace {
class NodeClass_CameraNode final : public NodeClassFor<CameraNode> {
 public:
  NodeClass_CameraNode() : NodeClassFor("Camera") {}
} cameraClass;
}  // namespace
