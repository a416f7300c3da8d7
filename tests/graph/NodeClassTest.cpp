// The registry of node classes: exact lookup, every class's kind, and the
// order of each class's slots.
#include <gtest/gtest.h>

#include <memory>

#include "graph/Document.h"
#include "graph/Graph.h"
#include "graph/NodeClass.h"
#include "support/LogCapture.h"
#include "support/TestNodes.h"

TEST(Registry, LookupIsExactAndEveryClassHasItsKind) {
  auto& registry = NodeClassRegistry::Instance();
  EXPECT_EQ(registry.Find("float"), nullptr);
  EXPECT_EQ(registry.Find("Float "), nullptr);
  // Shows that the two nulls above come from the case and the trailing space, and not from an
  // empty registry.
  ASSERT_NE(registry.Find("Float"), nullptr);

  // The kind is that of the value a node gives, so several classes can share one: "Time" and
  // "Float Spline" are both of kind Float.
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
    // Create and Clone each hand over a node that the caller owns. The clone is destroyed first,
    // then the node it was made from.
    std::unique_ptr<Node> clone(nodeClass->Clone(node.get()));
    EXPECT_EQ(clone->GetType(), kind) << name;
  }
}

TEST(Registry, SlotOrdersOfTheClasses) {
  auto slotNames = [](const char* className) {
    std::unique_ptr<Node> node(NodeClassRegistry::Instance().Find(className)->Create());
    std::vector<std::string> names;
    // Copied into strings because the node is destroyed when the lambda returns.
    for (Slot* slot : node->GetSlots()) names.push_back(slot->GetName());
    return names;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(slotNames("Floats To Vec3"), (Names{"X", "Y", "Z"}));
  EXPECT_EQ(slotNames("Float Spline"), Names{});  // "Time" is not listed
  // Vectors compare element by element, so a renamed, added or removed slot fails here, and so
  // does swapping "Far Z" and "Near Z".
  EXPECT_EQ(slotNames("Camera"), (Names{"Field of view", "Far Z", "Near Z", "Distance", "Target",
                                        "Orientation", "Shake", "ShakeTime", "ShakeSpeed"}));
  EXPECT_EQ(slotNames("Graph"), (Names{"nodes"}));
  EXPECT_EQ(slotNames("Document"), (Names{"graphs"}));
  EXPECT_EQ(slotNames("Float"), Names{});
}
