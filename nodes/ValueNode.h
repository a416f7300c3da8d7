// Value nodes carry the data that flows through a graph. ValueNode<T> reads
// a value of kind T; StaticValueNode<T> stores one. Setting a value always
// goes through SetValue so that dependants become stale.
#pragma once

#include <string>

#include "graph/Node.h"
#include "nodes/Matrix4.h"
#include "base/Vectors.h"

struct Texture;

template <NodeType Kind>
struct ValueTypeOf;
template <>
struct ValueTypeOf<NodeType::Float> {
  using Type = float;
};
template <>
struct ValueTypeOf<NodeType::Vec2> {
  using Type = vec2;
};
template <>
struct ValueTypeOf<NodeType::Vec3> {
  using Type = vec3;
};
template <>
struct ValueTypeOf<NodeType::Vec4> {
  using Type = vec4;
};
template <>
struct ValueTypeOf<NodeType::Matrix4> {
  using Type = Matrix4;
};
template <>
struct ValueTypeOf<NodeType::String> {
  using Type = std::string;
};
template <>
struct ValueTypeOf<NodeType::Texture> {
  using Type = Texture*;  // not owned: textures belong to the resource manager's callers
};

template <NodeType Kind>
class ValueNode : public Node {
 public:
  using ValueType = typename ValueTypeOf<Kind>::Type;
  static constexpr NodeType kind = Kind;

  ValueNode() : Node(Kind) {}
  // Computed nodes bring themselves up to date first.
  virtual const ValueType* GetValue() = 0;
};

template <NodeType Kind>
class StaticValueNode : public ValueNode<Kind> {
 public:
  using ValueType = typename ValueNode<Kind>::ValueType;

  StaticValueNode() : value() {}
  explicit StaticValueNode(const ValueType& initial) : value(initial) {}

  const ValueType* GetValue() override { return &value; }

  void SetValue(const ValueType& newValue) {
    value = newValue;
    this->NotifyDependants(NodeMessage::ValueChanged, nullptr);
    this->GetWatchers().Fire(NodeMessage::ValueChanged, nullptr, nullptr);
  }

 protected:
  ValueType value;
};

using FloatNode = StaticValueNode<NodeType::Float>;
using Vec2Node = StaticValueNode<NodeType::Vec2>;
using Vec3Node = StaticValueNode<NodeType::Vec3>;
using Vec4Node = StaticValueNode<NodeType::Vec4>;
using Matrix4Node = StaticValueNode<NodeType::Matrix4>;
using StringNode = StaticValueNode<NodeType::String>;
using TextureNode = StaticValueNode<NodeType::Texture>;
