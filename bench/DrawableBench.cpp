// Engine CPU per drawable: a root drawable with N children sharing one mesh
// and one material, rendered against the recording drawing object with
// recording off, so only the engine's own work is timed. Three kinds of
// child: plain (no move or rotation), moved (a constant offset each) and
// animated (every child's rotation linked to one shared node that changes
// every frame). The figure is the cost of an extra drawable: the time of
// 10 000 children minus that of 1 000, over 9 000, both timed in each
// iteration in thread CPU time (the machine is shared: wall time is not ours).
#include <benchmark/benchmark.h>

#include <time.h>

#include <memory>
#include <vector>

#include "drawing/ResourceManager.h"
#include "nodes/ValueNode.h"
#include "render/Drawable.h"
#include "render/Graphics.h"
#include "render/Pass.h"
#include "shaders/StubNode.h"
#include "support/RecordingDrawing.h"

namespace {

enum Kind { Plain, Moved, Animated };

class Scene {
 public:
  Scene(Kind kind, int children) {
    vertex.SetSource(":name \"v\"\n:returns void\n:input vec3 aPosition\n:global mat4 gTransformation\n"
                     "SHADER { gl_Position = gTransformation * vec4(aPosition, 1.0); }\n");
    fragment.SetSource(":name \"f\"\n:returns void\n:output vec4 GBufferTargetA\n:global vec4 gAmbientColor\n"
                       "SHADER { GBufferTargetA = gAmbientColor; }\n");
    pass.vertexShader.Connect(&vertex);
    pass.fragmentShader.Connect(&fragment);
    material.solidPass.Connect(&pass);
    VertexBuffer* buffer = gResourceManager->CreateVertexBuffer();
    buffer->SetVertexCount(gResourceManager->GetVertexFormat(1), 3);
    mesh.SetVertexBuffer(buffer);
    for (int i = 0; i < children; ++i) {
      auto& child = drawables.emplace_back(std::make_unique<Drawable>());
      child->mesh.Connect(&mesh);
      child->material.Connect(&material);
      if (kind == Moved) child->move.GetDefaultNode()->SetValue(vec3{float(i % 17), 1, 2});
      if (kind == Animated) child->rotate.Connect(&turn);
      root.children.Connect(child.get());
    }
  }

  void Frame(float t) {
    turn.SetValue(vec3{t, 0.5f * t, 0});
    root.Render(globals, TriangleList);
  }

 private:
  StubNode vertex, fragment;
  Pass pass;
  Material material;
  StaticMeshNode mesh;
  Vec3Node turn;
  Drawable root;
  std::vector<std::unique_ptr<Drawable>> drawables;
  GlobalUniforms globals;
};

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void PerExtraDrawable(benchmark::State& state) {
  auto* drawing = new RecordingDrawing();
  drawing->recording = false;
  drawing->nextProgram.uniforms = {{5, 1, "gTransformation"}, {3, 2, "gAmbientColor"}};
  InitGraphics(drawing);
  {
    Kind kind = Kind(state.range(0));
    Scene small(kind, 1000), large(kind, 10000);
    small.Frame(0);  // builds the program
    large.Frame(0);
    double smallSeconds = 0, largeSeconds = 0;
    float t = 0;
    for (auto _ : state) {
      t += 0.01f;
      double start = ThreadSeconds();
      small.Frame(t);
      double middle = ThreadSeconds();
      large.Frame(t);
      double end = ThreadSeconds();
      smallSeconds += middle - start;
      largeSeconds += end - middle;
      state.SetIterationTime(end - middle);
    }
    double n = double(state.iterations());
    state.counters["ns_per_extra_drawable"] = (largeSeconds - smallSeconds) / n / 9000 * 1e9;
  }
  ShutdownGraphics();
}
BENCHMARK(PerExtraDrawable)->Arg(Plain)->Arg(Moved)->Arg(Animated)->ArgName("plain0_moved1_animated2")
    ->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace
