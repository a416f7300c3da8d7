// Propagation and re-evaluation through chains and fan-outs of value nodes,
// and spline evaluation at steadily increasing times.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "nodes/ValueSlot.h"
#include "nodes/SSpline.h"

namespace {

// A chain: source -> reader 0 -> reader 1 -> ... through float value slots.
struct Chain {
  explicit Chain(int n) {
    nodes.reserve(n);
    Node* previous = &source;
    for (int i = 0; i < n; ++i) {
      auto node = std::make_unique<Reader>();
      node->input.Connect(previous);
      previous = node.get();
      nodes.push_back(std::move(node));
    }
  }
  // A float node whose value is its input plus one.
  struct Reader : ValueNode<NodeType::Float> {
    Reader() : input(this, SlotNames::X) {}
    void Operate() override { value = input.Read() + 1; }
    const float* GetValue() override {
      Evaluate();
      return &value;
    }
    ValueSlot<NodeType::Float> input;
    float value = 0;
  };
  FloatNode source;
  std::vector<std::unique_ptr<Reader>> nodes;
};

void BM_ChainPropagateAndEvaluate(benchmark::State& state) {
  Chain chain(int(state.range(0)));
  float t = 0;
  for (auto _ : state) {
    chain.source.SetValue(t += 1);
    benchmark::DoNotOptimize(*chain.nodes.back()->GetValue());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ChainPropagateAndEvaluate)->Arg(10)->Arg(1000)->Arg(100000);

void BM_FanOutPropagateAndEvaluate(benchmark::State& state) {
  FloatNode source;
  std::vector<std::unique_ptr<Chain::Reader>> readers;
  for (int i = 0; i < state.range(0); ++i) {
    readers.push_back(std::make_unique<Chain::Reader>());
    readers.back()->input.Connect(&source);
  }
  float t = 0;
  for (auto _ : state) {
    source.SetValue(t += 1);
    for (auto& reader : readers) benchmark::DoNotOptimize(*reader->GetValue());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FanOutPropagateAndEvaluate)->Arg(10)->Arg(1000)->Arg(100000);

void BM_SplineIncreasingTimes(benchmark::State& state) {
  SSpline spline;
  int n = int(state.range(0));
  for (int i = 0; i < n; ++i) spline.AddPoint(float(i), float(i % 7));
  const float step = float(n) / 100000.0f;  // sweeps the whole curve, wrapping round
  float t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(spline.ValueAt(t));
    t += step;
    if (t > float(n)) t = 0;
  }
}
BENCHMARK(BM_SplineIncreasingTimes)->Arg(10)->Arg(100000);

}  // namespace
