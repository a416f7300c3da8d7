/*
 * Checks how SSpline turns its points into a value: Hermite segments with automatic slopes, linear
 * segments, jumps at equal times, and constant values outside the keys. Most tests add points and
 * ask ValueAt directly, while one reads the node's value as the shared scene time node moves.
 * Others watch which edits are announced to dependants, and the last holds AppendPoints to the
 * result of adding the same points singly.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "nodes/SSpline.h"
#include "nodes/SceneTime.h"
#include "support/TestNodes.h"

namespace {
// Kept outside any object because the handler is made from a plain function; a test must zero it
// before counting.
int valueChanges = 0;
void CountValueChanges(NodeMessage message, Slot*, void*) { valueChanges += message == NodeMessage::ValueChanged; }

// Adds the points in the order given, which matters for equal times: the later one of a pair ends
// up as the value at that time.
SSpline& Points(SSpline& spline, std::initializer_list<std::pair<float, float>> points) {
  for (auto [t, v] : points) spline.AddPoint(t, v);
  return spline;
}
}  // namespace

TEST(Spline, EmptyAndSinglePoint) {
  SSpline empty;
  EXPECT_EQ(empty.ValueAt(-3), 0.0f);
  EXPECT_EQ(empty.ValueAt(10), 0.0f);
  SSpline one;
  Points(one, {{2, 7}});
  for (float t : {-1.0f, 2.0f, 5.0f}) EXPECT_EQ(one.ValueAt(t), 7.0f);
}

TEST(Spline, HermiteValuesAndAutomaticSlopes) {
  struct Case {
    std::vector<std::pair<float, float>> points;
    float time, expected;
  };
  // With both slopes 0 a segment follows 3u^2 - 2u^3: at 2.5 of 10, u is 0.25 and the factor
  // 0.15625, giving 1.5625. In the third case the middle slope is (10 - 0) / (2 - 0) = 5, which
  // adds 5 * (0.125 - 0.25) = -0.625 to the 2.5 halfway, giving 1.875.
  const Case cases[] = {
      {{{0, 0}, {10, 10}}, 5, 5},           // ease in and out
      {{{0, 0}, {10, 10}}, 2.5f, 1.5625f},
      {{{0, 0}, {1, 5}, {2, 10}}, 0.5f, 1.875f},  // middle slope 5, end slope 0
      {{{0, 0}, {1, 10}, {3, 0}}, 1, 10},
      {{{0, 0}, {1, 10}}, -2, 0},            // before the first key
      {{{0, 0}, {1, 10}}, 1, 10},            // at the last key
      {{{0, 0}, {1, 10}}, 9, 10},            // after it
  };
  for (const Case& c : cases) {
    SSpline spline;
    for (auto [t, v] : c.points) spline.AddPoint(t, v);
    EXPECT_NEAR(spline.ValueAt(c.time), c.expected, 1e-5) << "at " << c.time;
  }
  SSpline slopes;
  Points(slopes, {{0, 0}, {1, 5}, {2, 10}});
  EXPECT_EQ(slopes.GetPoints()[1].outTangent, 5);
  EXPECT_EQ(slopes.GetPoints()[0].outTangent, 0);
  EXPECT_EQ(slopes.GetPoints()[2].inTangent, 0);
}

TEST(Spline, LinearSegmentIgnoresTangentsAndIsInherited) {
  SSpline spline;
  int first = spline.AddPoint(0, 2);
  // Must be set before the second point is added, since a new point copies the flag at that
  // moment.
  spline.SetLinear(first, true);
  int second = spline.AddPoint(4, 6);
  EXPECT_TRUE(spline.GetPoints()[second].linear);  // takes over the flag of the point before
  // A quarter of the way from 2 to 6 is 3; the eased curve would give 2.625 here.
  EXPECT_FLOAT_EQ(spline.ValueAt(1), 3);
}

TEST(Spline, EqualTimesJumpAndBackwardTimesMatchFreshEvaluation) {
  SSpline spline;
  Points(spline, {{0, 0}, {2, 1}, {2, 5}, {4, 0}});
  EXPECT_NEAR(spline.ValueAt(1.9999f), 1, 1e-3);
  EXPECT_EQ(spline.ValueAt(2), 5);

  SSpline fresh;
  Points(fresh, {{0, 0}, {2, 1}, {2, 5}, {4, 0}});
  // A late time is asked first, so that anything ValueAt remembers between calls would show up as
  // a difference at the earlier times below.
  spline.ValueAt(3.9f);
  for (float t : {0.5f, 3.0f, -1.0f, 2.5f}) {
    SSpline again;
    Points(again, {{0, 0}, {2, 1}, {2, 5}, {4, 0}});
    EXPECT_EQ(spline.ValueAt(t), again.ValueAt(t)) << t;
  }
}

TEST(Spline, InsertedPointTakesNeighbourSlopeAndKeepsItWhenAutoIsOff) {
  SSpline spline;
  Points(spline, {{0, 0}, {2, 10}});
  int middle = spline.AddPoint(1, 3);
  // The slope comes from the neighbours alone, (10 - 0) / (2 - 0) = 5; the point's own value of 3
  // plays no part. Turning the automatic slope off freezes this number.
  EXPECT_EQ(spline.GetPoints()[middle].outTangent, 5);
  spline.SetAutotangent(middle, false);
  EXPECT_EQ(spline.GetPoints()[middle].outTangent, 5);

  SSpline appended;
  Points(appended, {{0, 0}, {1, 4}});
  // An end point has slope 0 until another point follows it; then it becomes (10 - 0) / (2 - 0) =
  // 5.
  EXPECT_EQ(appended.GetPoints()[1].outTangent, 0);
  appended.AddPoint(2, 10);
  EXPECT_EQ(appended.GetPoints()[1].outTangent, 5);

  SSpline close;
  Points(close, {{0, 0}, {0.00001f, 3}, {0.00002f, 8}});
  EXPECT_EQ(close.GetPoints()[1].outTangent, 8);  // plain difference, not divided
}

TEST(Spline, OutOfRangeFlagEditsDoNothingAndAnnounceNothing) {
  SSpline spline;
  Points(spline, {{0, 0}, {1, 1}, {2, 0}});
  RecordingNode reader;
  reader.input.Connect(&spline);
  // The reader has to be up to date first, or the checks below could not tell an announced edit
  // from a silent one.
  reader.Evaluate();
  spline.SetLinear(5, true);
  EXPECT_TRUE(reader.IsUpToDate());
  spline.SetLinear(1, true);
  EXPECT_FALSE(reader.IsUpToDate());
}

TEST(Spline, FollowsTheSceneTimeNode) {
  SSpline spline;
  Points(spline, {{0, 0}, {10, 10}});
  GetSceneTimeNode().SetValue(5.0f);
  EXPECT_NEAR(*spline.GetValue(), 5, 1e-5);
  GetSceneTimeNode().SetValue(10.0f);
  EXPECT_EQ(*spline.GetValue(), 10);
  // The scene time node is shared by the whole process, so it is put back to 0 for the tests that
  // follow.
  GetSceneTimeNode().SetValue(0.0f);
}

// Appending a document's list at once must leave exactly what adding the
// points one by one with their flags leaves, with a single announcement.
TEST(Spline, AppendingPointsEqualsAddingThemOneByOne) {
  // The 99s would show up in the comparison below if AppendPoints took them over.
  auto point = [](float t, float v, bool autotangent = true, bool linear = false, bool breakpoint = false) {
    return SplinePoint{t, v, 99, 99, linear, autotangent, breakpoint};  // tangents given are ignored
  };
  struct Case {
    const char* what;
    std::vector<SplinePoint> before, added;
  };
  // A fixed slope depends on when it was fixed. In the first case the point at 1 is the last one
  // when its automatic slope goes off, so it stays at 0, though its final neighbours would give (1
  // - 0) / 2 = 0.5. Out of order, the point at 2 keeps (8 - 0) / 4 = 2 from the points at 0 and 4.
  const Case cases[] = {
      {"in time order", {}, {point(0, 0), point(1, 4, false), point(2, 1), point(3, 9, true, true), point(5, 2)}},
      {"equal times", {}, {point(0, 1), point(1, 2), point(1, 7, false), point(1, 3), point(2, 0)}},
      {"after existing points",
       {point(0, 0), point(1, 5)},
       {point(1, 6), point(2, 3, false, false, true), point(4, 8)}},
      {"after an existing fixed slope", {point(0, 0), point(2, 5, false)}, {point(3, 1), point(4, 4)}},
      // Out of order: a fixed slope keeps what its neighbours of the moment gave it.
      {"out of order", {}, {point(0, 0), point(4, 8), point(2, 1, false), point(1, 9), point(3, 3, false, true)}},
      {"before existing points", {point(5, 5), point(6, 0)}, {point(1, 2, false), point(7, 1)}},
      {"nothing", {point(0, 1), point(1, 2)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SSpline one, bulk;
    for (SSpline* spline : {&one, &bulk}) {
      for (const SplinePoint& p : c.before) {
        int32_t i = spline->AddPoint(p.time, p.value);
        spline->SetAutotangent(i, p.autotangent);
      }
    }
    // All flags are set before the next point goes in, because AddPoint reads the linear flag of
    // the point before and changes the automatic slopes around it.
    for (const SplinePoint& p : c.added) {
      int32_t i = one.AddPoint(p.time, p.value);
      one.SetAutotangent(i, p.autotangent);
      one.SetBreakpoint(i, p.breakpoint);
      one.SetLinear(i, p.linear);
    }
    auto watcher = Node::Watchers::Handler::FromFunction<CountValueChanges>();
    // Subscribed only now, so that the points both splines start with are not counted.
    bulk.GetWatchers().Subscribe(watcher);
    valueChanges = 0;
    bulk.AppendPoints(c.added);
    bulk.GetWatchers().Unsubscribe(watcher);
    EXPECT_EQ(valueChanges, c.added.empty() ? 0 : 1);

    ASSERT_EQ(bulk.GetPoints().size(), one.GetPoints().size());
    for (size_t k = 0; k < one.GetPoints().size(); ++k) {
      const SplinePoint& a = one.GetPoints()[k];
      const SplinePoint& b = bulk.GetPoints()[k];
      // Compared exactly, not within a tolerance: both ways must arrive at the same floats.
      EXPECT_EQ(std::tie(a.time, a.value, a.inTangent, a.outTangent, a.linear, a.autotangent, a.breakpoint),
                std::tie(b.time, b.value, b.inTangent, b.outTangent, b.linear, b.autotangent, b.breakpoint))
          << "point " << k;
    }
    // The keys lie between 0 and 7, so the sweep also covers times before the first and after the
    // last; steps of 0.25 are exact in binary and hit every key.
    for (float t = -1; t < 8; t += 0.25f) EXPECT_EQ(bulk.ValueAt(t), one.ValueAt(t)) << t;
  }
}
