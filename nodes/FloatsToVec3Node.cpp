/*
 * Packs three slot readings into a stored vec3 when the node is evaluated.
 */
#include "nodes/FloatsToVec3Node.h"

#include "graph/NodeClass.h"
#include "nodes/SlotCopy.h"

FloatsToVec3Node::FloatsToVec3Node()
    : ValueNode(), x(this, SlotNames::X), y(this, SlotNames::Y), z(this, SlotNames::Z) {}

void FloatsToVec3Node::CopySettingsFrom(const FloatsToVec3Node& source) {
  CopyValueSlot(source.x, x);
  CopyValueSlot(source.y, y);
  CopyValueSlot(source.z, z);
}

void FloatsToVec3Node::Operate() { value = vec3{x.Read(), y.Read(), z.Read()}; }

const vec3* FloatsToVec3Node::GetValue() {
  // Must precede the return, as the pointer leads to the member itself. A later Operate changes
  // what an already held pointer shows.
  Evaluate();
  return &value;
}

namespace {
class NodeClass_FloatsToVec3Node final : public NodeClassFor<FloatsToVec3Node> {
 public:
  NodeClass_FloatsToVec3Node() : NodeClassFor("Floats To Vec3") {}
} floatsToVec3Class;
}  // namespace
