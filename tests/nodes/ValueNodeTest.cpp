// Value nodes: the defaults of new ones, a clone's copy of the value, and a
// new value making up-to-date dependants stale.
#include <gtest/gtest.h>

#include <memory>

#include "graph/NodeClass.h"
#include "nodes/ValueNode.h"
#include "support/TestNodes.h"

namespace {
// The caller owns the new node. className must be registered, as the result of Find is used at
// once.
std::unique_ptr<Node> Create(const char* className) {
  return std::unique_ptr<Node>(NodeClassRegistry::Instance().Find(className)->Create());
}
}  // namespace

TEST(ValueNodes, NewNodesHoldTheirDefaults) {
  auto vec4Node = Create("Vec4");
  const vec4* zero = static_cast<Vec4Node*>(vec4Node.get())->GetValue();
  EXPECT_TRUE(zero->x == 0 && zero->y == 0 && zero->z == 0 && zero->w == 0);
  auto stringNode = Create("String");
  EXPECT_EQ(*static_cast<StringNode*>(stringNode.get())->GetValue(), "");
  auto textureNode = Create("Texture");
  EXPECT_EQ(*static_cast<TextureNode*>(textureNode.get())->GetValue(), nullptr);
  auto matrixNode = Create("Matrix4");
  const Matrix4* m = static_cast<Matrix4Node*>(matrixNode.get())->GetValue();
  // Indices 0, 5, 10 and 15 are the diagonal, so a new matrix node holds the identity.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m->m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

TEST(ValueNodes, CloneCopiesTheValue) {
  Vec3Node original(vec3{1, 2, 3});
  // Cloning goes through the class entry, which takes the original as a plain Node; the clone is a
  // separate heap node owned here.
  std::unique_ptr<Node> clone(NodeClassRegistry::Instance().Find("Vec3")->Clone(&original));
  const vec3* value = static_cast<Vec3Node*>(clone.get())->GetValue();
  EXPECT_EQ(value->x, 1);
  EXPECT_EQ(value->z, 3);
}

TEST(ValueNodes, SetValueMakesUpToDateDependantsStale) {
  FloatNode source;
  RecordingNode reader;
  reader.input.Connect(&source);
  // Without this the reader might be stale from the start, and the check after SetValue would
  // prove nothing.
  reader.Evaluate();
  source.SetValue(2.0f);
  EXPECT_FALSE(reader.IsUpToDate());
  // Reading through the slot gives the new value without evaluating the reader again.
  EXPECT_EQ(reader.input.Read(), 2.0f);
}
