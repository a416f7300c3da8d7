#include "driver/FrameStats.h"

#include <algorithm>
#include <cmath>

FrameStats::FrameStats(size_t count, size_t framesPerEntry) : entries(count) {
  for (Entry& entry : entries) entry.times.reserve(framesPerEntry);
}

void FrameStats::Add(size_t index, float seconds) {
  if (index >= entries.size()) return;
  Entry& entry = entries[index];
  if (entry.frames == 0) entry.first = seconds;
  ++entry.frames;
  entry.seconds += seconds;
  entry.worst = std::max(entry.worst, seconds);
  if (entry.times.size() < entry.times.capacity()) entry.times.push_back(seconds);
}

FrameStats::Summary FrameStats::Summarize(size_t index) const {
  Summary summary;
  if (index >= entries.size() || entries[index].frames == 0) return summary;
  const Entry& entry = entries[index];
  summary.frames = entry.frames;
  summary.seconds = entry.seconds;
  summary.first = entry.first;
  summary.worst = entry.worst;
  std::vector<float> sorted = entry.times;
  std::sort(sorted.begin(), sorted.end());
  // Nearest rank: the smallest time at or above that share of the frames.
  auto rank = [&](double share) {
    size_t k = static_cast<size_t>(std::ceil(share * double(sorted.size())));
    return sorted[std::clamp<size_t>(k, 1, sorted.size()) - 1];
  };
  summary.median = rank(0.5);
  summary.p95 = rank(0.95);
  return summary;
}

void FrameStats::Print(std::FILE* out, const std::vector<std::string>& names, int width, int height) const {
  std::fprintf(out, "render size %dx%d\n", width, height);
  for (size_t i = 0; i < entries.size(); ++i) {
    const Summary s = Summarize(i);
    const char* name = i < names.size() ? names[i].c_str() : "";
    if (s.frames == 0) {
      std::fprintf(out, "entry %zu %s: not shown\n", i, name);
      continue;
    }
    std::fprintf(out,
                 "entry %zu %s: %zu frames, %.1f fps, frame time median %.1f ms, 95%% %.1f ms, worst %.1f ms, "
                 "first %.1f ms\n",
                 i, name, s.frames, double(s.frames) / s.seconds, s.median * 1e3, s.p95 * 1e3, s.worst * 1e3,
                 s.first * 1e3);
  }
  if (!music.measured) {
    std::fprintf(out, "music: not played\n");
    return;
  }
  std::fprintf(out,
               "music: first sample handed to the device at demo time %.3f s, stream position %.3f s: offset "
               "%+.1f ms (device frame %llu; device buffer %d frames = %.1f ms)\n",
               music.demoTime, music.position, music.offset * 1e3, static_cast<unsigned long long>(music.deviceFrame),
               music.bufferFrames, music.rate ? 1e3 * music.bufferFrames / music.rate : 0.0);
}
