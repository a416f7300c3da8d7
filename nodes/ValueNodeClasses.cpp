// The literal value classes of documents.
#include "graph/NodeClass.h"
#include "nodes/ValueNode.h"

namespace {

// Serves node types whose whole state is one stored value. Create value-initialises it, so a new
// Float starts at 0 and a new Texture at null.
template <class N>
class ValueNodeClass : public NodeClass {
 public:
  using NodeClass::NodeClass;
  Node* Create() const override { return new N(); }
  Node* Clone(const Node* source) const override {
    // GetValue is not const, so the cast is needed to call it; for these static nodes it only
    // returns the address of the stored value and changes nothing.
    auto* original = const_cast<N*>(static_cast<const N*>(source));
    // Only the value goes into the clone; dependants and watchers stay with the source.
    return new N(*original->GetValue());
  }
};

class NodeClass_FloatNode final : public ValueNodeClass<FloatNode> {
 public:
  NodeClass_FloatNode() : ValueNodeClass("Float") {}
} floatClass;

class NodeClass_Vec3Node final : public ValueNodeClass<Vec3Node> {
 public:
  NodeClass_Vec3Node() : ValueNodeClass("Vec3") {}
} vec3Class;

class NodeClass_Vec4Node final : public ValueNodeClass<Vec4Node> {
 public:
  NodeClass_Vec4Node() : ValueNodeClass("Vec4") {}
} vec4Class;

// Documents give "Matrix4" nodes no value: they start from the identity.
class NodeClass_Matrix4Node final : public NodeClass {
 public:
  NodeClass_Matrix4Node() : NodeClass("Matrix4") {}
  Node* Create() const override { return new Matrix4Node(Identity()); }
  Node* Clone(const Node* source) const override {
    return new Matrix4Node(*const_cast<Matrix4Node*>(static_cast<const Matrix4Node*>(source))->GetValue());
  }
} matrix4Class;

class NodeClass_StringNode final : public ValueNodeClass<StringNode> {
 public:
  NodeClass_StringNode() : ValueNodeClass("String") {}
} stringClass;

// Cloning copies the pointer, so both nodes refer to the same texture and neither owns it.
class NodeClass_TextureNode final : public ValueNodeClass<TextureNode> {
 public:
  NodeClass_TextureNode() : ValueNodeClass("Texture") {}
} textureClass;

}  // namespace
