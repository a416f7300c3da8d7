/*
 * Gives a graph its listed multi slot, open to any node type, and registers "Graph".
 */
#include "graph/Graph.h"

#include "graph/NodeClass.h"

Graph::Graph() : Node(NodeType::Graph), nodes(NodeType::Any, this, SlotNames::Nodes, true, true) {}

namespace {

class NodeClass_Graph final : public NodeClassFor<Graph> {
 public:
  NodeClass_Graph() : NodeClassFor("Graph") {}
} graphClass;

}  // namespace
