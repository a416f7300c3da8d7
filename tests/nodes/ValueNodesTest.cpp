/*
 * Checks the nodes that hold or produce plain values, together with the matrix helpers. Value
 * nodes are made and cloned through the class registry, then read back by casting to their
 * concrete type. Time nodes take their value from the shared frame event, and FloatsToVec3Node
 * combines three float inputs, one of them linked to a time node, so a fired frame passes through
 * both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "graph/NodeClass.h"
#include "nodes/FloatsToVec3Node.h"
#include "nodes/SceneTime.h"
#include "nodes/TimeNode.h"
#include "support/TestNodes.h"

namespace {
// Find must know className, since its result is used unchecked; the unique_ptr takes ownership of
// the node.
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
  // i % 5 == 0 picks the diagonal elements 0, 5, 10 and 15.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m->m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

TEST(ValueNodes, CloneCopiesTheValue) {
  Vec3Node original(vec3{1, 2, 3});
  std::unique_ptr<Node> clone(NodeClassRegistry::Instance().Find("Vec3")->Clone(&original));
  const vec3* value = static_cast<Vec3Node*>(clone.get())->GetValue();
  EXPECT_EQ(value->x, 1);
  EXPECT_EQ(value->z, 3);
}

TEST(Matrices, TranslationEulerQuaternionPerspective) {
  vec4 moved = Transform(Translation(vec3{1, 2, 3}), vec4{0, 0, 0, 1});
  EXPECT_EQ(moved.x, 1);
  EXPECT_EQ(moved.y, 2);
  EXPECT_EQ(moved.z, 3);
  EXPECT_EQ(moved.w, 1);

  quat q = FromEuler(0, 0, 0);
  EXPECT_EQ(q.w, 1);
  EXPECT_EQ(q.x, 0);
  Matrix4 fromQ = FromQuaternion(q);
  Matrix4 identity = Identity();
  // A comparison of bytes is stricter than ==: a -0.0 in place of 0.0 would fail it.
  EXPECT_EQ(std::memcmp(&fromQ, &identity, sizeof(Matrix4)), 0);

  // The arguments are angle, far, near and aspect. 1 / tan(45 degrees) = 1 gives m[5], and the
  // aspect of 2 halves it for m[0]. The depth terms are -(100 + 1) / (100 - 1) and -2 * 100 * 1 /
  // (100 - 1).
  Matrix4 p = Perspective(float(M_PI) / 2, 100, 1, 2);
  EXPECT_NEAR(p.m[0], 0.5f, 1e-6);
  EXPECT_NEAR(p.m[5], 1.0f, 1e-6);
  EXPECT_NEAR(p.m[10], -101.0f / 99, 1e-6);
  EXPECT_NEAR(p.m[11], -200.0f / 99, 1e-6);
  EXPECT_EQ(p.m[14], -1);
  EXPECT_EQ(p.m[15], 0);

  // A quarter turn about Z takes +X to +Y; B applies first in A * B.
  Matrix4 r = Rotation(float(M_PI) / 2, vec3{0, 0, 1});
  // The origin moves to (1, 0, 0) and then turns to (0, 1, 0); the other order would leave it at
  // (1, 0, 0).
  vec4 turned = Transform(r * Translation(vec3{1, 0, 0}), vec4{0, 0, 0, 1});
  EXPECT_NEAR(turned.x, 0, 1e-6);
  EXPECT_NEAR(turned.y, 1, 1e-6);

  float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE((vec2{nan, 0} == vec2{nan, 0}));
}

TEST(ValueNodes, SetValueMakesUpToDateDependantsStale) {
  FloatNode source;
  RecordingNode reader;
  reader.input.Connect(&source);
  // Brings the reader up to date, so that the stale state seen later can only come from SetValue.
  reader.Evaluate();
  source.SetValue(2.0f);
  EXPECT_FALSE(reader.IsUpToDate());
  EXPECT_EQ(reader.input.Read(), 2.0f);
}

TEST(TimeNodes, FollowTheFrameEventUntilDestroyed) {
  TimeNode kept;
  EXPECT_EQ(*kept.GetValue(), 0.0f);
  auto dropped = std::make_unique<TimeNode>();
  GetFrameEvent().Fire(3.5f);
  EXPECT_EQ(*kept.GetValue(), 3.5f);
  EXPECT_EQ(*dropped->GetValue(), 3.5f);
  // The destructor has to leave the frame event, or the next Fire would call into freed memory.
  dropped.reset();
  GetFrameEvent().Fire(4.0f);
  EXPECT_EQ(*kept.GetValue(), 4.0f);
}

TEST(FloatsToVec3, ComputesLazilyOncePerChange) {
  FloatsToVec3Node node;
  EXPECT_EQ(node.GetValue()->x, 0);
  node.y.GetDefaultNode()->SetValue(2.0f);
  const vec3* value = node.GetValue();
  EXPECT_EQ(value->x, 0);
  EXPECT_EQ(value->y, 2);
  EXPECT_EQ(value->z, 0);

  TimeNode demoTime;
  // The link replaces the default node of x, so from here on x follows the frame event.
  node.x.Connect(&demoTime);
  GetFrameEvent().Fire(7.0f);
  EXPECT_EQ(node.GetValue()->x, 7.0f);
  // GetValue did the pending computation itself; no separate Evaluate call is needed.
  EXPECT_TRUE(node.IsUpToDate());
}
