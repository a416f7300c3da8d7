// The web page's URL parameters: "?size=WxH" (canvas and render size, fixed;
// default: following the page's canvas on screen), "?t=SECONDS" (render that one frame, as --frame does,
// then stop), "?start=SECONDS" (play from there, as --start does), "?stats"
// (as --stats: the GPU time of each pass measured and reported with the frame
// times, and shown on the picture while playing). Values follow the command
// line's rules.
#pragma once

#include <string>

struct PageParameters {
  int width = 0, height = 0;  // 0: the browser window's size
  bool frameGiven = false;    // t=
  float frameTime = 0;        // seconds
  float start = 0;            // seconds
  bool stats = false;         // stats (no value)
};

// Reads a query string ("?size=640x360&t=12", with or without the "?",
// percent-escapes decoded); false with one message naming the parameter in
// error for an unknown, repeated or bad parameter, t together with start, or
// a start past the end of the demo.
bool ParsePageParameters(const std::string& query, float demoLength, PageParameters& parameters, std::string& error);
