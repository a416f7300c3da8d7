// "Drawable": places one mesh with one material, moved and rotated relative
// to its parent, drawn "Instances" times, with child drawables that inherit
// its placement. A drawable that moves or turns works on its own copy of the
// parent's globals block (shared only with a sibling placed by the same bits),
// so siblings never see each other's transforms.
#pragma once

#include <functional>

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
  // values above MaxInstances are clamped to it.
  static uint32_t InstanceCount(float instances);
  // The most instances one draw call takes (GL counts them in a signed int).
  static constexpr uint32_t MaxInstances = 0x7FFFFFFFu;
  // Vertices in one draw beyond which no device keeps up in a frame (the
  // fastest transform some 1e10 a second, 1.7e8 in a 60 Hz frame; software
  // renderers far fewer). Such a draw is made in calls of InstanceChunk
  // instances, each finished before the stop (see SetStop) is asked, so a
  // frame that takes seconds still hears Escape and signals. gl_InstanceID
  // counts from 0 in each call: draws up to this size stay exact.
  static constexpr double HeavyDrawVertices = 1e8;
  static constexpr uint32_t InstanceChunk = 1u << 14;
  // The driver's "has the viewer asked to quit?"; true skips the rest of a
  // chunked draw. None (the default): never stops.
  static void SetStop(std::function<bool()> stop);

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
