// The GLSL ES 3.00 text of every pass the ES backend would build from the
// shipped data (the post-processing of data/engine with its web blend stub,
// and every pass of every document) goes through Khronos' reference compiler
// as ES 300. The texts come from the recording drawing object set to the ES
// language, so no device is needed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "driver/DataFolder.h"
#include "driver/DemoContent.h"
#include "driver/PostProcessing.h"
#include "driver/Timeline.h"
#include "graph/Graph.h"
#include "loader/UnloadDocument.h"
#include "render/Graphics.h"
#include "render/Pass.h"
#include "render/PostProcessor.h"
#include "shaders/StubLibrary.h"
#include "support/RecordingDrawing.h"

namespace {

// glslangValidator's exit status for text as a shader of the stage ("vert",
// "frag"), with its output in report.
int Validate(const std::string& text, const char* stage, std::string& report) {
  const std::string path = testing::TempDir() + "es_shader_" + std::to_string(getpid()) + "." + stage;
  std::ofstream(path) << text;
  const std::string command = "glslangValidator " + path + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) report.append(buffer, n);
  const int status = pclose(pipe);
  std::remove(path.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class EsShaderValidationTest : public testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v glslangValidator >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "glslangValidator (glslang-tools) is not installed";
    auto* drawing = new RecordingDrawing();
    drawing->language = ShaderLanguage::GlslEs300;
    drawing->recording = false;
    InitGraphics(drawing);
    SetDataFolder(DEMO_SOURCE_DIR "/data/");
    LoadStubs();
  }
  void TearDown() override {
    for (TimelineEntry& entry : timeline.entries) UnloadDocument(entry.document);
    ShutdownGraphics();
    SetDataFolder("data/");
  }

  // Both stages of a built pass, each accepted as ES 300; failures name the
  // document and pass.
  void ExpectValid(Pass& pass, const std::string& where) {
    pass.Evaluate();  // passes outside a document's first graph are built on first use
    const ShaderSource* stages[] = {pass.GetVertexSource(), pass.GetFragmentSource()};
    const char* names[] = {"vert", "frag"};
    for (int i = 0; i < 2; ++i) {
      ASSERT_NE(stages[i], nullptr) << where << ": no " << names[i] << " text was built";
      ASSERT_EQ(stages[i]->text.rfind("#version 300 es\n", 0), 0u) << where;
      std::string report;
      EXPECT_EQ(Validate(stages[i]->text, names[i], report), 0)
          << where << " (" << names[i] << "):\n" << report << "\n" << stages[i]->text;
    }
    ++validated;
  }

  Timeline timeline;
  int validated = 0;
};

}  // namespace

TEST_F(EsShaderValidationTest, EveryShippedPassIsAcceptedAsEs300) {
  ASSERT_TRUE(gPostProcessor->Prepare());
  EXPECT_EQ(gPostProcessor->blend.fragmentShader.GetNode(), gStubLibrary->GetStub("postproc-gaussianblur-blend-web"));
  const std::pair<Pass*, const char*> postProcessing[] = {
      {&gPostProcessor->horizontalFirst, "horizontal-first"},
      {&gPostProcessor->horizontal, "horizontal"},
      {&gPostProcessor->vertical, "vertical"},
      {&gPostProcessor->blend, "blend"},
  };
  for (auto [pass, name] : postProcessing) ExpectValid(*pass, std::string("post-processing pass ") + name);

  ASSERT_TRUE(timeline.Build());
  ASSERT_EQ(timeline.entries.size(), DemoDocuments().size());
  for (size_t i = 0; i < timeline.entries.size(); ++i) {
    const std::string document = DemoDocuments()[i].name;
    Document* loaded = timeline.entries[i].document;
    ASSERT_NE(loaded, nullptr) << document;
    int passes = 0;
    for (Node* graphNode : loaded->graphs.GetNodes())
      for (Node* node : static_cast<Graph*>(graphNode)->nodes.GetNodes())
        if (auto* pass = dynamic_cast<Pass*>(node)) {
          ExpectValid(*pass, document + ": pass '" + pass->GetName() + "'");
          ++passes;
        }
    EXPECT_GT(passes, 0) << document << " has no passes";
  }
  RecordProperty("passes", validated);
}

// The check can fail: the desktop blend stub reads a sampler2DMS, which ES
// 3.00 does not have.
TEST_F(EsShaderValidationTest, TheDesktopBlendStubIsRejectedAsEs300) {
  Pass pass;
  pass.vertexShader.Connect(gStubLibrary->GetStub("postproc-fullscreen-vertex"));
  pass.fragmentShader.Connect(gStubLibrary->GetStub("postproc-gaussianblur-blend"));
  pass.Evaluate();
  ASSERT_NE(pass.GetFragmentSource(), nullptr);
  std::string report;
  EXPECT_NE(Validate(pass.GetFragmentSource()->text, "frag", report), 0) << pass.GetFragmentSource()->text;
  EXPECT_NE(report.find("sampler2DMS"), std::string::npos) << report;
}
