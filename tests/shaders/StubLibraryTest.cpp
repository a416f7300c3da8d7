// The stub library: one node per name, replaced in place, destroyed in name order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shaders/StubLibrary.h"
#include "support/TestNodes.h"

namespace {

// Records the order in which watched nodes are destroyed.
struct DestroyWatch {
  std::string label;
  // Shared by the watches and not owned; it has to outlive the library, whose destruction fills
  // it.
  std::vector<std::string>* order;
  Node* node;
  void Handle(NodeMessage message, Slot*, void*) {
    if (message != NodeMessage::Destroyed) return;
    order->push_back(label);
    node->GetWatchers().Unsubscribe(Node::Watchers::Handler::FromMember<DestroyWatch, &DestroyWatch::Handle>(this));
  }
};

TEST(StubLibrary, AddGetAndReplace) {
  StubLibrary library;
  library.AddStub("blur", ":name \"Blur\"\n");
  StubNode* blur = library.GetStub("blur");
  ASSERT_NE(blur, nullptr);
  Listener pass;
  ASSERT_TRUE(pass.input.Connect(blur));
  library.AddStub("blur", ":name \"Blur2\"\n:param float radius\n");
  // The same address means the node was given new text and not exchanged, which is why the link
  // from pass survives.
  EXPECT_EQ(library.GetStub("blur"), blur);
  EXPECT_EQ(blur->GetMetadata()->name, "Blur2");
  EXPECT_EQ(pass.input.GetNodes(), std::vector<Node*>{blur}) << "links stay";
  // Lookup goes by the key given to AddStub, case included, not by the name inside the text.
  EXPECT_EQ(library.GetStub("Blur"), nullptr);
  EXPECT_EQ(library.GetStub("missing"), nullptr);
}

TEST(StubLibrary, DestroysStubsInNameOrder) {
  std::vector<std::string> order;
  // Handlers keep raw pointers to the watches, so these are allocated singly: growing the vector
  // moves the owners, not the watches.
  std::vector<std::unique_ptr<DestroyWatch>> watches;
  {
    StubLibrary library;
    // Neither sorted nor reversed, so destruction in insertion order or its reverse would fail the
    // check.
    for (const char* name : {"m", "b", "z", "a", "q"}) {
      library.AddStub(name, std::string(":name \"") + name + "\"\n");
      StubNode* node = library.GetStub(name);
      watches.push_back(std::make_unique<DestroyWatch>(DestroyWatch{name, &order, node}));
      node->GetWatchers().Subscribe(
          Node::Watchers::Handler::FromMember<DestroyWatch, &DestroyWatch::Handle>(watches.back().get()));
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "m", "q", "z"}));
}

}  // namespace
