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

namespace {

float Pixels(RenderSize size) { return float(size.width) * float(size.height); }

}  // namespace

RenderSizeChoice ChooseRenderSize(RenderSize largest, const std::function<float(RenderSize)>& frameSeconds,
                                  float fps) {
  const float budget = 1.0f / fps;
  const int count = int(std::size(SizeLadder));
  // The ladder's sizes within largest are first..count-1.
  int first = 0;
  while (first < count - 1 && (SizeLadder[first].width > largest.width || SizeLadder[first].height > largest.height))
    ++first;
  float measured[std::size(SizeLadder)];  // below 0: not measured
  for (float& seconds : measured) seconds = -1;
  int good = count - 1;                        // the largest size known to fit
  measured[good] = frameSeconds(SizeLadder[good]);
  // Frame cost grows about with the pixels filled; fixed costs make the
  // prediction upwards err on the small side, never on the slow one.
  float secondsPerPixel = measured[good] / Pixels(SizeLadder[good]);
  int tooSlow = measured[good] <= budget ? -1 : good;  // the smallest size known not to fit
  // Between the largest size known to fit and the smallest known not to.
  while (good > first && tooSlow != good && (tooSlow < 0 || tooSlow + 1 < good)) {
    int candidate = -1;
    for (int i = (tooSlow < 0 ? first : tooSlow + 1); i < good; ++i)
      if (secondsPerPixel * Pixels(SizeLadder[i]) <= budget) {
        candidate = i;
        break;
      }
    if (candidate < 0) break;
    measured[candidate] = frameSeconds(SizeLadder[candidate]);
    secondsPerPixel = measured[candidate] / Pixels(SizeLadder[candidate]);
    if (measured[candidate] <= budget) good = candidate;
    else tooSlow = candidate;
  }
  RenderSizeChoice choice{SizeLadder[good], measured[good], {0, 0}, 0};
  if (good > first) {
    choice.larger = SizeLadder[good - 1];
    choice.largerSeconds = measured[good - 1] >= 0 ? measured[good - 1]
                                                  : measured[good] / Pixels(SizeLadder[good]) * Pixels(choice.larger);
  }
  return choice;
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
