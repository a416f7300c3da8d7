/*
 * Turns the page's query string into a PageParameters, stopping at the first fault with one
 * message in error. Each pair between ampersands is unescaped, checked against the known names and
 * those already seen, then parsed by its own rule; checks that span parameters come after the
 * loop. The result starts from defaults and may be partly filled when parsing fails.
 */
#include "driver/web/PageParameters.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "driver/Options.h"

namespace {

// "%41" and "+" as a browser's form encoding writes them; false for a broken escape.
bool Unescape(const std::string& text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%') {
      // Both digits must lie inside the text: "%41" has size 3, so 0 + 2 passes and gives "A",
      // while "%4" has size 2 and is refused.
      if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        return false;
      out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return true;
}

std::string Seconds(float seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", double(seconds));
  return text;
}

}  // namespace

bool ParsePageParameters(const std::string& query, float demoLength, PageParameters& parameters, std::string& error) {
  parameters = PageParameters{};
  std::vector<std::string> seen;
  size_t at = query.starts_with("?") ? 1 : 0;
  while (at < query.size()) {
    size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(at, end - at);
    // After the last pair this is one past the size, which ends the loop.
    at = end + 1;
    if (pair.empty()) continue;
    const size_t equals = pair.find('=');
    std::string name, value;
    // The split at "=" comes before unescaping, so an escaped "=" or "&" stays part of its name or
    // value.
    if (!Unescape(pair.substr(0, equals), name) ||
        !Unescape(equals == std::string::npos ? "" : pair.substr(equals + 1), value)) {
      error = "bad URL parameter '" + pair + "' (a broken %-escape)";
      return false;
    }
    if (name != "size" && name != "t" && name != "start" && name != "stats") {
      error = "unknown URL parameter '" + name + "' (the page takes size=WxH, t=SECONDS, start=SECONDS and stats)";
      return false;
    }
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
      error = "URL parameter '" + name + "' is given twice";
      return false;
    }
    seen.push_back(name);
    bool good = false;
    if (name == "size") {
      good = ParseSize(value.c_str(), parameters.width, parameters.height);
      if (!good) error = "bad value for size: '" + value + "' (WxH, each from 16 to 8192)";
    } else if (name == "t") {
      good = ParseSeconds(value.c_str(), parameters.frameTime);
      parameters.frameGiven = true;
      if (!good) error = "bad value for t: '" + value + "' (seconds from 0)";
    } else if (name == "stats") {
      // Both "stats" and "stats=" pass, since either leaves the value empty; "stats=1" fails.
      good = parameters.stats = value.empty();
      if (!good) error = "bad value for stats: '" + value + "' (it takes none: ?stats)";
    } else {
      good = ParseSeconds(value.c_str(), parameters.start);
      if (!good) error = "bad value for start: '" + value + "' (seconds from 0)";
    }
    if (!good) return false;
  }
  // Asks the seen names because start=0 equals the default and could not be told from an absent
  // start.
  if (parameters.frameGiven && std::find(seen.begin(), seen.end(), "start") != seen.end()) {
    error = "t (one frame) and start (playing) exclude each other";
    return false;
  }
  // The end itself is refused too: with a length of 60, start=60 fails and 59.5 passes.
  if (parameters.start >= demoLength) {
    error = "start " + Seconds(parameters.start) + " is past the end of the demo (" + Seconds(demoLength) + " s)";
    return false;
  }
  return true;
}
