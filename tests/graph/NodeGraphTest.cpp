/*
 * Checks how nodes are linked through slots, how changes spread along those links and when nodes
 * compute. Changes travel from a source to its dependants and make them stale, while Evaluate
 * works the other way, inputs first, and computes only what is stale. Tests that count messages
 * clear the recorded list after their setup, so that only the step under test is counted. Nodes
 * are mostly locals, so the order of declaration and the inner blocks decide which node dies while
 * others still refer to it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "graph/Document.h"
#include "graph/Graph.h"
#include "graph/NodeClass.h"
#include "support/LogCapture.h"
#include "support/TestNodes.h"

TEST(Slot, ConnectingTheLinkedNodeAgainSendsNothing) {
  RecordingNode owner;
  FloatNode value;
  ASSERT_TRUE(owner.input.Connect(&value));
  owner.messages.clear();
  // True means that the node is linked now, not that anything changed.
  EXPECT_TRUE(owner.input.Connect(&value));
  EXPECT_TRUE(owner.messages.empty());
}

TEST(Slot, ConnectingNoneUnlinksTypedSlotAndRelinksValueDefault) {
  Document document;
  Graph graph;
  // This slot has no default node to fall back on, so connecting null leaves it empty. It is
  // declared last and so is destroyed before the graph and the document.
  TypedSlot<NodeType::Graph, Graph> single(&document, SlotNames::Graphs, false, false);
  ASSERT_TRUE(single.Connect(&graph));
  EXPECT_EQ(single.GetNode(), &graph);
  EXPECT_TRUE(single.Connect(nullptr));
  EXPECT_EQ(single.GetNode(), nullptr);
  EXPECT_TRUE(graph.GetDependants().empty());

  RecordingNode owner;
  FloatNode value;
  owner.input.Connect(&value);
  owner.messages.clear();
  EXPECT_TRUE(owner.input.Connect(nullptr));
  EXPECT_TRUE(owner.input.IsDefault());
  // Going back to the default is reported as a single change, not as an unlink followed by a link.
  EXPECT_EQ(owner.Count(NodeMessage::LinkChanged), 1);
}

TEST(Slot, WrongKindIsRefusedSilently) {
  RecordingNode owner;
  Vec3Node vector;
  LogCapture capture;
  // A refused Connect leaves the slot as it was, here still on its default.
  EXPECT_FALSE(owner.input.Connect(&vector));
  EXPECT_TRUE(owner.input.IsDefault());
  EXPECT_TRUE(capture.records.empty());
}

TEST(Slot, ValueSlotFallsBackToDefaultWhenLinkedNodeIsDestroyed) {
  RecordingNode owner;
  owner.input.GetDefaultNode()->SetValue(4.0f);
  auto value = std::make_unique<FloatNode>(9.0f);
  owner.input.Connect(value.get());
  EXPECT_EQ(owner.input.Read(), 9.0f);
  owner.messages.clear();
  // The node dies while still linked, so the slot has to let go of it by itself. Read then gives
  // the default's 4 instead of 9.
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
  // Unlike a single slot, which accepts the node it already holds, a multi slot returns false for
  // a duplicate. Null is refused too, as there is no one link for it to clear.
  EXPECT_FALSE(graph.nodes.Connect(&b));
  EXPECT_FALSE(graph.nodes.Connect(nullptr));
  graph.nodes.Disconnect(&b);
  EXPECT_EQ(graph.nodes.GetNodes(), (std::vector<Node*>{&a, &c}));
  EXPECT_TRUE(b.GetDependants().empty());

  LogCapture capture;
  graph.nodes.Disconnect(&b);
  ASSERT_EQ(capture.records.size(), 1u);
  EXPECT_EQ(capture.records[0].level, Error);
  // The whole text is compared, bracketed prefix included, so a change to that prefix fails this
  // test as well.
  EXPECT_EQ(capture.records[0].text, L"[Slot::Disconnect():72]: Node was not found.");
}

TEST(Graph, DocumentAcceptsOnlyGraphsAndDestructionKeepsMembersAlive) {
  Document document;
  FloatNode notAGraph;
  EXPECT_FALSE(document.graphs.Connect(&notAGraph));
  EXPECT_TRUE(document.graphs.GetNodes().empty());

  // Declared outside the block so that they outlive the graph, which must unlink its members but
  // not delete them.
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
  // Of the two dependants only "other" is left, as the destroyed graph has removed itself.
  EXPECT_EQ(shared.GetDependants().size(), 1u);
  EXPECT_TRUE(a.GetDependants().empty());

  // Destroying a member removes it from every graph, keeping the others' order.
  Graph graph;
  // Held by pointer so that it can be destroyed while the graph still lists it.
  auto member = std::make_unique<FloatNode>();
  graph.nodes.Connect(&a);
  graph.nodes.Connect(member.get());
  graph.nodes.Connect(&c);
  member.reset();
  EXPECT_EQ(graph.nodes.GetNodes(), (std::vector<Node*>{&a, &c}));
}

TEST(Propagation, ValueChangedStopsAtStaleNodes) {
  FloatNode source;
  RecordingNode first, second;
  first.input.Connect(&source);
  // second reads first through a value slot of a compatible kind
  second.input.Connect(&first);
  // Evaluating second brings first up to date as well. Both must be fresh here, since a stale node
  // would not forward the next change.
  second.Evaluate();
  ASSERT_TRUE(first.IsUpToDate());
  ASSERT_TRUE(second.IsUpToDate());
  first.messages.clear();
  second.messages.clear();

  source.SetValue(1.0f);
  EXPECT_FALSE(first.IsUpToDate());
  EXPECT_FALSE(second.IsUpToDate());
  EXPECT_EQ(second.Count(NodeMessage::ValueChanged), 1);

  source.SetValue(2.0f);  // both already stale: first handles it, forwards nothing
  EXPECT_EQ(first.Count(NodeMessage::ValueChanged), 2);
  // The counts go from 1 and 1 to 2 and 1. Stopping at first loses nothing, because second has
  // been stale since the first change.
  EXPECT_EQ(second.Count(NodeMessage::ValueChanged), 1);
}

TEST(Evaluation, InputsFirstAndOperateOnceUntilStale) {
  RecordingNode a, b;
  b.input.Connect(&a);
  b.Evaluate();
  // Nothing is stale any more, so this call computes nothing and both counts stay at 1.
  b.Evaluate();
  EXPECT_EQ(a.operateCount, 1);
  EXPECT_EQ(b.operateCount, 1);
  // A change to a default node's value spreads just like one from a linked node: a and then b go
  // stale, and each computes once more.
  a.input.GetDefaultNode()->SetValue(3.0f);
  b.Evaluate();
  EXPECT_EQ(a.operateCount, 2);
  EXPECT_EQ(b.operateCount, 2);
}

TEST(Evaluation, UnlinkedSingleSlotMakesNodeIncomplete) {
  ChainNode node;
  FloatNode value;
  node.input.Connect(&value);
  node.input.Connect(nullptr);  // sends LinkChanged: completeness recomputed
  EXPECT_FALSE(node.IsComplete());
  // An incomplete node is not computed and stays stale, so Evaluate does not guarantee an
  // up-to-date node.
  node.Evaluate();
  EXPECT_EQ(node.operateCount, 0);
  EXPECT_FALSE(node.IsUpToDate());
}

TEST(Evaluation, CyclesNeitherRecurseForeverNorPropagateForever) {
  ChainNode a, b;
  a.input.Connect(&b);
  b.input.Connect(&a);
  // Evaluating a asks for b, which asks for a again. The walk has to end there, with each node
  // computed once.
  a.Evaluate();
  EXPECT_EQ(a.operateCount, 1);
  EXPECT_EQ(b.operateCount, 1);
  // Relinking sends messages round the cycle; they must end.
  ChainNode c;
  a.input.Connect(&c);
  b.input.Connect(&a);
  // Relinking has made a stale. Getting this far matters too, since messages circling without end
  // would never let the test reach this line.
  EXPECT_FALSE(a.IsUpToDate());
}

TEST(Node, PositionIsFlooredAndNameAndLayoutNotify) {
  RecordingNode node;
  node.messages.clear();
  node.SetPosition(10.7f, -0.5f);
  // Floored, not truncated: 10.7 becomes 10, and -0.5 becomes -1 where truncation would give 0.
  EXPECT_EQ(node.GetPosition(), (vec2{10, -1}));
  node.SetName("MainScene");
  EXPECT_EQ(node.GetName(), "MainScene");
  EXPECT_EQ(node.messages, (std::vector<NodeMessage>{NodeMessage::LayoutChanged, NodeMessage::NameChanged}));
}

namespace {
// Records what a node sends to its watchers and, if asked to, unsubscribes from inside the
// Destroyed callback, so the list of watchers changes while it is being notified.
struct Watcher {
  std::vector<NodeMessage> seen;
  Node* node = nullptr;
  bool unsubscribe = true;
  void Handle(NodeMessage message, Slot*, void*) {
    seen.push_back(message);
    if (message == NodeMessage::Destroyed && unsubscribe) node->GetWatchers().Unsubscribe(Handler());
  }
  // Builds a new handler on each call, so Unsubscribe has to find the subscription by object and
  // method, not by a particular copy.
  Node::Watchers::Handler Handler() { return Node::Watchers::Handler::FromMember<Watcher, &Watcher::Handle>(this); }
};
}  // namespace

TEST(Node, WatchersSeeNotificationsAndDestruction) {
  // Declared before the block because both are still called while the node is being destroyed.
  Watcher polite, stubborn;
  stubborn.unsubscribe = false;
  {
    FloatNode node;
    polite.node = stubborn.node = &node;
    node.GetWatchers().Subscribe(polite.Handler());
    node.GetWatchers().Subscribe(stubborn.Handler());
    node.SetName("x");
    node.SetValue(1.0f);
  }  // a watcher that stays subscribed must not hang destruction
  EXPECT_EQ(polite.seen, (std::vector<NodeMessage>{NodeMessage::NameChanged, NodeMessage::ValueChanged,
                                                   NodeMessage::Destroyed}));
  // Only the last message is checked, so the test leaves open how often a watcher that stays
  // subscribed hears Destroyed.
  EXPECT_EQ(stubborn.seen.back(), NodeMessage::Destroyed);
}

TEST(Registry, LookupIsExactAndEveryClassHasItsKind) {
  auto& registry = NodeClassRegistry::Instance();
  EXPECT_EQ(registry.Find("float"), nullptr);
  EXPECT_EQ(registry.Find("Float "), nullptr);
  ASSERT_NE(registry.Find("Float"), nullptr);

  // Each class is created and cloned through its registry entry alone, and the clone must be of
  // the same kind as its source.
  const std::pair<const char*, NodeType> table[] = {
      {"Float", NodeType::Float},        {"Vec3", NodeType::Vec3},
      {"Vec4", NodeType::Vec4},          {"Matrix4", NodeType::Matrix4},
      {"String", NodeType::String},      {"Texture", NodeType::Texture},
      {"Time", NodeType::Float},         {"Floats To Vec3", NodeType::Vec3},
      {"Float Spline", NodeType::Float}, {"Camera", NodeType::Camera},
      {"Graph", NodeType::Graph},        {"Document", NodeType::Document},
  };
  for (const auto& [name, kind] : table) {
    const NodeClass* nodeClass = registry.Find(name);
    ASSERT_NE(nodeClass, nullptr) << name;
    std::unique_ptr<Node> node(nodeClass->Create());
    EXPECT_EQ(node->GetType(), kind) << name;
    std::unique_ptr<Node> clone(nodeClass->Clone(node.get()));
    EXPECT_EQ(clone->GetType(), kind) << name;
  }
}

TEST(Registry, SlotOrdersOfTheClasses) {
  auto slotNames = [](const char* className) {
    std::unique_ptr<Node> node(NodeClassRegistry::Instance().Find(className)->Create());
    std::vector<std::string> names;
    for (Slot* slot : node->GetSlots()) names.push_back(slot->GetName());
    return names;
  };
  using Names = std::vector<std::string>;
  // The order matters as well as the names: "Z", "Y", "X" would fail.
  EXPECT_EQ(slotNames("Floats To Vec3"), (Names{"X", "Y", "Z"}));
  // An empty list means that GetSlots leaves the slot out, not that the class has none.
  EXPECT_EQ(slotNames("Float Spline"), Names{});  // "Time" is not listed
  EXPECT_EQ(slotNames("Camera"), (Names{"Field of view", "Far Z", "Near Z", "Distance", "Target",
                                        "Orientation", "Shake", "ShakeTime", "ShakeSpeed"}));
  EXPECT_EQ(slotNames("Graph"), (Names{"nodes"}));
  EXPECT_EQ(slotNames("Document"), (Names{"graphs"}));
  EXPECT_EQ(slotNames("Float"), Names{});
}
