/*
 * Collects frame times and GPU part times while a run plays, then turns them into medians,
 * percentiles and a printed report. A frame starts with BeginFrame, whose number is its index in
 * frames; Add closes that record with the time on screen, and AddGpu finds it again by the number
 * when the timer's results arrive. The summaries sort copies, so taking one leaves the recorded
 * data as it was.
 */
#include "driver/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Nearest rank: the smallest value at or above that share of them; sorts values.
float Rank(std::vector<float>& values, double share) {
  std::sort(values.begin(), values.end());
  // Of 10 values the median is ceil(5) = 5, the fifth smallest at index 4, and the 95th percentile
  // ceil(9.5) = 10, the last. The clamp needs at least one value.
  size_t k = static_cast<size_t>(std::ceil(share * double(values.size())));
  return values[std::clamp<size_t>(k, 1, values.size()) - 1];
}

// 0 for a scene pass; the post-processing parts in the order they are drawn.
int PostProcessingRank(const char* name) {
  const char* const parts[] = {PassTimer::Downsampling, PassTimer::Blur, PassTimer::Blend};
  for (int i = 0; i < 3; ++i)
    if (std::strcmp(name, parts[i]) == 0) return i + 1;
  return 0;
}

}  // namespace

FrameStats::FrameStats(size_t count, size_t framesPerEntry) : entries(count), partNames(count) {
  // The reserved capacity is also the limit: BeginFrame and Add compare the size with it, so these
  // vectors do not grow while recording.
  for (Entry& entry : entries) entry.times.reserve(framesPerEntry);
  frames.reserve(framesPerEntry);
  for (PartNames& table : partNames) std::snprintf(table.names[PartsPerEntry].data(), PassTimer::NameSize, "(other parts)");
}

uint64_t FrameStats::BeginFrame(float t, size_t entry, uint8_t marks) {
  // With the storage full no record is opened, so Add leaves the last one alone, and the number
  // returned lies beyond frames, which makes AddGpu drop its times.
  frameOpen = frames.size() < frames.capacity();
  if (!frameOpen) return UINT64_MAX;
  FrameRecord& record = frames.emplace_back();
  record.t = t;
  record.entry = static_cast<uint8_t>(entry);
  record.marks = marks;
  return frames.size() - 1;
}

// Finds the name's slot in the entry's table or takes the next free one, so slots follow the order
// in which names were first timed. Once all 32 are taken, new names share slot 32, which the
// constructor labelled.
uint8_t FrameStats::PartOf(size_t entry, const char* name) {
  PartNames& table = partNames[entry];
  for (size_t i = 0; i < table.count; ++i)
    if (std::strncmp(table.names[i].data(), name, PassTimer::NameSize) == 0) return uint8_t(i);
  if (table.count == PartsPerEntry) return uint8_t(PartsPerEntry);
  std::snprintf(table.names[table.count].data(), PassTimer::NameSize, "%s", name);
  return uint8_t(table.count++);
}

void FrameStats::AddGpu(const PassTimer::FrameTimes& times) {
  if (times.frame >= frames.size() || times.count == 0) return;  // nothing drawn, nothing timed
  FrameRecord& record = frames[times.frame];
  if (record.entry >= partNames.size()) return;
  record.spanCount = static_cast<uint8_t>(times.count);
  for (size_t i = 0; i < times.count; ++i) {
    record.gpu[i] = times.spans[i].seconds;
    record.part[i] = PartOf(record.entry, times.spans[i].name);
  }
  ++gpuFrames;
}

const char* FrameStats::PartName(size_t entry, uint8_t part) const {
  if (entry >= partNames.size() || part > PartsPerEntry) return "";
  return partNames[entry].names[part].data();
}

std::vector<FrameStats::GpuSummary> FrameStats::SummarizeGpu(size_t entry) const {
  std::vector<GpuSummary> summaries;
  if (entry >= partNames.size()) return summaries;
  std::vector<std::vector<float>> byPart(PartsPerEntry + 1);
  std::vector<float> totals;
  for (const FrameRecord& record : frames) {
    if (record.entry != entry || record.spanCount == 0) continue;
    std::array<float, PartsPerEntry + 1> sums{};
    std::array<bool, PartsPerEntry + 1> seen{};
    float total = 0;
    // Spans of one name are added up first: 1 ms and 2 ms in the same frame give a single 3 ms
    // sample. The seen flags keep a part that did not run from counting as a zero.
    for (size_t i = 0; i < record.spanCount; ++i) {
      sums[record.part[i]] += record.gpu[i];
      seen[record.part[i]] = true;
      total += record.gpu[i];
    }
    for (size_t part = 0; part <= PartsPerEntry; ++part)
      if (seen[part]) byPart[part].push_back(sums[part]);
    totals.push_back(total);
  }
  // The scene passes in the order first timed, then the post-processing as drawn.
  std::vector<uint8_t> order;
  for (size_t part = 0; part <= PartsPerEntry; ++part)
    if (!byPart[part].empty()) order.push_back(uint8_t(part));
  // Scene passes all rank 0, so it takes a stable sort to keep them in slot order.
  std::stable_sort(order.begin(), order.end(), [&](uint8_t a, uint8_t b) {
    return PostProcessingRank(PartName(entry, a)) < PostProcessingRank(PartName(entry, b));
  });
  for (uint8_t part : order) {
    const char* name = PartName(entry, part);
    summaries.push_back({*name ? name : "(unnamed pass)", byPart[part].size(), Rank(byPart[part], 0.5),
                         Rank(byPart[part], 0.95)});
  }
  if (!totals.empty()) summaries.push_back({"all parts", totals.size(), Rank(totals, 0.5), Rank(totals, 0.95)});
  return summaries;
}

void FrameStats::Add(size_t index, float seconds) {
  // Comes before the index check, so the open record is closed even when the entry is out of
  // range.
  if (frameOpen) {
    frames.back().seconds = seconds;
    frameOpen = false;
  }
  if (index >= entries.size()) return;
  Entry& entry = entries[index];
  if (entry.frames == 0) entry.first = seconds;
  ++entry.frames;
  entry.seconds += seconds;
  entry.worst = std::max(entry.worst, seconds);
  // Past the capacity the count, sum and worst still go on; only the samples for the percentiles
  // stop.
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
  // A copy, because Rank sorts in place and times keeps the order of recording.
  std::vector<float> sorted = entry.times;
  summary.median = Rank(sorted, 0.5);
  summary.p95 = Rank(sorted, 0.95);
  return summary;
}

void FrameStats::Print(std::FILE* out, const std::vector<std::string>& names, int width, int height) const {
  std::fprintf(out, "render size %dx%d\n", width, height);
  // 0 means that no frame was shown, and the unsigned difference would wrap around.
  if (firstShownMicroseconds)
    std::fprintf(out, "first frame on screen %.1f ms after the start\n",
                 double(firstShownMicroseconds - startMicroseconds) / 1e3);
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
    const std::vector<GpuSummary> gpu = SummarizeGpu(i);
    if (gpu.empty()) continue;
    // The last summary is "all parts", so its count covers every frame of the entry with GPU
    // times.
    std::fprintf(out, "  GPU time (median / 95%% ms, over %zu frames):", gpu.back().frames);
    for (size_t k = 0; k < gpu.size(); ++k)
      std::fprintf(out, "%s %s %.2f / %.2f", k ? "," : "", gpu[k].name.c_str(), gpu[k].median * 1e3,
                   gpu[k].p95 * 1e3);
    std::fprintf(out, "\n");
  }
  if (gpuUnavailable) std::fprintf(out, "GPU time: not measured (the device has no timer queries)\n");
  else if (gpuDropped) std::fprintf(out, "GPU time: %zu frames without results (not in time)\n", gpuDropped);
  if (!music.measured) {
    std::fprintf(out, "music: not played\n");
    return;
  }
  // The rate check avoids a division by zero; 1024 buffer frames at a rate of 48000 print as 21.3
  // ms.
  std::fprintf(out,
               "music: first sample handed to the device at demo time %.3f s, stream position %.3f s: offset "
               "%+.1f ms (device frame %llu; device buffer %d frames = %.1f ms)\n",
               music.demoTime, music.position, music.offset * 1e3, static_cast<unsigned long long>(music.deviceFrame),
               music.bufferFrames, music.rate ? 1e3 * music.bufferFrames / music.rate : 0.0);
}
