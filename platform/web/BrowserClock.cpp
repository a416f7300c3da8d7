/*
 * Turns emscripten_get_now's fractional milliseconds into whole milliseconds, wrapping at 32 bits,
 * and into microseconds.
 */
#include "platform/web/BrowserClock.h"

#include <emscripten/emscripten.h>

uint32_t BrowserClock::Milliseconds() { return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now())); }

uint64_t BrowserClock::Microseconds() { return static_cast<uint64_t>(emscripten_get_now() * 1000.0); }
