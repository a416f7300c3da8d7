// FloatsToVec3 computes its vector lazily, once per change of an input.
#include <gtest/gtest.h>

#include "nodes/FloatsToVec3Node.h"
#include "nodes/SceneTime.h"
#include "nodes/TimeNode.h"

TEST(FloatsToVec3, ComputesLazilyOncePerChange) {
  FloatsToVec3Node node;
  EXPECT_EQ(node.GetValue()->x, 0);
  node.y.GetDefaultNode()->SetValue(2.0f);
  const vec3* value = node.GetValue();
  EXPECT_EQ(value->x, 0);
  EXPECT_EQ(value->y, 2);
  EXPECT_EQ(value->z, 0);

  TimeNode demoTime;
  node.x.Connect(&demoTime);
  GetFrameEvent().Fire(7.0f);
  EXPECT_EQ(node.GetValue()->x, 7.0f);
  EXPECT_TRUE(node.IsUpToDate());
}
