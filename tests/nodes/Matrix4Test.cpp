// The matrix and vector helpers: translation, Euler angles and quaternions,
// perspective, the order of a product, and NaN comparing unequal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "nodes/Matrix4.h"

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
  EXPECT_EQ(std::memcmp(&fromQ, &identity, sizeof(Matrix4)), 0);

  Matrix4 p = Perspective(float(M_PI) / 2, 100, 1, 2);
  EXPECT_NEAR(p.m[0], 0.5f, 1e-6);
  EXPECT_NEAR(p.m[5], 1.0f, 1e-6);
  EXPECT_NEAR(p.m[10], -101.0f / 99, 1e-6);
  EXPECT_NEAR(p.m[11], -200.0f / 99, 1e-6);
  EXPECT_EQ(p.m[14], -1);
  EXPECT_EQ(p.m[15], 0);

  // A quarter turn about Z takes +X to +Y; B applies first in A * B.
  Matrix4 r = Rotation(float(M_PI) / 2, vec3{0, 0, 1});
  vec4 turned = Transform(r * Translation(vec3{1, 0, 0}), vec4{0, 0, 0, 1});
  EXPECT_NEAR(turned.x, 0, 1e-6);
  EXPECT_NEAR(turned.y, 1, 1e-6);

  float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE((vec2{nan, 0} == vec2{nan, 0}));
}
