// "Floats To Vec3": a vec3 assembled lazily from three float inputs.
#pragma once

#include "nodes/ValueSlot.h"

class FloatsToVec3Node : public ValueNode<NodeType::Vec3> {
 public:
  FloatsToVec3Node();
  void CopySettingsFrom(const FloatsToVec3Node& source);

  void Operate() override;
  const vec3* GetValue() override;

  ValueSlot<NodeType::Float> x, y, z;

 private:
  vec3 value{0, 0, 0};
};
