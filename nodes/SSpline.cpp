#include "nodes/SSpline.h"

#include <algorithm>

#include "graph/NodeClass.h"
#include "nodes/SceneTime.h"

SSpline::SSpline() : time(this, SlotNames::Time, false) { time.Connect(&GetSceneTimeNode()); }

void SSpline::CopySettingsFrom(const SSpline& source) {
  points = source.points;
  emptyValue = source.emptyValue;
  currentValue = source.currentValue;
  cursor = source.cursor;
  AnnounceChange();
}

int32_t SSpline::InsertPoint(float t, float v) {
  // The count of points with time <= t, found by bisection: documents add
  // long point lists, and a scan from the start would make loading quadratic.
  int32_t i = int32_t(std::partition_point(points.begin(), points.end(),
                                           [t](const SplinePoint& point) { return point.time <= t; }) -
                      points.begin());
  bool linear = i > 0 && points[i - 1].linear;
  points.insert(points.begin() + i, SplinePoint{t, v, 0, 0, linear, true, false});
  RecomputeTangent(i - 1);
  RecomputeTangent(i);
  RecomputeTangent(i + 1);
  return i;
}

int32_t SSpline::AddPoint(float t, float v) {
  int32_t i = InsertPoint(t, v);
  AnnounceChange();
  return i;
}

void SSpline::AppendPoints(std::span<const SplinePoint> added) {
  if (added.empty()) return;
  bool inOrder = points.empty() || added.front().time >= points.back().time;
  for (size_t k = 1; inOrder && k < added.size(); ++k) inOrder = added[k].time >= added[k - 1].time;

  if (!inOrder) {
    // Where a point lands, and so the slope a fixed-slope point keeps from
    // its neighbours of the moment, depends on the order: insert one by one.
    for (const SplinePoint& point : added) {
      int32_t i = InsertPoint(point.time, point.value);
      points[i].autotangent = point.autotangent;
      points[i].breakpoint = point.breakpoint;
      points[i].linear = point.linear;
    }
    AnnounceChange();
    return;
  }

  // Each point arrives last, where an automatic slope is 0; a fixed one keeps
  // that. Only automatic slopes change as later points arrive, and they end
  // as their final neighbours make them.
  int32_t first = int32_t(points.size());
  points.reserve(points.size() + added.size());
  for (const SplinePoint& point : added)
    points.push_back({point.time, point.value, 0, 0, point.linear, point.autotangent, point.breakpoint});
  for (int32_t i = std::max(first - 1, 0); i < int32_t(points.size()); ++i) RecomputeTangent(i);
  AnnounceChange();
}

void SSpline::SetAutotangent(int32_t index, bool flag) {
  if (!IsValidIndex(index)) return;
  points[index].autotangent = flag;
  RecomputeTangent(index);
  AnnounceChange();
}

void SSpline::SetBreakpoint(int32_t index, bool flag) {
  if (!IsValidIndex(index)) return;
  points[index].breakpoint = flag;
  RecomputeTangent(index);
  AnnounceChange();
}

void SSpline::SetLinear(int32_t index, bool flag) {
  if (!IsValidIndex(index)) return;
  points[index].linear = flag;
  AnnounceChange();
}

void SSpline::RecomputeTangent(int32_t a) {
  int32_t n = int32_t(points.size());
  if (a < 0 || a >= n || !points[a].autotangent) return;
  float s = 0;
  if (a > 0 && a < n - 1) {
    s = points[a + 1].value - points[a - 1].value;
    float d = points[a + 1].time - points[a - 1].time;
    if (d > 0.0001f) s = s / d;
  }
  points[a].inTangent = s;
  points[a].outTangent = s;
}

float SSpline::ValueAt(float x) {
  int32_t n = int32_t(points.size());
  if (n == 0) return emptyValue;
  if (cursor >= n) cursor = 0;
  if (cursor < -1) cursor = -1;
  while (cursor < n - 1 && x >= points[cursor + 1].time) ++cursor;
  while (cursor >= 0 && points[cursor].time > x) --cursor;
  if (cursor == -1) return points[0].value;
  if (cursor == n - 1) return points[n - 1].value;

  const SplinePoint& p = points[cursor];
  const SplinePoint& q = points[cursor + 1];
  float dt = q.time - p.time;
  float dv = q.value - p.value;
  if (p.linear) {
    if (dt <= 0.0001f) return p.value;
    return ((q.time - x) * p.value + (x - p.time) * q.value) / dt;
  }
  float u = (x - p.time) / dt;
  float m0 = p.outTangent * dt;
  float m1 = q.inTangent * dt;
  return p.value + m0 * u + (3 * dv - 2 * m0 - m1) * u * u + (m0 + m1 - 2 * dv) * u * u * u;
}

void SSpline::Operate() { currentValue = ValueAt(time.Read()); }

const float* SSpline::GetValue() {
  Evaluate();
  return &currentValue;
}

namespace {
class NodeClass_SSpline final : public NodeClassFor<SSpline> {
 public:
  NodeClass_SSpline() : NodeClassFor("Float Spline") {}
} splineClass;
}  // namespace
