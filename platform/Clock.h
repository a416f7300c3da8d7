// The demo's millisecond clock. Times are 32-bit unsigned milliseconds that
// wrap after about 49.7 days; differences are taken in unsigned arithmetic so
// a wrap between the time base and now does not matter. The desktop's clock
// is ClockSDL (desktop/ClockSDL.h), the page's BrowserClock (web/).
#pragma once

#include <cstdint>

class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint32_t Milliseconds() = 0;
  // A finer reading of the same clock for measuring frames; any origin.
  virtual uint64_t Microseconds() { return uint64_t{Milliseconds()} * 1000; }
};

// The time base that makes `now` read as startSeconds of demo time: now minus
// startSeconds * 1000 truncated to an integer, modulo 2^32.
uint32_t TimeBase(uint32_t now, float startSeconds);

// Seconds elapsed since base, from the unsigned 32-bit difference.
float ElapsedSeconds(uint32_t now, uint32_t base);
