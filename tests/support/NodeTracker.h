// Keeps every node created by class name while it lives and destroys them all
// when it goes, so code that loads documents (tests, fuzzers) leaves nothing
// behind even for nodes no graph links. It stands a recording descriptor in
// for each registered class and puts the originals back afterwards.
#pragma once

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
      recorders.push_back(std::make_unique<Recorder>(original, nodes));  // registers itself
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
    while (!nodes.empty()) {
      delete nodes.back();
      nodes.pop_back();
    }
  }

  const std::vector<Node*>& Nodes() const { return nodes; }

 private:
  class Recorder : public NodeClass {
   public:
    Recorder(const NodeClass* original, std::vector<Node*>& nodes)
        : NodeClass(original->GetName().c_str()), original(original), nodes(nodes) {}
    Node* Create() const override { return Record(original->Create()); }
    Node* Clone(const Node* source) const override { return Record(original->Clone(source)); }

    const NodeClass* const original;

   private:
    Node* Record(Node* node) const {
      nodes.push_back(node);
      return node;
    }
    std::vector<Node*>& nodes;
  };

  std::vector<Node*> nodes;
  std::vector<std::unique_ptr<Recorder>> recorders;
};
