#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "drawing/Letterbox.h"

void PrintTo(const LetterboxRect& rect, std::ostream* out) {
  *out << "{" << rect.x << ", " << rect.y << ", " << rect.width << "x" << rect.height << "}";
}

namespace {

struct LetterboxCase {
  int sourceWidth, sourceHeight, targetWidth, targetHeight;
  LetterboxRect expected;
};

}  // namespace

TEST(Letterbox, FitsCentredWithBars) {
  const std::vector<LetterboxCase> cases = {
      {1920, 1080, 1920, 1080, {0, 0, 1920, 1080}},     // same size: the whole window
      {1920, 1080, 1280, 1024, {0, 152, 1280, 720}},    // taller screen: bars top and bottom
      {1920, 1080, 2560, 1080, {320, 0, 1920, 1080}},   // wider screen: bars left and right
      {1920, 1080, 3840, 2160, {0, 0, 3840, 2160}},     // same aspect, larger
      {1920, 1080, 1024, 768, {0, 96, 1024, 576}},
      {1920, 1080, 1366, 768, {0, 0, 1365, 768}},       // a hair wider than 16:9: 1365.33 rounds down
      {640, 480, 1920, 1080, {240, 0, 1440, 1080}},
      {1920, 1080, 0, 768, {}},                         // minimised window: nothing to draw into
      {0, 1080, 1920, 1080, {}},
  };
  for (const LetterboxCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.sourceWidth) + "x" + std::to_string(c.sourceHeight) + " into " +
                 std::to_string(c.targetWidth) + "x" + std::to_string(c.targetHeight));
    EXPECT_EQ(ComputeLetterbox(c.sourceWidth, c.sourceHeight, c.targetWidth, c.targetHeight), c.expected);
  }
}
