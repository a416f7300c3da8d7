// Keeps every node created by class name while it lives and destroys them all
// when it goes, so code that loads documents (tests, fuzzers) leaves nothing
// behind even for nodes no graph links. It stands a recording descriptor in
// for each registered class and puts the originals back afterwards. A node
// destroyed elsewhere (a document taken down whole) tells the tracker through
// its watchers and is forgotten, so Nodes() is always the live ones.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "graph/Node.h"
#include "graph/NodeClass.h"

class NodeTracker {
 public:
  NodeTracker() {
    std::vector<const NodeClass*> registered;
    for (const auto& entry : NodeClassRegistry::Instance().All()) registered.push_back(entry.second);
    for (const NodeClass* original : registered)
      recorders.push_back(std::make_unique<Recorder>(original, *this));  // registers itself
  }
  ~NodeTracker() {
    DestroyNodes();
    for (const auto& recorder : recorders) NodeClassRegistry::Instance().Register(recorder->original);
  }
  NodeTracker(const NodeTracker&) = delete;
  NodeTracker& operator=(const NodeTracker&) = delete;

  // Any order is safe: a destroyed node unlinks itself from every slot that
  // links it.
  void DestroyNodes() {
    while (!nodes.empty()) delete nodes.back();  // its watch forgets it
  }

  const std::vector<Node*>& Nodes() const { return nodes; }

 private:
  // One per tracked node: watchers are told nothing about which node speaks.
  struct Watch {
    NodeTracker* tracker;
    Node* node;
    Node::Watchers::Handler Handler() { return Node::Watchers::Handler::FromMember<Watch, &Watch::OnMessage>(this); }
    void OnMessage(NodeMessage message, Slot*, void*) {
      if (message != NodeMessage::Destroyed) return;
      node->GetWatchers().Unsubscribe(Handler());
      tracker->Forget(node);  // deletes this watch: nothing may follow
    }
  };

  class Recorder : public NodeClass {
   public:
    Recorder(const NodeClass* original, NodeTracker& tracker)
        : NodeClass(original->GetName().c_str()), original(original), tracker(tracker) {}
    Node* Create() const override { return tracker.Track(original->Create()); }
    Node* Clone(const Node* source) const override { return tracker.Track(original->Clone(source)); }

    const NodeClass* const original;

   private:
    NodeTracker& tracker;
  };

  Node* Track(Node* node) {
    if (!node) return node;
    nodes.push_back(node);
    watches.push_back(std::make_unique<Watch>(Watch{this, node}));
    node->GetWatchers().Subscribe(watches.back()->Handler());
    return node;
  }
  void Forget(Node* node) {
    size_t index = std::find(nodes.begin(), nodes.end(), node) - nodes.begin();
    if (index == nodes.size()) return;
    nodes.erase(nodes.begin() + index);
    watches.erase(watches.begin() + index);
  }

  std::vector<Node*> nodes;
  std::vector<std::unique_ptr<Watch>> watches;  // watches[i] watches nodes[i]
  std::vector<std::unique_ptr<Recorder>> recorders;
};
