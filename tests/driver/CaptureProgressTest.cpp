// A capture's progress: a bar on a terminal, a line per tenth elsewhere, and
// no estimate of the time left until frames after the slow first one were timed.
#include "driver/desktop/CaptureProgress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The first frame takes 5 s (warming up), every later one 1 s.
std::vector<std::string> Capture(int total, bool terminal) {
  CaptureProgress progress(total, terminal);
  std::vector<std::string> printed;
  for (int done = 1; done <= total; ++done) printed.push_back(progress.FrameDone(5.0 + (done - 1)));
  return printed;
}

TEST(CaptureProgress, ALinePerTenthWhenNotATerminal) {
  const std::vector<std::string> printed = Capture(20, false);
  std::vector<std::string> shown;
  for (const std::string& text : printed)
    if (!text.empty()) shown.push_back(text);
  const std::vector<std::string> expected = {
      " 10% frame 2/20, ETA --:--\n", " 20% frame 4/20, ETA 0:16\n", " 30% frame 6/20, ETA 0:14\n",
      " 40% frame 8/20, ETA 0:12\n",  " 50% frame 10/20, ETA 0:10\n", " 60% frame 12/20, ETA 0:08\n",
      " 70% frame 14/20, ETA 0:06\n", " 80% frame 16/20, ETA 0:04\n", " 90% frame 18/20, ETA 0:02\n",
      "100% frame 20/20, done\n"};
  EXPECT_EQ(shown, expected);
}

TEST(CaptureProgress, ABarRedrawnInPlaceOnATerminal) {
  const std::vector<std::string> printed = Capture(4, true);
  ASSERT_EQ(printed.size(), 4u);
  EXPECT_EQ(printed[0], "\r[#######.......................]  25% frame 1/4, ETA --:-- ");
  EXPECT_EQ(printed[3], "\r[##############################] 100% frame 4/4, ETA 0:00 \n");

  // A short job: too few frames to estimate is never a wild guess.
  const std::vector<std::string> shortJob = Capture(3, true);
  for (const std::string& text : shortJob) EXPECT_NE(text.find("ETA --:--"), std::string::npos) << text;
}

}  // namespace
