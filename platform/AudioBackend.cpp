/*
 * Turns seconds into a byte offset on a whole-frame boundary.
 */
#include <cmath>

#include "platform/AudioBackend.h"

uint64_t SecondsToStereo16Bytes(double seconds, int rate) {
  // Written as a negation so that NaN is rejected too.
  if (!(seconds >= 0.0) || rate <= 0) return AudioBackend::InvalidPosition;
  return static_cast<uint64_t>(std::floor(seconds * rate)) * 4;  // 16-bit stereo frames
}
