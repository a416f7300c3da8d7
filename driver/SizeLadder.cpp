#include "driver/SizeLadder.h"

#include <algorithm>
#include <cmath>
#include <iterator>

RenderSize LargestLadderSizeWithin(int maxWidth, int maxHeight) {
  for (const RenderSize& size : SizeLadder)
    if (size.width <= maxWidth && size.height <= maxHeight) return size;
  return SizeLadder[std::size(SizeLadder) - 1];
}

RenderSize WindowedSize(RenderSize asked, bool sizeGiven, int usableWidth, int usableHeight) {
  if (usableWidth <= 0 || usableHeight <= 0) return asked;
  if (sizeGiven && asked.width <= usableWidth && asked.height <= usableHeight) return asked;
  return LargestLadderSizeWithin(usableWidth, usableHeight);
}

RenderSize ChooseRenderSize(RenderSize largest, const std::function<float(RenderSize)>& frameSeconds, float fps) {
  const float budget = 1.0f / fps;
  const size_t count = std::size(SizeLadder);
  // Seconds per pixel of the last measurement: frame cost grows about with
  // the pixels filled, so sizes far too slow are skipped unmeasured.
  float secondsPerPixel = 0;
  for (size_t i = 0; i + 1 < count; ++i) {
    const RenderSize size = SizeLadder[i];
    if (size.width > largest.width || size.height > largest.height) continue;
    const float pixels = float(size.width) * float(size.height);
    if (secondsPerPixel > 0 && secondsPerPixel * pixels > budget) continue;
    const float seconds = frameSeconds(size);
    if (seconds <= budget) return size;
    secondsPerPixel = seconds / pixels;
  }
  return SizeLadder[count - 1];
}

RenderSize RenderSizeForSurface(int width, int height, long maxPixels) {
  double w = std::clamp(width, 16, 8192), h = std::clamp(height, 16, 8192);
  if (maxPixels > 0 && w * h > double(maxPixels)) {
    const double scale = std::sqrt(double(maxPixels) / (w * h));
    w *= scale;
    h *= scale;
  }
  return {std::clamp(int(w), 16, 8192), std::clamp(int(h), 16, 8192)};
}
