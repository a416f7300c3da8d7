// Demo time from a millisecond clock that wraps after 49.7 days.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/Clock.h"
#include "platform/desktop/ClockSDL.h"

TEST(PlatformClock, DemoTimeSurvivesTheWrap) {
  EXPECT_EQ(TimeBase(5000, 0.0f), 5000u);
  EXPECT_EQ(TimeBase(5000, 2.5f), 2500u);
  EXPECT_EQ(TimeBase(1000, 2.5f), 4294965796u);  // wraps below zero
  EXPECT_FLOAT_EQ(ElapsedSeconds(12500, 0), 12.5f);
  EXPECT_FLOAT_EQ(ElapsedSeconds(1000, TimeBase(1000, 2.5f)), 2.5f);
  EXPECT_FLOAT_EQ(ElapsedSeconds(200, 4294967000u), 0.496f);  // clock wrapped since the base
  ClockSDL clock;
  const uint32_t first = clock.Milliseconds();
  SDL_Delay(5);
  EXPECT_GE(clock.Milliseconds() - first, 5u);
}
