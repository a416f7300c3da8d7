/*
 * A node with one pass slot that hands RenderStateChanged on to its dependants, so a drawable
 * using it hears of changes in the pass.
 */
#include "render/Material.h"

#include "graph/NodeClass.h"

Material::Material() : Node(NodeType::Material), solidPass(this, SlotNames::SolidPass, false) {}

void Material::OnMessage(NodeMessage message, Slot*, void*) {
  if (message == NodeMessage::RenderStateChanged) NotifyDependants(NodeMessage::RenderStateChanged, nullptr);
}

namespace {
class NodeClass_Material final : public NodeClassFor<Material> {
 public:
  NodeClass_Material() : NodeClassFor("Material") {}
} materialClass;
}  // namespace
