// A single slot of value kind T that owns a default value node and links it
// whenever nothing else is linked, so reading the slot always reads a value.
#pragma once

#include <memory>

#include "graph/Slot.h"
#include "nodes/ValueNode.h"

template <NodeType Kind>
class ValueSlot : public Slot {
 public:
  using ValueType = typename ValueTypeOf<Kind>::Type;
  using DefaultNode = StaticValueNode<Kind>;

  ValueSlot(Node* owner, SlotName name, bool listed = true, const ValueType& initial = ValueType())
      : Slot(Kind, owner, std::move(name), false, listed),
        defaultNode(std::make_unique<DefaultNode>(initial)) {
    Connect(defaultNode.get());
  }

  ~ValueSlot() override {
    // The default node's destruction unlinks it from this slot silently.
    defaultNode.reset();
  }

  bool Connect(Node* node) override {
    if (node == link) return true;
    if (node && !Accepts(node->GetType())) return false;
    if (!node && link == defaultNode.get()) return true;
    if (link) link->RemoveDependant(this);
    link = node ? node : defaultNode.get();
    link->AddDependant(this);
    owner->Notify(NodeMessage::LinkChanged, this, nullptr);
    return true;
  }

  void Disconnect(Node*) override { ReturnToDefault(true); }

  void DisconnectAll(bool notify) override {
    if (link == defaultNode.get()) return;
    ReturnToDefault(notify);
  }

  bool IsDefault() const override { return link && link == defaultNode.get(); }

  DefaultNode* GetDefaultNode() const { return defaultNode.get(); }

  // The linked node as a value node of this kind, or nullptr when the link
  // is of another kind (a stub node on a stub parameter slot).
  ValueNode<Kind>* GetValueNode() const {
    return link && link->GetType() == Kind ? static_cast<ValueNode<Kind>*>(link) : nullptr;
  }

  // The value read through the link; the default's value if the link is not
  // a value node of this kind.
  const ValueType& Read() const {
    if (ValueNode<Kind>* node = GetValueNode()) return *node->GetValue();
    return *defaultNode->GetValue();
  }

 private:
  void ReturnToDefault(bool notify) {
    if (link) link->RemoveDependant(this);
    if (link != defaultNode.get() && defaultNode) {
      link = defaultNode.get();
      link->AddDependant(this);
      if (notify) owner->Notify(NodeMessage::LinkChanged, this, nullptr);
    } else {
      link = nullptr;  // only while the default node itself is being destroyed
    }
  }

  std::unique_ptr<DefaultNode> defaultNode;
};
