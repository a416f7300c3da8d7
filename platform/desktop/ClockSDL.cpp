/*
 * Reads SDL's timers for the demo clock.
 */
#include <SDL2/SDL_timer.h>

#include "platform/desktop/ClockSDL.h"

uint32_t ClockSDL::Milliseconds() { return static_cast<uint32_t>(SDL_GetTicks()); }

uint64_t ClockSDL::Microseconds() {
  static const uint64_t frequency = SDL_GetPerformanceFrequency();
  const uint64_t counter = SDL_GetPerformanceCounter();
  // Whole seconds and remainder are scaled apart: at 1 GHz, counter * 1000000 would overflow 64
  // bits after about five hours.
  return counter / frequency * 1000000 + counter % frequency * 1000000 / frequency;
}
