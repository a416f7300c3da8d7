// "Material": names the pass that draws its surfaces.
#pragma once

#include "render/Pass.h"

class Material : public Node {
 public:
  Material();
  void CopySettingsFrom(const Material& source) { solidPass.Connect(source.solidPass.GetNode()); }

  void OnMessage(NodeMessage message, Slot* slot, void* extra) override;

  TypedSlot<NodeType::Pass, Pass> solidPass;
};
