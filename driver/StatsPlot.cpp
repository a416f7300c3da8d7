/*
 * Turns the records of a run into one SVG text. StatsPlotSvg first settles the vertical scale from
 * the sorted frame times, then sets up two mappings, x for demo seconds and y for milliseconds,
 * which place the data drawn after them. SVG paints in document order, so the order of the appends
 * is the layering: axes, GPU bars, rate lines and cuts, frame marks, events, legend. Append does
 * the number formatting, and cut names go through Escaped because they come from the caller and
 * could hold markup characters.
 */
#include "driver/StatsPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr double Width = 1200, Height = 520;
constexpr double Left = 70, Right = 190, Top = 40, Bottom = 60;  // margins; the legend sits right
// The plot area comes to 1200 - 70 - 190 = 940 by 520 - 40 - 60 = 420 units.
constexpr double PlotWidth = Width - Left - Right, PlotHeight = Height - Top - Bottom;

// The GPU parts stacked, bottom up, with their colours.
enum Part { ScenePasses, Downsampling, Blur, Blend, PartCount };
// Both tables are indexed by Part, so their order has to follow the enum. A part added there
// without a name and colour here would leave a null pointer for %s to read.
const char* const PartNames[PartCount] = {"scene passes", "downsampling", "blur", "blend"};
const char* const PartColours[PartCount] = {"#4e79a7", "#59a14f", "#f28e2b", "#e15759"};

// Names are compared by content; whatever matches none of the three counts as a scene pass, so
// passes of the documents need no list here.
Part PartOf(const char* name) {
  if (std::strcmp(name, PassTimer::Downsampling) == 0) return Downsampling;
  if (std::strcmp(name, PassTimer::Blur) == 0) return Blur;
  if (std::strcmp(name, PassTimer::Blend) == 0) return Blend;
  return ScenePasses;
}

// The attribute lets the compiler check the arguments against the format: out counts as 1, format
// as 2, and the values start at 3.
void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  int length = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  // vsnprintf returns the length the full text would have had, which can be more than was stored,
  // hence the cap. One call adds at most 511 bytes, so longer output has to be split over several;
  // a negative length is a formatting error and adds nothing.
  if (length > 0) out.append(text, std::min<size_t>(size_t(length), sizeof text - 1));
}

// Goes over the source text once, so the & of an entity just written is not escaped again.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A step of 1, 2 or 5 times a power of ten giving about five ticks up to top.
double TickStep(double top) {
  // The power of ten at or below a fifth of top; top must be above 0 for the logarithm. For top =
  // 180, a fifth is 36 and step 10; factors 1 and 2 would give 18 and 9 intervals, factor 5 gives
  // 3.6, so the ticks are 50 apart.
  double step = std::pow(10.0, std::floor(std::log10(top / 5)));
  for (double factor : {1.0, 2.0, 5.0, 10.0})
    if (top / (step * factor) <= 6) return step * factor;
  // For a positive, finite top the loop has returned by now: top / (step * 10) is about 5 at most.
  return step * 10;
}

}  // namespace

std::string StatsPlotSvg(const FrameStats& stats, const std::vector<PlotCut>& cuts, float total) {
  const std::vector<FrameStats::FrameRecord>& frames = stats.Frames();
  // x divides by this and TickStep takes its logarithm, so a run without a length is drawn over
  // one second.
  const double seconds = total > 0 ? total : 1;
  // The scale reaches past the 30 fps line and the 99th percentile frame, not
  // to a single hitch that would flatten the rest.
  std::vector<float> times;
  // A negative time means that the time on screen is not known. Such frames are left out of the
  // scale and of the count in the heading.
  for (const FrameStats::FrameRecord& frame : frames)
    if (frame.seconds >= 0) times.push_back(frame.seconds * 1e3f);
  std::sort(times.begin(), times.end());
  double top = 40;
  // The index is cut to a whole number: 10 times give 0.99 * 9 = 8.91, so index 8, and the slowest
  // frame does not set the scale. The factor 1.1 leaves some room above.
  if (!times.empty()) top = std::max(top, 1.1 * double(times[size_t(0.99 * double(times.size() - 1))]));
  const double yStep = TickStep(top);
  // Rounded up to a whole step so that the axis ends on a labelled tick: a 50 ms percentile gives
  // 55, a step of 10 and a top of 60.
  top = std::ceil(top / yStep) * yStep;
  // Held within the plot, so a time before 0 or past the end lands on its edge.
  auto x = [&](double t) { return Left + std::clamp(t / seconds, 0.0, 1.0) * PlotWidth; };
  // SVG's y grows downwards, so 0 ms is at 460 and top at 40. With top = 40, 20 ms lies at 250.
  // Longer times stay on the upper edge.
  auto y = [&](double milliseconds) { return Top + PlotHeight - std::min(milliseconds, top) / top * PlotHeight; };

  std::string svg;
  svg.reserve(256 + frames.size() * 200);
  Append(svg,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
         "font-family=\"sans-serif\" font-size=\"12\">\n"
         "<title>demoplayer frame times</title>\n"
         "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
         Width, Height, Width, Height);
  Append(svg, "<text x=\"%.1f\" y=\"22\" font-size=\"15\">Frame times over the run (%zu frames)</text>\n", Left,
         times.size());

  // Axes, ticks and their labels.
  svg += "<g class=\"axes\" stroke=\"#333\">\n";
  Append(svg, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", Left, Top + PlotHeight, Left + PlotWidth,
         Top + PlotHeight);
  Append(svg, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", Left, Top, Left, Top + PlotHeight);
  const double xStep = TickStep(seconds);
  // The small margin keeps the last tick when the repeated additions round to just above the end.
  // The labels set stroke to none because they would otherwise inherit the group's stroke and be
  // outlined.
  for (double t = 0; t <= seconds + 1e-6; t += xStep)
    Append(svg,
           "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/><text x=\"%.1f\" y=\"%.1f\" stroke=\"none\" "
           "text-anchor=\"middle\">%g</text>\n",
           x(t), Top + PlotHeight, x(t), Top + PlotHeight + 5, x(t), Top + PlotHeight + 18, t);
  for (double ms = 0; ms <= top + 1e-6; ms += yStep)
    Append(svg,
           "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/><text x=\"%.1f\" y=\"%.1f\" stroke=\"none\" "
           "text-anchor=\"end\">%g</text>\n",
           Left - 5, y(ms), Left, y(ms), Left - 8, y(ms) + 4, ms);
  svg += "</g>\n";
  Append(svg, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">demo time (s)</text>\n", Left + PlotWidth / 2,
         Height - 15);
  Append(svg, "<text transform=\"translate(18 %.1f) rotate(-90)\" text-anchor=\"middle\">frame time (ms)</text>\n",
         Top + PlotHeight / 2);

  // GPU time per frame, stacked by part, as wide as the frame was on screen.
  svg += "<g class=\"gpu\">\n";
  for (const FrameStats::FrameRecord& frame : frames) {
    if (frame.spanCount == 0) continue;
    double parts[PartCount] = {};
    // Spans of the same part are summed, so several scene passes make one bar segment.
    for (size_t i = 0; i < frame.spanCount; ++i) parts[PartOf(stats.PartName(frame.entry, frame.part[i]))] += frame.gpu[i];
    const double left = x(frame.t);
    // Over a 180 s run a 60 fps frame is about 0.09 units wide, too thin to see, so 0.4 is the
    // least. A frame of unknown time counts as 0 and gets that width too.
    const double width = std::max(0.4, x(frame.t + std::max(frame.seconds, 0.0f)) - left);
    double below = 0;
    for (int part = 0; part < PartCount; ++part) {
      if (parts[part] <= 0) continue;
      const double bottom = y(below), upper = y(below + parts[part] * 1e3);
      // Advanced before the height test, so a skipped sliver still lifts the parts above it. With
      // top = 40, parts of 30 and 20 ms draw as 0 to 30 and 30 to 40; a third part would have no
      // height left and is skipped.
      below += parts[part] * 1e3;
      if (bottom - upper < 0.01) continue;
      Append(svg, "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"%s\"/>\n", left, upper, width,
             bottom - upper, PartColours[part]);
    }
  }
  svg += "</g>\n";

  // The 60 and 30 fps lines and the cuts.
  for (int fps : {60, 30})
    Append(svg,
           "<g class=\"fps-line\" data-fps=\"%d\"><line x1=\"%.1f\" y1=\"%.2f\" x2=\"%.1f\" y2=\"%.2f\" "
           "stroke=\"#888\" stroke-dasharray=\"6 3\"/><text x=\"%.1f\" y=\"%.2f\" fill=\"#555\">%d fps "
           "(%.1f ms)</text></g>\n",
           fps, Left, y(1e3 / fps), Left + PlotWidth, y(1e3 / fps), Left + PlotWidth + 4, y(1e3 / fps) + 4, fps,
           1e3 / fps);
  for (const PlotCut& cut : cuts)
    Append(svg,
           "<g class=\"cut\" data-t=\"%g\"><line x1=\"%.2f\" y1=\"%.1f\" x2=\"%.2f\" y2=\"%.1f\" stroke=\"#000\" "
           "stroke-dasharray=\"2 3\"/><text x=\"%.2f\" y=\"%.1f\" font-size=\"11\">%s at %g s</text></g>\n",
           double(cut.t), x(cut.t), Top, x(cut.t), Top + PlotHeight, x(cut.t) + 3, Top + 12,
           Escaped(cut.name).c_str(), double(cut.t));

  // One mark per frame with a known time on screen.
  svg += "<g class=\"frames\" fill=\"#222\">\n";
  for (const FrameStats::FrameRecord& frame : frames) {
    if (frame.seconds < 0) continue;
    const double ms = double(frame.seconds) * 1e3;
    // y would put this frame on the upper edge like one of exactly top, so it gets a red triangle
    // with its tip there and the real time as a tooltip.
    if (ms > top)
      Append(svg, "<path class=\"frame\" d=\"M%.2f %.2f l-3 5 h6 z\" fill=\"#c00\"><title>%.1f ms</title></path>\n",
             x(frame.t), Top, ms);
    else
      Append(svg, "<circle class=\"frame\" cx=\"%.2f\" cy=\"%.2f\" r=\"1.6\"/>\n", x(frame.t), y(ms));
  }
  svg += "</g>\n";

  // Seeks and pauses along the top.
  svg += "<g class=\"events\">\n";
  for (const FrameStats::FrameRecord& frame : frames) {
    // The marks are bits and one frame can carry both, so the two tests are independent.
    if (frame.marks & FrameStats::Seeked)
      Append(svg,
             "<line class=\"seek\" x1=\"%.2f\" y1=\"%.1f\" x2=\"%.2f\" y2=\"%.1f\" stroke=\"#7b3294\" "
             "stroke-width=\"2\"><title>seek to %.2f s</title></line>\n",
             x(frame.t), Top - 10, x(frame.t), Top, double(frame.t));
    // PauseToggled says that the state changed at this frame; the Paused bit tells which way.
    if (frame.marks & FrameStats::PauseToggled)
      Append(svg,
             "<rect class=\"pause\" x=\"%.2f\" y=\"%.1f\" width=\"5\" height=\"8\" fill=\"#b35806\"><title>%s at "
             "%.2f s</title></rect>\n",
             x(frame.t) - 2.5, Top - 9, (frame.marks & FrameStats::Paused) ? "paused" : "resumed", double(frame.t));
  }
  svg += "</g>\n";

  // The legend.
  const double legendX = Left + PlotWidth + 10;
  double legendY = Top + 40;
  Append(svg, "<g class=\"legend\"><text x=\"%.1f\" y=\"%.1f\">GPU time per frame:</text>\n", legendX, legendY);
  // Counted down so that the legend reads from top to bottom as the bars are stacked.
  for (int part = PartCount - 1; part >= 0; --part) {
    legendY += 18;
    Append(svg, "<rect x=\"%.1f\" y=\"%.1f\" width=\"12\" height=\"12\" fill=\"%s\"/><text x=\"%.1f\" y=\"%.1f\">%s</text>\n",
           legendX, legendY - 10, PartColours[part], legendX + 18, legendY, PartNames[part]);
  }
  legendY += 26;
  Append(svg,
         "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\" fill=\"#222\"/><text x=\"%.1f\" y=\"%.1f\">frame time</text>\n"
         "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#7b3294\" stroke-width=\"2\"/>"
         "<text x=\"%.1f\" y=\"%.1f\">seek</text>\n"
         "<rect x=\"%.1f\" y=\"%.1f\" width=\"5\" height=\"8\" fill=\"#b35806\"/><text x=\"%.1f\" y=\"%.1f\">pause "
         "or resume</text>\n",
         legendX + 6, legendY - 4, legendX + 18, legendY, legendX + 6, legendY + 8, legendX + 6, legendY + 18,
         legendX + 18, legendY + 18, legendX + 3, legendY + 28, legendX + 18, legendY + 36);
  // Explains a plot without GPU bars, which could otherwise be taken for a GPU that did no work.
  if (stats.gpuUnavailable)
    Append(svg, "<text x=\"%.1f\" y=\"%.1f\" fill=\"#555\">(no GPU timer here)</text>\n", legendX, legendY + 60);
  svg += "</g>\n</svg>\n";
  return svg;
}
