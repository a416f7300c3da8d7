// Loading a payload-heavy document (about 10 MB: vertex arrays and base64
// textures) through the loader, against the recording drawing object with
// recording off, next to a bare RapidJSON parse of the same bytes: the gap
// is what the loader adds on top of parsing (node creation, number
// conversion, base64 decoding, buffer filling).
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>

#include <cstdio>
#include <string>
#include <vector>

#include "drawing/ResourceManager.h"
#include "loader/JSONDeserializer.h"
#include "render/Graphics.h"
#include "support/NodeTracker.h"
#include "support/RecordingDrawing.h"

namespace {

constexpr int MeshCount = 6;
constexpr int VerticesPerMesh = 12500;  // format 7: 8 floats each, 100000 numbers per mesh
constexpr int TextureCount = 14;
constexpr int TextureSize = 256;  // RGBA8, 256 KiB of pixels each

std::string Base64(const std::vector<uint8_t>& bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
    uint32_t group = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
    for (int k = 0; k < 4; ++k) text += alphabet[(group >> (18 - 6 * k)) & 63];
  }
  return text;  // sizes here are multiples of three
}

const std::string& PayloadDocument() {
  static const std::string text = [] {
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    std::string json = R"({"nodes": [{"node": "Document", "id": 1, "slots": {"graphs": [2]}}, )";
    std::string graphNodes;
    int id = 3;
    char number[32];
    for (int m = 0; m < MeshCount; ++m, ++id) {
      json += R"({"node": "Static Mesh", "id": )" + std::to_string(id) + R"(, "format": 7, "vertexcount": )" +
              std::to_string(VerticesPerMesh) + R"(, "vertices": [)";
      for (int i = 0; i < VerticesPerMesh * 8; ++i) {
        std::snprintf(number, sizeof number, "%s%.5g", i ? ", " : "", (next() >> 8) / 8388608.0 - 1.0);
        json += number;
      }
      json += "]}, ";
      graphNodes += std::to_string(id) + ", ";
    }
    for (int t = 0; t < TextureCount; ++t, ++id) {
      std::vector<uint8_t> pixels(size_t(TextureSize) * TextureSize * 4 + 2);  // + 2: a whole base64 group
      for (uint8_t& byte : pixels) byte = uint8_t(next() >> 24);
      json += R"({"node": "Texture", "id": )" + std::to_string(id) + R"(, "width": )" + std::to_string(TextureSize) +
              R"(, "height": )" + std::to_string(TextureSize) + R"(, "type": "RGBA8", "base64": ")" + Base64(pixels) +
              "\"}, ";
      graphNodes += std::to_string(id) + ", ";
    }
    json += R"({"node": "Graph", "id": 2, "slots": {"nodes": [)" + graphNodes + R"(1]}}]})";
    return json;
  }();
  return text;
}

void BM_ParseOnly(benchmark::State& state) {
  const std::string& text = PayloadDocument();
  for (auto _ : state) {
    rapidjson::Document json;
    json.Parse<rapidjson::kParseDefaultFlags | rapidjson::kParseIterativeFlag>(text.c_str());
    benchmark::DoNotOptimize(json.IsObject());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_LoadPayloadDocument(benchmark::State& state) {
  const std::string& text = PayloadDocument();
  auto* drawing = new RecordingDrawing();
  drawing->recording = false;
  InitGraphics(drawing);
  {
    NodeTracker tracker;
    for (auto _ : state) {
      Document* root = LoadDocument(text.c_str());
      benchmark::DoNotOptimize(root);
      state.PauseTiming();
      if (!root || tracker.Nodes().size() != size_t(MeshCount + TextureCount + 2)) {
        state.SkipWithError("the document did not load whole");
        state.ResumeTiming();
        break;
      }
      for (Node* node : tracker.Nodes())
        if (auto* texture = dynamic_cast<TextureNode*>(node)) gResourceManager->DestroyTexture(*texture->GetValue());
      tracker.DestroyNodes();
      state.ResumeTiming();
    }
  }
  ShutdownGraphics();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.counters["document_MB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_LoadPayloadDocument)->Unit(benchmark::kMillisecond);

}  // namespace
