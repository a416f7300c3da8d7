// Graphs in a document: what a document accepts, and its members kept alive
// while it is destroyed.
#include <gtest/gtest.h>

#include <memory>

#include "graph/Document.h"
#include "graph/Graph.h"
#include "graph/NodeClass.h"
#include "support/LogCapture.h"
#include "support/TestNodes.h"

TEST(Graph, DocumentAcceptsOnlyGraphsAndDestructionKeepsMembersAlive) {
  Document document;
  FloatNode notAGraph;
  EXPECT_FALSE(document.graphs.Connect(&notAGraph));
  EXPECT_TRUE(document.graphs.GetNodes().empty());

  FloatNode a, shared, c;
  Graph other;
  {
    Graph graph;
    graph.nodes.Connect(&a);
    graph.nodes.Connect(&shared);
    graph.nodes.Connect(&other);  // any kind, graphs included
    other.nodes.Connect(&shared);
    EXPECT_EQ(shared.GetDependants().size(), 2u);
  }
  EXPECT_EQ(shared.GetDependants().size(), 1u);
  EXPECT_TRUE(a.GetDependants().empty());

  // Destroying a member removes it from every graph, keeping the others' order.
  Graph graph;
  auto member = std::make_unique<FloatNode>();
  graph.nodes.Connect(&a);
  graph.nodes.Connect(member.get());
  graph.nodes.Connect(&c);
  member.reset();
  EXPECT_EQ(graph.nodes.GetNodes(), (std::vector<Node*>{&a, &c}));
}
