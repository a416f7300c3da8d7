// Loading a generated document of about 10 MB (many nodes, long spline point
// lists) against a bare RapidJSON parse of the same bytes. Each iteration
// times both, so the ratio comes from one run under the same conditions.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "loader/JSONDeserializer.h"
#include "support/NodeTracker.h"

namespace {

constexpr int PointsPerSpline = 400;

void Append(std::string& out, const char* format, auto... arguments) {
  char buffer[512];
  int length = std::snprintf(buffer, sizeof buffer, format, arguments...);
  out.append(buffer, length);
}

// Groups of a spline, a camera reading it, a float, a vec3 and a "Floats To
// Vec3" node, all listed by one graph, until the text reaches targetBytes.
std::string MakeDocument(size_t targetBytes) {
  std::string records;
  std::string graphNodes;
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24);
  };
  int id = 10;
  while (records.size() < targetBytes) {
    int spline = id++, camera = id++, value = id++, vector = id++, composed = id++;
    Append(records, R"({"node": "Float Spline", "id": %d, "name": "Spline %d", "position": {"x": %.2f, "y": %.2f}, "points": [)",
           spline, spline, next() * 1000, next() * 1000);
    for (int p = 0; p < PointsPerSpline; ++p)
      Append(records, R"(%s{"time": %.4f, "value": %.6f, "autotangent": %s, "breakpoint": false, "linear": %s})",
             p ? ", " : "", p * 0.125f, next() * 100 - 50, p % 7 ? "true" : "false", p % 11 ? "false" : "true");
    Append(records, "]},\n");
    Append(records, R"({"node": "Camera", "id": %d, "slots": {"Distance": {"default": %.3f, "id": %d}, )"
                    R"("Target": {"default": {"x": %.3f, "y": %.3f, "z": %.3f}, "id": %d}, "Field of view": {"default": 0.9}}},)"
                    "\n",
           camera, next() * 100, spline, next(), next(), next(), composed);
    Append(records, R"({"node": "Float", "id": %d, "value": %.6f},)" "\n", value, next());
    Append(records, R"({"node": "Vec3", "id": %d, "value": {"x": %.3f, "y": %.3f, "z": %.3f}},)" "\n", vector, next(),
           next(), next());
    Append(records, R"({"node": "Floats To Vec3", "id": %d, "slots": {"X": {"default": 0, "id": %d}, "Y": {"default": %.3f, "id": %d}, "Z": {"default": 1}}},)" "\n",
           composed, spline, next(), value);
    for (int member : {spline, camera, value, vector, composed}) Append(graphNodes, "%s%d", graphNodes.empty() ? "" : ", ", member);
  }
  return R"({"nodes": [)" "\n" R"({"node": "Document", "id": 1, "slots": {"graphs": [2]}},)" "\n" + records +
         R"({"node": "Graph", "id": 2, "name": "Main", "slots": {"nodes": [)" + graphNodes + "]}}\n]}\n";
}

const std::string& Text() {
  static const std::string text = MakeDocument(10 << 20);
  return text;
}

double Milliseconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

void LoadVersusBareParse(benchmark::State& state) {
  const std::string& text = Text();
  NodeTracker tracker;
  double parseMs = 0, recursiveParseMs = 0, loadMs = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    {
      rapidjson::Document json;
      json.Parse<rapidjson::kParseDefaultFlags | rapidjson::kParseIterativeFlag>(text.c_str());
      benchmark::DoNotOptimize(json.IsObject());
    }
    auto parsed = std::chrono::steady_clock::now();
    {
      rapidjson::Document json;
      json.Parse(text.c_str());
      benchmark::DoNotOptimize(json.IsObject());
    }
    auto recursiveParsed = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(LoadDocument(text.c_str()));
    auto loaded = std::chrono::steady_clock::now();
    tracker.DestroyNodes();

    parseMs += Milliseconds(parsed - start);
    recursiveParseMs += Milliseconds(recursiveParsed - parsed);
    loadMs += Milliseconds(loaded - recursiveParsed);
    state.SetIterationTime(std::chrono::duration<double>(loaded - recursiveParsed).count());
  }
  double n = double(state.iterations());
  state.counters["bytes"] = double(text.size());
  state.counters["parse_ms"] = parseMs / n;
  state.counters["recursive_parse_ms"] = recursiveParseMs / n;
  state.counters["load_ms"] = loadMs / n;
  state.counters["load_per_parse"] = loadMs / parseMs;
  state.SetBytesProcessed(int64_t(text.size()) * state.iterations());
}
BENCHMARK(LoadVersusBareParse)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
