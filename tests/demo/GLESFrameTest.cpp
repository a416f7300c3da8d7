// The shipped demo through the OpenGL ES 3.0 backend on Mesa: the frames of
// tests/golden/frames.txt rendered in-process on an ES 3 context, against
// the desktop backend's picture of the same frame (the player's --frame on
// OpenGL 4.5), within a measured tolerance; the same frame without the glow
// must fall outside it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/DrawingGLES.h"
#include "drawing/ResourceManager.h"
#include "driver/DataFolder.h"
#include "driver/FrameOutput.h"
#include "driver/PostProcessing.h"
#include "driver/Timeline.h"
#include "loader/UnloadDocument.h"
#include "render/Graphics.h"
#include "render/PostProcessor.h"
#include "shaders/StubLibrary.h"
#include "support/GLESTestContext.h"
#include "support/GoldenFrames.h"
#include "support/PngImage.h"

namespace fs = std::filesystem;

namespace {

constexpr int Width = 320, Height = 180;

// Measured over the nine golden frames at 320x180 on llvmpipe: the ES frames
// differ from the desktop ones by a mean of 0.0006 to 0.0029 steps per
// channel and never by more than 1 step (the same rasteriser behind both
// APIs; the resolve before the blend instead of inside it rounds once more).
// Without the glow the eight frames that glow differ by 3 to 203 steps at
// their worst (means 0.06 to 40).
constexpr double MaxMeanDifference = 0.05;  // per channel, 8-bit steps
constexpr int MaxChannelDifference = 2;     // any channel of any pixel

struct Difference {
  double mean = 0;
  int largest = 0;
  bool Within() const { return mean <= MaxMeanDifference && largest <= MaxChannelDifference; }
};

Difference Compare(const PngImage& a, const PngImage& b) {
  Difference d;
  long total = 0;
  const size_t pixels = a.pixels.size() / 4;
  for (size_t i = 0; i < pixels; ++i)
    for (int c = 0; c < 3; ++c) {
      const int delta = std::abs(int(a.pixels[i * 4 + c]) - int(b.pixels[i * 4 + c]));
      total += delta;
      d.largest = std::max(d.largest, delta);
    }
  d.mean = double(total) / double(pixels * 3);
  return d;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class GLESFrameTest : public GLESTestContext {
 protected:
  void SetUp() override {
    GLESTestContext::SetUp();
    folder = fs::temp_directory_path() / ("gles_frame_test_" + std::to_string(getpid()));
    fs::create_directories(folder);
    InitGraphics(new DrawingGLES());
    gDrawing->ResetState();
    SetDataFolder(DEMO_SOURCE_DIR "/data/");
    LoadStubs();
    ASSERT_TRUE(gPostProcessor->Prepare());
    output = gResourceManager->CreateRenderTargetTexture(Width, Height, RGBA8, false);
    outputFramebuffer = gDrawing->CreateFramebuffer(0, output->handle, false, false);
    frameOutput.Use(std::make_unique<RenderTarget>(vec2{Width, Height}), outputFramebuffer);
    gDrawing->SetViewport(0, 0, Width, Height, 0, 1);
    ASSERT_TRUE(timeline.Build());
  }
  void TearDown() override {
    for (TimelineEntry& entry : timeline.entries) UnloadDocument(entry.document);
    frameOutput.Release();
    gDrawing->DestroyFramebuffer(outputFramebuffer);
    gResourceManager->DestroyTexture(output);
    ShutdownGraphics();
    SetDataFolder("data/");
    if (!HasFailure()) fs::remove_all(folder);
    GLESTestContext::TearDown();
  }

  // The frame of demo time t as the player renders it, rows top first.
  PngImage RenderES(float t) {
    RenderFrame(timeline, frameOutput, t);
    std::vector<uint8_t> bottomFirst(size_t(Width * Height * 4));
    gDrawing->ReadPixels(outputFramebuffer, Width, Height, bottomFirst.data());
    PngImage image{Width, Height, std::vector<uint8_t>(bottomFirst.size())};
    const size_t row = size_t(Width * 4);
    for (int y = 0; y < Height; ++y)
      std::copy_n(&bottomFirst[size_t(Height - 1 - y) * row], row, &image.pixels[size_t(y) * row]);
    return image;
  }

  // The desktop backend's picture: the player's --frame on OpenGL 4.5.
  bool RenderDesktop(const GoldenFrame& frame, PngImage& image) {
    const fs::path out = folder / (frame.name + ".png");
    const std::string command = "cd '" DEMO_SOURCE_DIR "' && SDL_VIDEODRIVER=offscreen '" DEMO_BINARY_DIR
                                "/demoplayer' --frame " + frame.time + " --out '" + out.string() + "' --size " +
                                std::to_string(Width) + "x" + std::to_string(Height) + " > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && ReadPng(out, image);
  }

  fs::path folder;
  Timeline timeline;
  FrameOutput frameOutput;
  Texture* output = nullptr;
  uint32_t outputFramebuffer = 0;
};

}  // namespace

TEST_F(GLESFrameTest, GoldenFramesMatchTheDesktopBackendAndFailWithoutTheGlow) {
  const std::vector<GoldenFrame> frames = ReadGoldenFrames();
  ASSERT_GE(frames.size(), 6u);
  std::vector<PngImage> desktop(frames.size()), es(frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(frames[i].name);
    ASSERT_TRUE(RenderDesktop(frames[i], desktop[i])) << "the player failed to render the frame";
    ASSERT_EQ(desktop[i].width, Width);
    es[i] = RenderES(std::stof(frames[i].time));
    const Difference d = Compare(es[i], desktop[i]);
    EXPECT_TRUE(d.Within()) << "mean " << d.mean << " (limit " << MaxMeanDifference << "), largest " << d.largest
                            << " (limit " << MaxChannelDifference << ")";
  }

  // The same frames with the glow taken out of the blend: every frame the glow
  // shows in must now fail, and most frames glow.
  std::string noGlow = ReadText(DEMO_SOURCE_DIR "/data/engine/postproc-gaussianblur-blend-web.shader");
  const size_t at = noGlow.find("glow * 0.85");
  ASSERT_NE(at, std::string::npos);
  noGlow.replace(at, 11, "glow * 0.0");
  gStubLibrary->AddStub("postproc-gaussianblur-blend-web", noGlow);
  size_t glowing = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(frames[i].name);
    const PngImage withoutGlow = RenderES(std::stof(frames[i].time));
    if (Compare(withoutGlow, es[i]).Within()) continue;  // nothing glows in this frame
    ++glowing;
    const Difference d = Compare(withoutGlow, desktop[i]);
    EXPECT_FALSE(d.Within()) << "without the glow: mean " << d.mean << ", largest " << d.largest;
  }
  EXPECT_GT(glowing, frames.size() / 2);
}
