// The web page's URL parameters: what each sets, and the one message a bad
// query gets (the page shows it and logs it to the console).
#include "driver/web/PageParameters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two tables of query strings run through ParsePageParameters: one it must accept, one it must
// refuse. Each row starts with a fresh PageParameters and error text, so nothing carries over from
// the row before. Accepted rows compare all six fields, so a parameter absent from the query is
// checked to stay zero or false; refused rows compare the whole message. This length is the demo's
// end for both: start=40 passes, while start=48.37, equal to it, is refused.
const float TestDemoLength = 48.37f;

struct Accepted {
  const char* query;
  int width, height;
  // Tells "?t=0" from a query without t, since frameTime is 0 in both.
  bool frameGiven;
  float frameTime, start;
  bool stats = false;
};

TEST(PageParameters, AcceptedQueries) {
  const Accepted cases[] = {
      {"", 0, 0, false, 0, 0},
      {"?", 0, 0, false, 0, 0},
      {"?size=640x360", 640, 360, false, 0, 0},
      {"size=640x360&t=12.5", 640, 360, true, 12.5f, 0},
      {"?t=0", 0, 0, true, 0, 0},
      {"?t=60", 0, 0, true, 60, 0},  // past the end, like --frame: the last entry
      {"?start=17.37&size=320x180", 320, 180, false, 0, 17.37f},
      {"?size=640%78360&&start=1", 640, 360, false, 0, 1},  // an escaped "x", an empty pair
      {"?size=640X360", 640, 360, false, 0, 0},             // a capital X
      {"?stats", 0, 0, false, 0, 0, true},
      {"?start=40&stats=", 0, 0, false, 0, 40, true},
  };
  for (const Accepted& c : cases) {
    PageParameters parameters;
    std::string error;
    // An ASSERT, so the first refused query ends the test: fields left by a failed parse would
    // prove nothing.
    ASSERT_TRUE(ParsePageParameters(c.query, TestDemoLength, parameters, error)) << c.query << ": " << error;
    EXPECT_EQ(parameters.width, c.width) << c.query;
    EXPECT_EQ(parameters.height, c.height) << c.query;
    EXPECT_EQ(parameters.frameGiven, c.frameGiven) << c.query;
    // Compared exactly, as start is below: the parsed number must be the very float the literal
    // gives.
    EXPECT_EQ(parameters.frameTime, c.frameTime) << c.query;
    EXPECT_EQ(parameters.start, c.start) << c.query;
    EXPECT_EQ(parameters.stats, c.stats) << c.query;
  }
}

TEST(PageParameters, RefusedQueriesNameTheParameter) {
  const struct {
    const char* query;
    const char* error;
  } cases[] = {
      {"?size=640", "bad value for size: '640' (WxH, each from 16 to 8192)"},
      {"?size=8x8", "bad value for size: '8x8' (WxH, each from 16 to 8192)"},
      {"?t=-1", "bad value for t: '-1' (seconds from 0)"},
      {"?t=", "bad value for t: '' (seconds from 0)"},
      {"?t", "bad value for t: '' (seconds from 0)"},
      {"?start=soon", "bad value for start: 'soon' (seconds from 0)"},
      {"?start=48.37", "start 48.37 is past the end of the demo (48.37 s)"},
      {"?t=1&start=0", "t (one frame) and start (playing) exclude each other"},
      {"?t=1&t=2", "URL parameter 't' is given twice"},
      {"?fps=30", "unknown URL parameter 'fps' (the page takes size=WxH, t=SECONDS, start=SECONDS and stats)"},
      {"?stats=1", "bad value for stats: '1' (it takes none: ?stats)"},
      {"?stats&stats", "URL parameter 'stats' is given twice"},
      {"?size=640%7", "bad URL parameter 'size=640%7' (a broken %-escape)"},
  };
  for (const auto& c : cases) {
    PageParameters parameters;
    std::string error;
    EXPECT_FALSE(ParsePageParameters(c.query, TestDemoLength, parameters, error)) << c.query;
    // Compares the text, not the pointers, because error is a std::string; any rewording of a
    // message must be repeated in the table.
    EXPECT_EQ(error, c.error) << c.query;
  }
}

}  // namespace
