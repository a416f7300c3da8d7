/*
 * FrameDone counts the frames and builds the text that is due; PrintCaptureProgress writes it and
 * flushes, as a bar without a newline could otherwise sit in the buffer.
 */
#include "driver/desktop/CaptureProgress.h"

std::string CaptureProgress::TimeLeft(double elapsed) const {
  const int timed = done - 1;
  if (timed < TimedFramesForEstimate) return "ETA --:--";
  // With the first frame done at 2 s and 5 of 25 done at 4 s, 4 frames took 2 s, so the other 20
  // need 10 s: "ETA 0:10".
  const int seconds = int((elapsed - firstFrameEnd) / timed * (total - done) + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "ETA %d:%02d", seconds / 60, seconds % 60);
  return text;
}

std::string CaptureProgress::FrameDone(double elapsed) {
  ++done;
  if (done == 1) firstFrameEnd = elapsed;
  const int percent = total > 0 ? done * 100 / total : 100;
  char text[128];
  if (terminal) {
    const int width = 30;
    const int filled = total > 0 ? done * width / total : width;
    // The precisions cut both 30-character strings so that together they fill the bar.
    std::snprintf(text, sizeof text, "\r[%.*s%.*s] %3d%% frame %d/%d, %s ", filled, "##############################",
                  width - filled, "..............................", percent, done, total, TimeLeft(elapsed).c_str());
    return std::string(text) + (done == total ? "\n" : "");
  }
  const int tenth = total > 0 ? done * 10 / total : 10;
  // Of 25 frames, frame 3 is the first to reach tenth 1; earlier ones print nothing.
  if (tenth == lastTenth) return {};
  lastTenth = tenth;
  std::snprintf(text, sizeof text, "%3d%% frame %d/%d, %s\n", percent, done, total,
                done == total ? "done" : TimeLeft(elapsed).c_str());
  return text;
}

void PrintCaptureProgress(CaptureProgress& progress, double elapsed) {
  const std::string text = progress.FrameDone(elapsed);
  if (text.empty()) return;
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}
