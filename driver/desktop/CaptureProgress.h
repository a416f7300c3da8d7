// The progress of a capture on standard output (standard error carries the
// log lines). On a terminal a bar redrawn in place after every frame;
// elsewhere (a log file, a pipe) one line at each tenth of the job, so logs
// stay readable. The time left is shown once a few frames after the first
// have been timed: the first one pays for warming up and says nothing about
// the rest.
#pragma once

#include <cstdio>
#include <string>

class CaptureProgress {
 public:
  CaptureProgress(int total, bool terminal) : total(total), terminal(terminal) {}

  // Call after each frame with the seconds since the capture began; returns
  // the text to print now (empty when nothing is due).
  std::string FrameDone(double elapsed);

  static constexpr int TimedFramesForEstimate = 3;

 private:
  std::string TimeLeft(double elapsed) const;

  int total;
  bool terminal;
  int done = 0;
  int lastTenth = 0;
  double firstFrameEnd = 0;
};

// Prints a capture's progress to standard output as it goes.
void PrintCaptureProgress(CaptureProgress& progress, double elapsed);
