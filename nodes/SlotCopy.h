// Used by node class Clone: a copied value slot takes the source's default
// value and the source's link (when it is linked to something else).
#pragma once

#include "nodes/ValueSlot.h"

template <NodeType Kind>
void CopyValueSlot(const ValueSlot<Kind>& from, ValueSlot<Kind>& to) {
  to.GetDefaultNode()->SetValue(*from.GetDefaultNode()->GetValue());
  if (!from.IsDefault()) to.Connect(from.GetNode());
}
