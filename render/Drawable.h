// "Drawable": places one mesh with one material, moved and rotated relative
// to its parent, drawn "Instances" times, with child drawables that inherit
// its placement. Each drawable works on its own copy of the parent's globals
// block, so siblings never see each other's transforms.
#pragma once

#include "nodes/ValueSlot.h"
#include "nodes/GlobalUniforms.h"
#include "render/Material.h"
#include "render/MeshNode.h"

class Drawable : public Node {
 public:
  Drawable();
  void CopySettingsFrom(const Drawable& source);

  void Render(const GlobalUniforms& parent, int32_t primitive);
  void OnMessage(NodeMessage message, Slot* slot, void* extra) override;

  // Whole instances from data: NaN, infinities and values below 1 give 0,
  // values beyond 32 bits are clamped.
  static uint32_t InstanceCount(float instances);

  TypedSlot<NodeType::Mesh, MeshNode> mesh;
  TypedSlot<NodeType::Material, Material> material;
  TypedSlot<NodeType::Drawable, Drawable> children;
  ValueSlot<NodeType::Vec3> move;
  ValueSlot<NodeType::Vec3> rotate;  // radians about X, then Y, then Z
  ValueSlot<NodeType::Float> instances;

 private:
  // The mesh with this block, then the children.
  void RenderWith(const GlobalUniforms& local, int32_t primitive);

  bool rendering = false;  // a malformed tree may lead back here through "Children"
};
