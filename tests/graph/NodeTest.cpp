// Nodes: change messages stopping at stale nodes, evaluation inputs first
// and once until stale, cycles, position, name and watchers.
#include <gtest/gtest.h>

#include <memory>

#include "graph/Document.h"
#include "graph/Graph.h"
#include "graph/NodeClass.h"
#include "support/LogCapture.h"
#include "support/TestNodes.h"

// The links run source to first to second, so a change to source has to pass through first before
// second hears of it.
TEST(Propagation, ValueChangedStopsAtStaleNodes) {
  FloatNode source;
  RecordingNode first, second;
  first.input.Connect(&source);
  // second reads first through a value slot of a compatible kind
  second.input.Connect(&first);
  // Evaluating the last node brings first up to date as well. Both must start fresh, or the first
  // SetValue below would already meet a stale node and go no further.
  second.Evaluate();
  ASSERT_TRUE(first.IsUpToDate());
  ASSERT_TRUE(second.IsUpToDate());
  // Drops the messages sent while linking, so the counts below come from SetValue alone.
  first.messages.clear();
  second.messages.clear();

  source.SetValue(1.0f);
  EXPECT_FALSE(first.IsUpToDate());
  EXPECT_FALSE(second.IsUpToDate());
  EXPECT_EQ(second.Count(NodeMessage::ValueChanged), 1);

  source.SetValue(2.0f);  // both already stale: first handles it, forwards nothing
  // One message for each SetValue, 2 in all, while second stays at 1.
  EXPECT_EQ(first.Count(NodeMessage::ValueChanged), 2);
  EXPECT_EQ(second.Count(NodeMessage::ValueChanged), 1);
}

TEST(Evaluation, InputsFirstAndOperateOnceUntilStale) {
  RecordingNode a, b;
  b.input.Connect(&a);
  b.Evaluate();
  b.Evaluate();
  EXPECT_EQ(a.operateCount, 1);
  EXPECT_EQ(b.operateCount, 1);
  // Nothing is linked to a.input, so a reads the slot's default node. Changing that makes a stale,
  // and b through it, and each operates once more.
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
  // Evaluating an incomplete node neither operates nor marks it up to date.
  node.Evaluate();
  EXPECT_EQ(node.operateCount, 0);
  EXPECT_FALSE(node.IsUpToDate());
}

TEST(Evaluation, CyclesNeitherRecurseForeverNorPropagateForever) {
  ChainNode a, b;
  a.input.Connect(&b);
  b.input.Connect(&a);
  // The walk goes from a to b and back to a, where it has to stop. Each node still operates
  // exactly once.
  a.Evaluate();
  EXPECT_EQ(a.operateCount, 1);
  EXPECT_EQ(b.operateCount, 1);
  // Relinking sends messages round the cycle; they must end.
  ChainNode c;
  a.input.Connect(&c);
  b.input.Connect(&a);
  EXPECT_FALSE(a.IsUpToDate());
}

TEST(Node, PositionIsFlooredAndNameAndLayoutNotify) {
  RecordingNode node;
  node.messages.clear();
  node.SetPosition(10.7f, -0.5f);
  // Flooring differs from truncation below zero: -0.5 becomes -1, not 0.
  EXPECT_EQ(node.GetPosition(), (vec2{10, -1}));
  node.SetName("MainScene");
  EXPECT_EQ(node.GetName(), "MainScene");
  EXPECT_EQ(node.messages, (std::vector<NodeMessage>{NodeMessage::LayoutChanged, NodeMessage::NameChanged}));
}

namespace {
// Records the messages a node sends. The node pointer must be set before Destroyed arrives,
// because Handle dereferences it then.
struct Watcher {
  std::vector<NodeMessage> seen;
  Node* node = nullptr;
  bool unsubscribe = true;
  void Handle(NodeMessage message, Slot*, void*) {
    seen.push_back(message);
    // This unsubscribes from inside a notification, with a newly built handler, so the watcher
    // list must allow removal while it notifies and must match handlers by value.
    if (message == NodeMessage::Destroyed && unsubscribe) node->GetWatchers().Unsubscribe(Handler());
  }
  Node::Watchers::Handler Handler() { return Node::Watchers::Handler::FromMember<Watcher, &Watcher::Handle>(this); }
};
}  // namespace

TEST(Node, WatchersSeeNotificationsAndDestruction) {
  // Declared outside the block so that both outlive the node, whose destructor still calls them.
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
  // Only the last message is checked, so the test leaves open how often Destroyed reaches a
  // watcher that stays.
  EXPECT_EQ(stubborn.seen.back(), NodeMessage::Destroyed);
}
