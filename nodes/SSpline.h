// "Float Spline": a keyframe curve evaluated at the scene-local time. Keys
// have automatic (Catmull-Rom) or flat slopes, or a straight segment to the
// next key. A cursor remembers the last segment, so evaluating at steadily
// increasing times costs constant time per call.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "nodes/ValueSlot.h"

struct SplinePoint {
  float time;        // seconds
  float value;
  float inTangent;   // value per second arriving here
  float outTangent;  // value per second leaving here
  bool linear;       // straight segment to the next point
  bool autotangent;  // slope computed from the neighbours
  bool breakpoint;   // stored only
};

class SSpline : public ValueNode<NodeType::Float> {
 public:
  SSpline();
  void CopySettingsFrom(const SSpline& source);

  int32_t AddPoint(float time, float value);
  // The same as AddPoint then SetAutotangent, SetBreakpoint and SetLinear for
  // each point in order (their tangents are ignored), with one change
  // announcement. Points in time order after the existing ones, as documents
  // list them, get their slopes in one pass at the end.
  void AppendPoints(std::span<const SplinePoint> added);
  void SetAutotangent(int32_t index, bool flag);
  void SetBreakpoint(int32_t index, bool flag);
  void SetLinear(int32_t index, bool flag);
  void RecomputeTangent(int32_t index);
  float ValueAt(float time);

  void Operate() override;
  const float* GetValue() override;

  const std::vector<SplinePoint>& GetPoints() const { return points; }

  // Hidden input, linked to the global scene-time node.
  ValueSlot<NodeType::Float> time;

 private:
  bool IsValidIndex(int32_t index) const { return index >= 0 && index < int32_t(points.size()); }
  void AnnounceChange() { Notify(NodeMessage::ValueChanged, nullptr, nullptr); }
  int32_t InsertPoint(float time, float value);

  std::vector<SplinePoint> points;  // sorted by time
  float emptyValue = 0.0f;
  float currentValue = 0.0f;
  int32_t cursor = 0;
};
