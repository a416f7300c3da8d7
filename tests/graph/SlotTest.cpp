// Slots: linking and unlinking, the kinds a slot accepts, a value slot's
// default when its node goes, and the order of a multi-slot.
#include <gtest/gtest.h>

#include <memory>

#include "graph/Document.h"
#include "graph/Graph.h"
#include "graph/NodeClass.h"
#include "support/LogCapture.h"
#include "support/TestNodes.h"

// Connecting a node that is already linked succeeds, but must not tell the owner of a change.
TEST(Slot, ConnectingTheLinkedNodeAgainSendsNothing) {
  RecordingNode owner;
  FloatNode value;
  ASSERT_TRUE(owner.input.Connect(&value));
  owner.messages.clear();
  EXPECT_TRUE(owner.input.Connect(&value));
  EXPECT_TRUE(owner.messages.empty());
}

TEST(Slot, ConnectingNoneUnlinksTypedSlotAndRelinksValueDefault) {
  Document document;
  Graph graph;
  TypedSlot<NodeType::Graph, Graph> single(&document, SlotNames::Graphs, false, false);
  ASSERT_TRUE(single.Connect(&graph));
  EXPECT_EQ(single.GetNode(), &graph);
  EXPECT_TRUE(single.Connect(nullptr));
  EXPECT_EQ(single.GetNode(), nullptr);
  // Unlinking works on both ends: the slot forgets the graph and the graph forgets the slot.
  EXPECT_TRUE(graph.GetDependants().empty());

  RecordingNode owner;
  FloatNode value;
  owner.input.Connect(&value);
  owner.messages.clear();
  EXPECT_TRUE(owner.input.Connect(nullptr));
  EXPECT_TRUE(owner.input.IsDefault());
  // Going from the linked node back to the default counts as one change, not as an unlink followed
  // by a link.
  EXPECT_EQ(owner.Count(NodeMessage::LinkChanged), 1);
}

TEST(Slot, WrongKindIsRefusedSilently) {
  RecordingNode owner;
  Vec3Node vector;
  LogCapture capture;
  // The refusal shows only in the return value. The slot stays on its default and nothing is
  // logged.
  EXPECT_FALSE(owner.input.Connect(&vector));
  EXPECT_TRUE(owner.input.IsDefault());
  EXPECT_TRUE(capture.records.empty());
}

TEST(Slot, ValueSlotFallsBackToDefaultWhenLinkedNodeIsDestroyed) {
  RecordingNode owner;
  // The default (4) differs from the linked node's value (9), so each Read below shows which of
  // the two the slot is using.
  owner.input.GetDefaultNode()->SetValue(4.0f);
  auto value = std::make_unique<FloatNode>(9.0f);
  owner.input.Connect(value.get());
  EXPECT_EQ(owner.input.Read(), 9.0f);
  owner.messages.clear();
  // Destroying the node must clear the link by itself, or the next Read would go through a
  // dangling pointer.
  value.reset();
  EXPECT_TRUE(owner.input.IsDefault());
  EXPECT_EQ(owner.input.Read(), 4.0f);
  EXPECT_EQ(owner.Count(NodeMessage::LinkChanged), 1);
}

TEST(Slot, MultiSlotKeepsOrderAndRefusesDuplicates) {
  Graph graph;
  FloatNode a, b, c;
  EXPECT_TRUE(graph.nodes.Connect(&a));
  EXPECT_TRUE(graph.nodes.Connect(&b));
  EXPECT_TRUE(graph.nodes.Connect(&c));
  EXPECT_FALSE(graph.nodes.Connect(&b));
  // A multi-slot refuses null, whereas a single slot takes it as a request to unlink.
  EXPECT_FALSE(graph.nodes.Connect(nullptr));
  graph.nodes.Disconnect(&b);
  // Removing the middle node closes the gap and keeps the order of the rest: a, b, c becomes a, c.
  EXPECT_EQ(graph.nodes.GetNodes(), (std::vector<Node*>{&a, &c}));
  EXPECT_TRUE(b.GetDependants().empty());

  LogCapture capture;
  // b is no longer linked, so this second call changes nothing and logs one error. The expected
  // text includes the bracketed function name and number, so it depends on where that log call
  // stands.
  graph.nodes.Disconnect(&b);
  ASSERT_EQ(capture.records.size(), 1u);
  EXPECT_EQ(capture.records[0].level, Error);
  EXPECT_EQ(capture.records[0].text, L"[Slot::Disconnect():72]: Node was not found.");
}
