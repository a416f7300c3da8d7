// A named input of a node that links one node (single) or an ordered list of
// nodes (multi) of the kind it accepts. Linking records the slot among the
// linked node's dependants and tells the slot's owner.
#pragma once

#include <string>
#include <vector>

#include "graph/Node.h"
#include "graph/SlotName.h"

class Slot {
 public:
  // Listed slots take part in completeness, evaluation and lookup by name;
  // the owner is told SlotAdded for them.
  Slot(NodeType acceptedType, Node* owner, SlotName name, bool multi, bool listed);
  virtual ~Slot();
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;

  virtual bool Connect(Node* node);
  virtual void Disconnect(Node* node);
  virtual void DisconnectAll(bool notify);
  virtual bool Accepts(NodeType nodeType) const;
  virtual bool IsDefault() const { return false; }

  Node* GetNode() const { return link; }
  const std::vector<Node*>& GetNodes() const { return links; }
  const std::string& GetName() const;
  const SlotName& GetSlotName() const { return name; }
  NodeType GetAcceptedType() const { return acceptedType; }
  bool IsMulti() const { return multi; }
  Node* GetOwner() const { return owner; }

 protected:
  Node* const owner;
  const bool multi;
  Node* link = nullptr;
  std::vector<Node*> links;
  SlotName name;
  const NodeType acceptedType;
};

// A slot of one fixed node kind whose links are handed out as that class.
template <NodeType Kind, class NodeClassType>
class TypedSlot : public Slot {
 public:
  TypedSlot(Node* owner, SlotName name, bool multi, bool listed = true)
      : Slot(Kind, owner, std::move(name), multi, listed) {}

  NodeClassType* GetNode() const { return static_cast<NodeClassType*>(link); }
  NodeClassType* GetNodeAt(size_t index) const { return static_cast<NodeClassType*>(links[index]); }
};
