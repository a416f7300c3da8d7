// The --stats-plot picture: a run's frame times as an SVG a browser shows as
// it is. Demo time runs along x (seconds) with a dashed line at each scene
// cut; frame time up y (milliseconds) with the 30 fps and 60 fps lines. Each
// frame is one dot ("frame" class) at the time it began; below it, where
// measured, its GPU time stacked by part (scene passes, downsampling, blur,
// blend). Seeks and pauses are ticks along the top. Frames slower than the
// top of the scale sit on it as triangles.
#pragma once

#include <string>
#include <vector>

#include "driver/FrameStats.h"

struct PlotCut {
  float t;           // demo seconds
  std::string name;  // the entry that starts there
};

std::string StatsPlotSvg(const FrameStats& stats, const std::vector<PlotCut>& cuts, float total);
