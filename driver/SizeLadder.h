// The 16:9 render sizes the player steps down through when the full size does
// not fit (a window on a small desktop) or cannot keep up: largest first.
#pragma once

#include <cstddef>
#include <functional>

struct RenderSize {
  int width, height;
  bool operator==(const RenderSize&) const = default;
};

inline constexpr RenderSize SizeLadder[] = {{1920, 1080}, {1600, 900}, {1280, 720}, {960, 540}, {640, 360}};

// The largest ladder size within maxWidth x maxHeight; the smallest when none fits.
RenderSize LargestLadderSizeWithin(int maxWidth, int maxHeight);

// The window --windowed opens, and leaving fullscreen goes back to: the size
// asked for (--size) when it fits the usable desktop, else the largest ladder
// size that does. A desktop of unknown size (0 x 0) takes the size asked for.
RenderSize WindowedSize(RenderSize asked, bool sizeGiven, int usableWidth, int usableHeight);

// Walks the ladder down from largest with frameSeconds(size), the frame time
// measured at a size, and returns the first size within 1/fps, or the
// smallest when none is. A size whose frame time, scaled by pixel count from
// a slower measurement, is predicted too slow is not measured.
RenderSize ChooseRenderSize(RenderSize largest, const std::function<float(RenderSize)>& frameSeconds,
                            float fps = 30.0f);

// A render size that follows a surface of width x height device pixels (a
// page's canvas on screen): each side held within 16..8192, and scaled down,
// keeping the shape, to at most maxPixels pixels (the ladder size the device
// keeps up at; 0: no limit).
RenderSize RenderSizeForSurface(int width, int height, long maxPixels);
