/*
 * Keeps both ends of a link in step: the slot's own pointer or list, and the linked node's
 * dependants. Connecting and disconnecting update both ends before the owner is notified, so its
 * handlers see the finished state.
 */
#include "graph/Slot.h"

#include <algorithm>

#include "base/Logger.h"

Slot::Slot(NodeType acceptedType, Node* owner, SlotName name, bool multi, bool listed)
    : owner(owner), multi(multi), name(std::move(name)), acceptedType(acceptedType) {
  owner->RegisterSlot(this, listed);
  if (listed) owner->Notify(NodeMessage::SlotAdded, this, nullptr);
}

Slot::~Slot() {
  // Unlink silently: the owner is going away.
  if (multi) {
    for (Node* node : links) node->RemoveDependant(this);
  } else if (link) {
    link->RemoveDependant(this);
  }
}

const std::string& Slot::GetName() const {
  static const std::string unnamed;
  return name ? *name : unnamed;
}

bool Slot::Accepts(NodeType nodeType) const {
  return acceptedType == NodeType::Any || acceptedType == nodeType;
}

bool Slot::Connect(Node* node) {
  if (node && acceptedType != NodeType::Any && node->GetType() != acceptedType) return false;
  if (multi) {
    // A multi slot holds a node at most once; null and duplicates are refused without a message.
    if (!node || std::find(links.begin(), links.end(), node) != links.end()) return false;
    links.push_back(node);
    node->AddDependant(this);
    owner->Notify(NodeMessage::LinkAdded, this, node);
    return true;
  }
  // Relinking the same node succeeds silently; a null node gets past the type test and unlinks a
  // single slot.
  if (node == link) return true;
  if (link) link->RemoveDependant(this);
  link = node;
  if (node) node->AddDependant(this);
  owner->Notify(NodeMessage::LinkChanged, this, nullptr);
  return true;
}

void Slot::Disconnect(Node* node) {
  if (!multi) {
    // A single slot drops whatever it links, without comparing it to the node given.
    DisconnectAll(true);
    return;
  }
  auto it = std::find(links.begin(), links.end(), node);
  if (it == links.end()) {
    Log(Error, L"[Slot::Disconnect():72]: ", "Node was not found.");
    return;
  }
  node->RemoveDependant(this);
  links.erase(it);
  owner->Notify(NodeMessage::LinkRemoved, this, node);
}

void Slot::DisconnectAll(bool notify) {
  if (multi) {
    for (Node* node : links) node->RemoveDependant(this);
    links.clear();
    if (notify) owner->Notify(NodeMessage::LinksCleared, this, nullptr);
    return;
  }
  if (link) link->RemoveDependant(this);
  // Cleared before the message, because the owner's LinkChanged handling reads the link to work
  // out completeness.
  link = nullptr;
  if (notify) owner->Notify(NodeMessage::LinkChanged, this, nullptr);
}
