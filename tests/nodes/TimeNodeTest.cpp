// Time nodes follow the frame event until they are destroyed.
#include <gtest/gtest.h>

#include <memory>

#include "nodes/SceneTime.h"
#include "nodes/TimeNode.h"

TEST(TimeNodes, FollowTheFrameEventUntilDestroyed) {
  TimeNode kept;
  EXPECT_EQ(*kept.GetValue(), 0.0f);
  auto dropped = std::make_unique<TimeNode>();
  GetFrameEvent().Fire(3.5f);
  EXPECT_EQ(*kept.GetValue(), 3.5f);
  EXPECT_EQ(*dropped->GetValue(), 3.5f);
  dropped.reset();
  GetFrameEvent().Fire(4.0f);
  EXPECT_EQ(*kept.GetValue(), 4.0f);
}
