// The golden frame table, tests/golden/frames.txt: the name of each committed
// picture (its file is <name>.png in the same folder) and the demo time it
// shows, as tools/update-golden.sh writes them. The player's pictures and the
// ES backend's are both compared against it.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct GoldenFrame {
  std::string name;
  std::string time;  // as written, so that it reaches --frame unchanged
};

inline std::filesystem::path GoldenFolder() { return std::filesystem::path(DEMO_SOURCE_DIR) / "tests/golden"; }

// Blank lines and lines starting with '#' are skipped, so are lines without
// both fields; a missing table gives none.
inline std::vector<GoldenFrame> ReadGoldenFrames() {
  std::vector<GoldenFrame> frames;
  std::ifstream in(GoldenFolder() / "frames.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    GoldenFrame frame;
    if (fields >> frame.name >> frame.time) frames.push_back(frame);
  }
  return frames;
}
