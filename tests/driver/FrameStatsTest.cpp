#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/FrameStats.h"

TEST(FrameStats, PercentilesByNearestRankAndFramesPastTheStorage) {
  FrameStats stats(2, 20);
  for (int i = 20; i >= 1; --i) stats.Add(0, i / 1000.0f);  // 20 ms first, then 19 .. 1 ms
  stats.Add(0, 0.5f);  // past the 20 kept: counted, not ranked
  const FrameStats::Summary s = stats.Summarize(0);
  EXPECT_EQ(s.frames, 21u);
  EXPECT_NEAR(s.seconds, 0.210 + 0.5, 1e-5);
  EXPECT_FLOAT_EQ(s.first, 0.020f);
  EXPECT_FLOAT_EQ(s.median, 0.010f);  // the 10th of 20
  EXPECT_FLOAT_EQ(s.p95, 0.019f);     // the 19th of 20
  EXPECT_FLOAT_EQ(s.worst, 0.5f);
  EXPECT_EQ(stats.Summarize(1).frames, 0u);
  EXPECT_EQ(stats.Summarize(5).frames, 0u);
}

namespace {

void AddFrame(FrameStats& stats, size_t entry, const std::vector<std::pair<const char*, float>>& spans) {
  PassTimer::FrameTimes times;
  times.frame = stats.BeginFrame(0, entry, 0);
  times.count = spans.size();
  for (size_t i = 0; i < spans.size(); ++i) {
    std::snprintf(times.spans[i].name, PassTimer::NameSize, "%s", spans[i].first);
    times.spans[i].seconds = spans[i].second;
  }
  stats.AddGpu(times);
  stats.Add(entry, 0.1f);
}

}  // namespace

// The passes drawn change from frame to frame (a drawable with no instances
// is not drawn), so a part is known by its name, not its place: each is
// listed once, a pass drawn twice in a frame counts its sum for that frame.
TEST(FrameStats, GpuPartsAreToldApartByNameWhateverTheirPlaceInTheFrame) {
  FrameStats stats(2, 10);
  const char* const D = PassTimer::Downsampling;
  const char* const B = PassTimer::Blur;
  const char* const E = PassTimer::Blend;
  AddFrame(stats, 0, {{"Sky", 0.001f}, {D, 0.002f}, {B, 0.003f}, {E, 0.004f}});
  AddFrame(stats, 0, {{"Sky", 0.001f}, {"Cubes", 0.010f}, {"Cubes", 0.020f}, {D, 0.002f}, {B, 0.003f}, {E, 0.004f}});
  AddFrame(stats, 0, {{"Sky", 0.003f}, {D, 0.002f}, {B, 0.003f}, {E, 0.006f}});
  AddFrame(stats, 1, {{"", 0.001f}, {E, 0.001f}});

  struct Expected {
    const char* name;
    size_t frames;
    float median, p95;
  };
  const std::vector<Expected> expected = {
      {"Sky", 3, 0.001f, 0.003f}, {"Cubes", 1, 0.030f, 0.030f}, {D, 3, 0.002f, 0.002f},
      {B, 3, 0.003f, 0.003f},     {E, 3, 0.004f, 0.006f},       {"all parts", 3, 0.014f, 0.040f},
  };
  const std::vector<FrameStats::GpuSummary> summary = stats.SummarizeGpu(0);
  ASSERT_EQ(summary.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(summary[i].name, expected[i].name);
    EXPECT_EQ(summary[i].frames, expected[i].frames);
    EXPECT_NEAR(summary[i].median, expected[i].median, 1e-6f);
    EXPECT_NEAR(summary[i].p95, expected[i].p95, 1e-6f);
  }

  // Each entry has its own names; a pass without one is still listed.
  const std::vector<FrameStats::GpuSummary> other = stats.SummarizeGpu(1);
  ASSERT_EQ(other.size(), 3u);
  EXPECT_EQ(other[0].name, "(unnamed pass)");
  EXPECT_EQ(other[1].name, E);
  EXPECT_TRUE(stats.SummarizeGpu(7).empty());
}

// Names past the table's room share one part rather than growing it while
// frames are drawn.
TEST(FrameStats, NamesBeyondTheTableShareOnePart) {
  FrameStats stats(1, 4);
  std::vector<std::string> names;
  for (size_t i = 0; i < FrameStats::PartsPerEntry + 3; ++i) names.push_back("pass " + std::to_string(i));
  for (size_t first = 0; first < names.size(); first += PassTimer::MaxSpans) {
    std::vector<std::pair<const char*, float>> spans;
    for (size_t i = first; i < names.size() && i < first + PassTimer::MaxSpans; ++i) spans.push_back({names[i].c_str(), 0.001f});
    AddFrame(stats, 0, spans);
  }
  const std::vector<FrameStats::GpuSummary> summary = stats.SummarizeGpu(0);
  ASSERT_EQ(summary.size(), FrameStats::PartsPerEntry + 2);
  EXPECT_EQ(summary[FrameStats::PartsPerEntry - 1].name, names[FrameStats::PartsPerEntry - 1]);
  EXPECT_EQ(summary[FrameStats::PartsPerEntry].name, "(other parts)");
  EXPECT_NEAR(summary[FrameStats::PartsPerEntry].median, 0.003f, 1e-6f);
}
