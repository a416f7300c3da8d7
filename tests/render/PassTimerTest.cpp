// The pass timer's ring of timer queries, on a recording device.
#include <gtest/gtest.h>

#include <string>

#include "render/PassTimer.h"
#include "support/RecordingDrawing.h"

namespace {

// The ring: results that have not come yet are asked for again later, never
// waited for; a frame whose place comes round before they do is dropped.
class SlowTimerDrawing final : public RecordingDrawing {
 public:
  TimerResult ReadTimerQuery(uint32_t query, uint64_t& nanoseconds) override {
    RecordingDrawing::ReadTimerQuery(query, nanoseconds);
    return ready ? TimerResult::Ready : TimerResult::Pending;
  }
  bool TimingDisturbed() override { return disturbed; }
  bool ready = false, disturbed = false;
};

TEST(PassTimer, PendingResultsAreAskedForLaterAndTooLateOnesDropped) {
  SlowTimerDrawing drawing;
  PassTimer timer(drawing);
  ASSERT_TRUE(timer.Available());
  PassTimer::FrameTimes times;
  auto frame = [&](uint64_t number) {
    timer.BeginFrame(number);
    timer.Begin("a very long pass name that does not fit in the space kept for it");
    timer.Begin("nested: ignored");
    timer.End();
    timer.Begin(PassTimer::Blend);
    timer.EndFrame();  // ends the open part too
  };
  for (uint64_t number = 0; number < PassTimer::FramesInFlight; ++number) {
    frame(number);
    EXPECT_FALSE(timer.TakeFinished(times));
  }
  frame(PassTimer::FramesInFlight);  // takes the place of frame 0, still waiting
  EXPECT_EQ(timer.Dropped(), 1u);
  drawing.ready = true;
  ASSERT_TRUE(timer.TakeFinished(times));
  EXPECT_EQ(times.frame, 1u);  // the oldest left
  ASSERT_EQ(times.count, 2u);
  EXPECT_EQ(std::string(times.spans[0].name), std::string("a very long pass name that does ").substr(0, 31));
  EXPECT_STREQ(times.spans[1].name, "blend");
  EXPECT_FLOAT_EQ(times.spans[0].seconds, 1e-6f);
  drawing.disturbed = true;  // the rest are worthless
  EXPECT_FALSE(timer.TakeFinished(times));
  EXPECT_EQ(timer.Dropped(), 1u + PassTimer::FramesInFlight - 1);
}

// A device without timer queries: nothing is timed, and nothing is called.
TEST(PassTimer, ADeviceWithoutTimerQueriesTimesNothing) {
  class NoTimers final : public RecordingDrawing {
   public:
    uint32_t CreateTimerQuery() override { return 0; }
  } drawing;
  PassTimer timer(drawing);
  EXPECT_FALSE(timer.Available());
  timer.BeginFrame(0);
  timer.Begin("pass");
  timer.End();
  timer.EndFrame();
  PassTimer::FrameTimes times;
  EXPECT_FALSE(timer.TakeFinished(times));
  EXPECT_EQ(drawing.Count("BeginTimerQuery") + drawing.Count("EndTimerQuery"), 0u);
}

}  // namespace
