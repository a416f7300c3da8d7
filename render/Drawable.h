// "Drawable": places one mesh with one material, moved and rotated relative
// to its parent, drawn "Instances" times, with child drawables that inherit
// its placement. A drawable that moves or turns works on its own copy of the
// parent's globals block (shared only with a sibling placed by the same bits),
// so siblings never see each other's transforms.
#pragma once

#include "nodes/ValueSlot.h"
#include "nodes/GlobalUniforms.h"
#include "render/Material.h"
#include "render/MeshNode.h"

// The block a moved or turned drawable built last and the move and turn it
// was built for. A loop over siblings passes one to each of them: children
// that move and turn alike (many fed by one rotation source) share the block
// instead of each building the same one. Only valid for one parent block.
struct PlacedBlock {
  bool built = false;
  vec3 turn{0, 0, 0};
  vec3 offset{0, 0, 0};
  GlobalUniforms block;
};

class Drawable : public Node {
 public:
  Drawable();
  void CopySettingsFrom(const Drawable& source);

  void Render(const GlobalUniforms& parent, int32_t primitive);
  // The same, for one of several siblings drawn with the same parent block.
  void Render(const GlobalUniforms& parent, int32_t primitive, PlacedBlock& siblings);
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
