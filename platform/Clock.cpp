/*
 * Converts between clock readings and demo seconds by subtraction modulo 2^32.
 */
#include "platform/Clock.h"

uint32_t TimeBase(uint32_t now, float startSeconds) {
  // The signed step keeps a negative startSeconds defined. With now 1000 and 2.5 the base is 2^32
  // - 1500, which ElapsedSeconds reads back as 2.5.
  return now - static_cast<uint32_t>(static_cast<int64_t>(startSeconds * 1000.0f));
}

float ElapsedSeconds(uint32_t now, uint32_t base) {
  return static_cast<float>(now - base) / 1000.0f;
}
