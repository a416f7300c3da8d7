// A stub parameter slot of value kind T: besides value nodes of kind T it
// accepts stub nodes, whose function result then feeds the parameter in the
// generated shader. Reading it through a stub link yields the default value.
#pragma once

#include "nodes/ValueSlot.h"

template <NodeType Kind>
class ValueStubSlot : public ValueSlot<Kind> {
 public:
  using ValueSlot<Kind>::ValueSlot;

  bool Accepts(NodeType nodeType) const override { return nodeType == Kind || nodeType == NodeType::Stub; }
};
