// Small node classes for graph tests: a node with one listed single value
// slot that counts its Operate calls and records the messages it receives.
#pragma once

#include <vector>

#include "graph/Slot.h"
#include "nodes/ValueSlot.h"

class RecordingNode : public Node {
 public:
  RecordingNode() : Node(NodeType::Float), input(this, SlotNames::X) {}

  void Operate() override { ++operateCount; }
  void OnMessage(NodeMessage message, Slot* slot, void* extra) override {
    messages.push_back(message);
    Node::OnMessage(message, slot, extra);
  }
  int Count(NodeMessage message) const {
    int n = 0;
    for (NodeMessage m : messages) n += m == message;
    return n;
  }

  // Declared before the slot: the slot's constructor already sends messages.
  std::vector<NodeMessage> messages;
  ValueSlot<NodeType::Float> input;
  int operateCount = 0;
};

// A float-kind node with a plain single slot accepting anything, to build chains.
class ChainNode : public Node {
 public:
  ChainNode() : Node(NodeType::Float), input(NodeType::Any, this, SlotNames::X, false, true) {}
  void Operate() override { ++operateCount; }

  Slot input;
  int operateCount = 0;
};

// Links whatever it is given (any kind, many) and keeps every message it receives.
class Listener : public Node {
 public:
  Listener() : Node(NodeType::Void), input(NodeType::Any, this, ListenName(), true, true) {}
  void OnMessage(NodeMessage message, Slot*, void*) override { messages.push_back(message); }
  int Count(NodeMessage message) const {
    int n = 0;
    for (NodeMessage m : messages) n += m == message;
    return n;
  }
  std::vector<NodeMessage> messages;  // before the slot, whose constructor sends messages
  Slot input;

 private:
  static const SlotName& ListenName() {
    static const SlotName name = MakeSlotName("Listen");
    return name;
  }
};
