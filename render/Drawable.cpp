#include "render/Drawable.h"

#include <cmath>
#include <cstring>

#include "drawing/DrawingAPI.h"
#include "drawing/VertexBuffer.h"
#include "graph/NodeClass.h"
#include "nodes/SlotCopy.h"
#include "render/PassTimer.h"

Drawable::Drawable()
    : Node(NodeType::Drawable),
      mesh(this, SlotNames::Mesh, false),
      material(this, SlotNames::Material, false),
      children(this, SlotNames::Children, true),
      move(this, SlotNames::Move),
      rotate(this, SlotNames::Rotate),
      instances(this, SlotNames::Instances, true, 1.0f) {}

void Drawable::CopySettingsFrom(const Drawable& source) {
  mesh.Connect(source.mesh.GetNode());
  material.Connect(source.material.GetNode());
  for (Node* child : source.children.GetNodes()) children.Connect(child);
  CopyValueSlot(source.move, move);
  CopyValueSlot(source.rotate, rotate);
  CopyValueSlot(source.instances, instances);
}

void Drawable::OnMessage(NodeMessage message, Slot*, void*) {
  if (message == NodeMessage::LinkChanged || message == NodeMessage::ValueChanged ||
      message == NodeMessage::RenderStateChanged)
    NotifyDependants(NodeMessage::RenderStateChanged, nullptr);
}

namespace {

// Many drawables often read one rotation source: the rotation last built is
// kept and reused while the angles are the same bits.
struct RotationMemo {
  vec3 turn{0, 0, 0};
  Matrix4 rotation = FromQuaternion(FromEuler(0, 0, 0));
};
RotationMemo lastRotation;

const Matrix4& Rotation(const vec3& turn) {
  if (std::memcmp(&turn, &lastRotation.turn, sizeof turn) != 0) {
    lastRotation.turn = turn;
    lastRotation.rotation = FromQuaternion(FromEuler(turn.x, turn.y, turn.z));
  }
  return lastRotation.rotation;
}

std::function<bool()>& DrawStop() {
  static std::function<bool()> stop;
  return stop;
}

}  // namespace

void Drawable::SetStop(std::function<bool()> stop) { DrawStop() = std::move(stop); }

uint32_t Drawable::InstanceCount(float value) {
  if (!(value >= 1.0f) || std::isinf(value)) return 0;  // NaN too
  if (value >= float(MaxInstances)) return MaxInstances;
  return static_cast<uint32_t>(value);
}

void Drawable::Render(const GlobalUniforms& parent, int32_t primitive) {
  PlacedBlock own;
  Render(parent, primitive, own);
}

void Drawable::Render(const GlobalUniforms& parent, int32_t primitive, PlacedBlock& siblings) {
  if (!complete || rendering) return;
  rendering = true;
  // A drawable that neither moves nor turns draws with its parent's block as
  // it is; only one that does needs a block of its own, which it shares with
  // the sibling before it when both move and turn by the same bits.
  const vec3& turn = rotate.Read();
  const vec3& offset = move.Read();
  const bool turns = turn.x != 0 || turn.y != 0 || turn.z != 0;  // NaN counts as not 0
  const bool moves = offset.x != 0 || offset.y != 0 || offset.z != 0;
  if (!turns && !moves) {
    RenderWith(parent, primitive);
  } else {
    if (!siblings.built || std::memcmp(&turn, &siblings.turn, sizeof turn) != 0 ||
        std::memcmp(&offset, &siblings.offset, sizeof offset) != 0) {
      GlobalUniforms& own = siblings.block;
      own = parent;
      if (turns) own.gView = own.gView * Rotation(turn);
      if (moves) own.gView = own.gView * Translation(offset);
      own.gTransformation = own.gProjection * own.gView;
      siblings.turn = turn;
      siblings.offset = offset;
      siblings.built = true;
    }
    RenderWith(siblings.block, primitive);
  }
  rendering = false;
}

void Drawable::RenderWith(const GlobalUniforms& local, int32_t primitive) {
  Material* linkedMaterial = material.GetNode();
  MeshNode* linkedMesh = mesh.GetNode();
  if (linkedMaterial && linkedMesh) {
    VertexBuffer* buffer = linkedMesh->GetVertexBuffer();
    Pass* pass = linkedMaterial->solidPass.GetNode();
    if (!pass) return;  // children are not drawn either
    pass->Evaluate();
    uint32_t count = InstanceCount(instances.Read());
    if (pass->IsReady() && buffer && count > 0) {
      if (gPassTimer) gPassTimer->Begin(pass->GetName().c_str());
      pass->Apply(local);
      const uint32_t vertices = buffer->GetIndexCount() ? buffer->GetIndexCount() : buffer->GetVertexCount();
      if (double(count) * double(vertices) <= HeavyDrawVertices) {
        buffer->Render(pass->GetAttributes(), count, primitive);
      } else {
        // Each part is finished before the next question: a device that
        // queues draws would otherwise take them all before answering.
        const std::function<bool()>& stop = DrawStop();
        for (uint32_t left = count; left > 0;) {
          if (stop && stop()) break;
          const uint32_t part = left < InstanceChunk ? left : InstanceChunk;
          buffer->Render(pass->GetAttributes(), part, primitive);
          if (gDrawing) gDrawing->Finish();
          left -= part;
        }
      }
      if (gPassTimer) gPassTimer->End();
    }
  }

  if (children.GetNodes().empty()) return;  // a leaf: no block to set up
  PlacedBlock placed;
  for (size_t i = 0; i < children.GetNodes().size(); ++i) children.GetNodeAt(i)->Render(local, TriangleList, placed);
}

namespace {
class NodeClass_Drawable final : public NodeClassFor<Drawable> {
 public:
  NodeClass_Drawable() : NodeClassFor("Drawable") {}
} drawableClass;
}  // namespace
