// Parse and build cost of a realistic fragment graph of ten stubs: texture
// lookups, lighting terms and colour grading feeding one output stub.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "shaders/ShaderBuilder.h"
#include "shaders/StubAnalyzer.h"
#include "shaders/StubNode.h"

namespace {

std::string MakeStub(int i, bool last) {
  std::string text = ":name \"Stage" + std::to_string(i) + "\"\n";
  text += last ? ":returns void\n" : ":returns vec4\n";
  text += ":param vec4 previous // the stage before\n:param float amount min 0 max 1 def 0.5\n";
  text += ":param sampler2D layer\n:param vec2 offset\n";
  text += ":global float gTime\n:global vec2 gPixelSize\n:global vec4 gAmbientColor\n";
  text += ":input vec2 vTexCoord\n:input vec3 vNormal\n";
  if (last) text += ":output vec4 GBufferTargetA\n:output vec4 GBufferTargetB\n";
  text += "SHADER {\n";
  text += "  // blend this layer over the previous stage\n";
  text += "  vec4 sample = texture(layer, vTexCoord + offset * gPixelSize);\n";
  text += "  float light = max(dot(normalize(vNormal), vec3(0.0, 1.0, 0.0)), 0.0);\n";
  text += "  vec4 result = mix(previous, sample * light + gAmbientColor, amount * fract(gTime));\n";
  text += last ? "  GBufferTargetA = result;\n  GBufferTargetB = vec4(vNormal, 1.0);\n}\n" : "  return result;\n}\n";
  return text;
}

struct Graph {
  static constexpr int Count = 10;
  std::vector<std::string> texts;
  std::vector<std::unique_ptr<StubNode>> stubs;

  Graph() {
    for (int i = 0; i < Count; ++i) texts.push_back(MakeStub(i, i == Count - 1));
    for (int i = 0; i < Count; ++i) {
      stubs.push_back(std::make_unique<StubNode>());
      stubs.back()->SetSource(texts[i]);
    }
    // A chain through "previous"; the other parameters stay on their defaults (uniforms).
    for (int i = 1; i < Count; ++i) stubs[i]->FindSlot("previous")->Connect(stubs[i - 1].get());
  }
};

void BM_ParseTenStubs(benchmark::State& state) {
  Graph graph;
  for (auto _ : state)
    for (const std::string& text : graph.texts) benchmark::DoNotOptimize(StubAnalyzer::FromText(text.c_str()));
}
BENCHMARK(BM_ParseTenStubs)->Unit(benchmark::kMicrosecond);

void BM_BuildTenStubGraph(benchmark::State& state) {
  Graph graph;
  std::size_t length = 0;
  for (auto _ : state) {
    std::unique_ptr<ShaderSource> source = ShaderBuilder::FromStub(graph.stubs.back().get(), "fragment");
    length = source->text.size();
    benchmark::DoNotOptimize(source);
  }
  state.counters["text_bytes"] = double(length);
}
BENCHMARK(BM_BuildTenStubGraph)->Unit(benchmark::kMicrosecond);

// What a stub edit costs end to end: re-parse every stub in place, then build.
void BM_ReparseAndBuild(benchmark::State& state) {
  Graph graph;
  for (auto _ : state) {
    for (int i = 0; i < Graph::Count; ++i) graph.stubs[i]->SetSource(graph.texts[i]);
    benchmark::DoNotOptimize(ShaderBuilder::FromStub(graph.stubs.back().get(), "fragment"));
  }
}
BENCHMARK(BM_ReparseAndBuild)->Unit(benchmark::kMicrosecond);

}  // namespace

// One stub with many parameters, made fresh each time: the cost per parameter
// should not grow with their number (each new slot once rescanned them all).
// Parsing alone is the reference the slots' cost is read against.
std::string ManyParameters(int64_t count) {
  std::string text = ":name \"Many\"\n:returns vec4\n";
  for (int64_t i = 0; i < count; ++i) text += ":param float p" + std::to_string(i) + "\n";
  return text + "SHADER {\n  return vec4(0.0);\n}\n";
}

void BM_ParseManyParameters(benchmark::State& state) {
  std::string text = ManyParameters(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(StubAnalyzer::FromText(text.c_str()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseManyParameters)->RangeMultiplier(4)->Range(16, 4096)->Unit(benchmark::kMicrosecond)->Complexity();

void BM_StubWithManyParameters(benchmark::State& state) {
  std::string text = ManyParameters(state.range(0));
  for (auto _ : state) {
    StubNode stub;
    stub.SetSource(text);
    benchmark::DoNotOptimize(stub.GetMetadata());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StubWithManyParameters)->RangeMultiplier(4)->Range(16, 4096)->Unit(benchmark::kMicrosecond)->Complexity();

// An edit under --watch: the same parameters, a new body, every slot carried over.
void BM_StubEditedWithManyParameters(benchmark::State& state) {
  std::string texts[2] = {ManyParameters(state.range(0)), ManyParameters(state.range(0)) + "\n"};
  StubNode stub;
  stub.SetSource(texts[0]);
  int next = 1;
  for (auto _ : state) {
    stub.SetSource(texts[next]);
    next ^= 1;
    benchmark::DoNotOptimize(stub.GetMetadata());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StubEditedWithManyParameters)->RangeMultiplier(4)->Range(16, 4096)->Unit(benchmark::kMicrosecond)->Complexity();
