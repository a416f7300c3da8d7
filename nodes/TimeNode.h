// "Time": a float value that follows the demo time, the same for every scene.
// Subscribed to the FrameEvent for its whole life.
#pragma once

#include "nodes/ValueNode.h"

class TimeNode : public FloatNode {
 public:
  TimeNode();
  ~TimeNode() override;
  void CopySettingsFrom(const TimeNode& source) { value = source.value; }

  void OnFrame(float demoTime);  // same steps as SetValue
};
