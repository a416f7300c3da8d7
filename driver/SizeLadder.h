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

struct RenderSizeChoice {
  RenderSize size;
  float seconds;         // frame time measured, or predicted, at size
  RenderSize larger;     // the next ladder size up, {0, 0} when size is the largest
  float largerSeconds;   // its frame time, measured or predicted by pixel count
};

// The largest ladder size up to largest that draws within 1/fps, else the
// smallest, from frameSeconds(size), the frame time measured at a size.
// Measuring is cheap: the smallest size first, then the largest size its
// time predicts by pixel count to fit, which is confirmed by measuring it;
// a size measured too slow predicts again from its own time, downwards.
RenderSizeChoice ChooseRenderSize(RenderSize largest, const std::function<float(RenderSize)>& frameSeconds,
                                  float fps = 30.0f);

// A render size that follows a surface of width x height device pixels (a
// page's canvas on screen): each side held within 16..8192, and scaled down,
// keeping the shape, to at most maxPixels pixels (the ladder size the device
// keeps up at; 0: no limit).
RenderSize RenderSizeForSurface(int width, int height, long maxPixels);
