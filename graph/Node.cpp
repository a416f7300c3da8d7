#include "graph/Node.h"

#include <algorithm>
#include <cmath>

#include "graph/Slot.h"

Node::Node(NodeType type) : type(type) {}

Node::~Node() {
  // A watcher is told once; one that stays subscribed is dropped so that
  // destruction always ends.
  while (!watchers.IsEmpty()) {
    Watchers::Handler first = watchers.First();
    first(NodeMessage::Destroyed, nullptr, nullptr);
    watchers.Unsubscribe(first);
  }
  while (!dependants.empty()) {
    Slot* slot = dependants.back();
    slot->Disconnect(this);
    if (!dependants.empty() && dependants.back() == slot) RemoveDependant(slot);
  }
}

void Node::OnMessage(NodeMessage message, Slot*, void*) {
  if (message == NodeMessage::LinkChanged) UpdateComplete();
  if ((message == NodeMessage::LinkChanged || message == NodeMessage::ValueChanged) && upToDate) {
    upToDate = false;
    NotifyDependants(NodeMessage::ValueChanged, nullptr);
  }
}

void Node::SetName(const std::string& newName) {
  name = newName;
  Notify(NodeMessage::NameChanged, nullptr, nullptr);
}

void Node::SetPosition(float x, float y) {
  position = vec2{std::floor(x), std::floor(y)};
  Notify(NodeMessage::LayoutChanged, nullptr, nullptr);
}

void Node::SetUserData(void* data) {
  userData = data;
  Notify(NodeMessage::LayoutChanged, nullptr, nullptr);
}

void Node::Notify(NodeMessage message, Slot* slot, void* extra) {
  // The same message arriving again while it is still being handled here
  // can only have come round a cycle of links: it has been seen already.
  uint16_t bit = uint16_t(1u << static_cast<int>(message));
  if (messagesInFlight & bit) return;
  messagesInFlight |= bit;
  OnMessage(message, slot, extra);
  watchers.Fire(message, slot, extra);
  messagesInFlight &= uint16_t(~bit);
}

void Node::NotifyDependants(NodeMessage message, void* extra) {
  // Indexed: a handler that (against the rules) unlinks must not invalidate us.
  for (size_t i = 0; i < dependants.size(); ++i) {
    // One source feeding thousands of nodes waits on memory, not on work: the
    // slots a few steps ahead, and the owners of the next ones, are fetched
    // while this one is told.
    if (i + 4 < dependants.size()) __builtin_prefetch(dependants[i + 4]);
    if (i + 2 < dependants.size()) __builtin_prefetch(dependants[i + 2]->GetOwner());
    Slot* slot = dependants[i];
    slot->GetOwner()->Notify(message, slot, extra);
  }
}

void Node::Evaluate() {
  if (upToDate || !complete || evaluating) return;
  evaluating = true;
  for (size_t i = 0; i < slots.size(); ++i) {
    Slot* slot = slots[i];
    if (slot->IsMulti()) {
      for (Node* node : slot->GetNodes()) node->Evaluate();
    } else if (Node* node = slot->GetNode()) {
      node->Evaluate();
    }
  }
  Operate();
  upToDate = true;
  evaluating = false;
}

void Node::UpdateComplete() {
  complete = std::all_of(slots.begin(), slots.end(),
                         [](const Slot* slot) { return slot->IsMulti() || slot->GetNode(); });
}

void Node::RegisterSlot(Slot* slot, bool listed) {
  if (listed) slots.push_back(slot);
}

void Node::RemoveDependant(Slot* slot) {
  dependants.erase(std::remove(dependants.begin(), dependants.end(), slot), dependants.end());
}

Slot* Node::FindSlot(const std::string& slotName) const {
  for (Slot* slot : slots)
    if (slot->GetName() == slotName) return slot;
  return nullptr;
}
