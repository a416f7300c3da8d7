#include "platform/Clock.h"

#include <SDL2/SDL_timer.h>

uint32_t ClockSDL::Milliseconds() { return static_cast<uint32_t>(SDL_GetTicks()); }

uint64_t ClockSDL::Microseconds() {
  static const uint64_t frequency = SDL_GetPerformanceFrequency();
  const uint64_t counter = SDL_GetPerformanceCounter();
  return counter / frequency * 1000000 + counter % frequency * 1000000 / frequency;
}

uint32_t TimeBase(uint32_t now, float startSeconds) {
  return now - static_cast<uint32_t>(static_cast<int64_t>(startSeconds * 1000.0f));
}

float ElapsedSeconds(uint32_t now, uint32_t base) {
  return static_cast<float>(now - base) / 1000.0f;
}
