// The desktop's demo clock: SDL_GetTicks, truncated to 32 bits; microseconds
// from SDL's performance counter. The player owns one for its run.
#pragma once

#include <cstdint>

#include "platform/Clock.h"

class ClockSDL final : public Clock {
 public:
  uint32_t Milliseconds() override;
  uint64_t Microseconds() override;
};
