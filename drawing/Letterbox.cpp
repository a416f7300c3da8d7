/*
 * Fits a picture into a window by comparing aspect ratios in 64-bit integers, then filling one
 * dimension and centring the other.
 */
#include "drawing/Letterbox.h"

#include <cstdint>

LetterboxRect ComputeLetterbox(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight) {
  if (sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0) return {};
  LetterboxRect rect;
  // Compare aspect ratios in integers: target wider than source means bars
  // left and right.
  const int64_t targetByWidth = int64_t{targetWidth} * sourceHeight;
  const int64_t sourceByWidth = int64_t{sourceWidth} * targetHeight;
  if (targetByWidth > sourceByWidth) {
    rect.height = targetHeight;
    // Adding half the divisor rounds to nearest: 1000x700 in 1000x500 gives (500000 + 350) / 700 =
    // 714, leaving x at 143.
    rect.width = static_cast<int>((sourceByWidth + sourceHeight / 2) / sourceHeight);
  } else {
    rect.width = targetWidth;
    rect.height = static_cast<int>((int64_t{sourceHeight} * targetWidth + sourceWidth / 2) / sourceWidth);
  }
  rect.x = (targetWidth - rect.width) / 2;
  rect.y = (targetHeight - rect.height) / 2;
  return rect;
}
