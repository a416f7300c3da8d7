#include "driver/SizeLadder.h"

#include <iterator>

RenderSize LargestLadderSizeWithin(int maxWidth, int maxHeight) {
  for (const RenderSize& size : kSizeLadder)
    if (size.width <= maxWidth && size.height <= maxHeight) return size;
  return kSizeLadder[std::size(kSizeLadder) - 1];
}
