// A frame of the shipped demo, once everything is loaded and built, must not
// touch the heap, the on-screen display drawn over it included: every C++
// allocation made while rendering is counted. The
// recording drawing object stands in for the device, since a GL driver (LLVM
// in llvmpipe) allocates on its own account; it takes either shading
// language, so the ES path (resolve blit, web blend stub) is counted too.
#include <gtest/gtest.h>

#include "driver/FrameOutput.h"
#include "driver/FrameStats.h"
#include "driver/OnScreenDisplay.h"
#include "driver/PostProcessing.h"
#include "driver/Timeline.h"
#include "drawing/DrawingAPI.h"
#include "drawing/ResourceManager.h"
#include "render/Graphics.h"
#include "render/PassTimer.h"
#include "render/PostProcessor.h"
#include "support/AllocationCounter.h"
#include "support/NodeTracker.h"
#include "support/RecordingGraphics.h"

class FrameAllocationTest : public RecordingGraphicsTest, public testing::WithParamInterface<ShaderLanguage> {
 protected:
  void SetUp() override {
    RecordingGraphicsTest::SetUp();
    drawing->recording = false;
    drawing->language = GetParam();
  }
  void TearDown() override {
    for (Node* node : tracker.Nodes())
      if (auto* texture = dynamic_cast<TextureNode*>(node)) gResourceManager->DestroyTexture(*texture->GetValue());
    tracker.DestroyNodes();
    frameOutput.Release();
    RecordingGraphicsTest::TearDown();
  }
  void Frame(float t) { RenderFrame(timeline, frameOutput, t); }

  NodeTracker tracker;
  Timeline timeline;
  FrameOutput frameOutput;
};

TEST_P(FrameAllocationTest, RenderingAFrameOfEachSceneAllocatesNothing) {
  gDrawing->ResetState();
  LoadStubs();
  ASSERT_TRUE(gPostProcessor->Prepare());
  // A framebuffer stands in for the window.
  frameOutput.Use(std::make_unique<RenderTarget>(vec2{320, 180}), gDrawing->CreateFramebuffer(0, 0, false, false));
  timeline.Build();
  for (const TimelineEntry& entry : timeline.entries) ASSERT_NE(entry.scene, nullptr);

  // The on-screen display with all it can show: the status line, a message
  // fading (its quads change every frame) and the key list.
  drawing->nextProgram.uniforms = {{1, 0, "uScreenSize"}};
  drawing->nextProgram.attributes = {{2, 0, Position, "aPosition"}, {1, 1, TexCoord, "aTexCoord"}};
  drawing->nextProgram.samplers = {{2, "uAtlas"}};
  OnScreenDisplay display(std::make_unique<TextOverlay>());
  drawing->nextProgram = {};
  display.ToggleStatusLine();
  display.ToggleKeyList();
  uint32_t now = 1000;
  auto frameWithDisplay = [&](float t) {
    Frame(t);
    now += 100;
    display.FrameShown(now, t, timeline.Select(t), timeline.total);
    display.Draw(now, 0, 320, 180);
  };

  for (float start : {2.0f, 12.0f, 30.0f}) {
    display.Show(now - 2000, "paused");
    frameWithDisplay(start);  // the first frame of a scene may still settle caches
    AllocationCounter::Start();
    frameWithDisplay(start + 0.25f);
    frameWithDisplay(start + 0.5f);
    EXPECT_EQ(AllocationCounter::Stop(), 0u) << "frames from " << start << " s";
    EXPECT_GT(display.MessageOpacity(now), 0.0f);
    EXPECT_LT(display.MessageOpacity(now), 1.0f);
  }
}

// --stats's measuring as the frame loop does it: the frame's record, the
// timer queries around its parts and the results of earlier frames.
TEST_P(FrameAllocationTest, MeasuringFramesAndTheirGpuTimeAllocatesNothing) {
  gDrawing->ResetState();
  LoadStubs();
  frameOutput.Use(std::make_unique<RenderTarget>(vec2{320, 180}), 0);
  timeline.Build();
  FrameStats stats(timeline.entries.size());
  PassTimer timer(*gDrawing);
  PassTimer::FrameTimes times;
  auto measured = [&](float t) {
    const size_t entry = timeline.Select(t);
    timer.BeginFrame(stats.BeginFrame(t, entry, 0));
    gPassTimer = &timer;
    Frame(t);
    gPassTimer = nullptr;
    timer.EndFrame();
    while (timer.TakeFinished(times)) stats.AddGpu(times);
    stats.Add(entry, 0.016f);
  };
  for (float start : {2.0f, 12.0f, 30.0f}) {
    measured(start);
    AllocationCounter::Start();
    for (int i = 1; i <= 8; ++i) measured(start + 0.05f * i);
    EXPECT_EQ(AllocationCounter::Stop(), 0u) << "frames from " << start << " s";
  }
  EXPECT_EQ(stats.GpuFrames(), 27u);
}

INSTANTIATE_TEST_SUITE_P(Languages, FrameAllocationTest,
                         testing::Values(ShaderLanguage::Glsl450, ShaderLanguage::GlslEs300),
                         [](const testing::TestParamInfo<ShaderLanguage>& info) {
                           return info.param == ShaderLanguage::Glsl450 ? "Desktop" : "ES";
                         });
