#include "driver/Session.h"

#include <cstdio>

#include "base/Logger.h"
#include "drawing/DrawingAPI.h"
#include "nodes/SceneTime.h"
#include "render/Graphics.h"
#include "render/PostProcessor.h"
#include "shaders/StubLibrary.h"

namespace {

// The loading bar's steps: stubs, post-processing, each document, then the
// warm-up frame of each entry.
const float kLoadingSteps = 2.0f + 2.0f * float(std::size(kTimelineDocuments));

}  // namespace

Session::~Session() {
  if (!graphicsStarted) return;
  presentation.Destroy();
  renderTarget.reset();
  ShutdownGraphics();
}

bool Session::OpenWindow(const WindowOptions& windowOptions, std::string& error) {
  width = windowOptions.renderWidth;
  height = windowOptions.renderHeight;
  window = DisplayWindowSDL::Create(windowOptions, error);
  return window != nullptr;
}

bool Session::OpenOffscreen(int renderWidth, int renderHeight) {
  WindowOptions windowOptions;
  windowOptions.renderWidth = renderWidth;
  windowOptions.renderHeight = renderHeight;
  windowOptions.offscreen = true;
  std::string error;
  if (OpenWindow(windowOptions, error)) return true;
  std::fprintf(stderr, "demoplayer: cannot create an off-screen OpenGL 4.5 context: %s\n", error.c_str());
  return false;
}

void Session::DrawLoadingBar(float fraction) {
  // A thin bar in the middle of the window, drawn with scissored clears so
  // that a slow start never shows a frozen black screen.
  int w = window->DrawableWidth(), h = window->DrawableHeight();
  int barWidth = w * 2 / 5, barHeight = h / 180 > 2 ? h / 180 : 2;
  int x = (w - barWidth) / 2, y = (h - barHeight) / 2;
  gDrawing->SetFramebuffer(0);
  gDrawing->Clear(true, false, 0x000000);
  gDrawing->ClearRectangle(x, y, barWidth, barHeight, 0x2a1010);
  gDrawing->ClearRectangle(x, y, static_cast<int>(barWidth * fraction), barHeight, 0xd83a2a);
  gDrawing->Clear(false, false, 0x000000);  // leave the clear colour black
  window->Present(0, w, h);
}

void Session::ShowWarmUpProgress(size_t done, size_t total) {
  const float documents = float(std::size(kTimelineDocuments));
  DrawLoadingBar((2.0f + documents * (1.0f + float(done) / float(total ? total : 1))) / kLoadingSteps);
}

bool Session::ViewerQuit() {
  if (viewerQuit) return true;
  while (window->PumpMessage()) {
  }
  viewerQuit = window->QuitRequested() || window->EscapeState();
  return viewerQuit;
}

bool Session::Load(bool showLoadingBar, bool loadTimeline) {
  InitGraphics();
  graphicsStarted = true;
  gDrawing->ResetState();
  const float steps = kLoadingSteps;
  if (showLoadingBar) DrawLoadingBar(0.05f);
  LoadStubs();
  if (showLoadingBar) DrawLoadingBar(1.0f / steps);
  LoadStop stop;
  if (showLoadingBar) stop = [this] { return ViewerQuit(); };
  const bool prepared = gPostProcessor->Prepare(stop);  // compile now rather than in the first frame
  if (viewerQuit || (showLoadingBar && ViewerQuit())) return false;
  // A missing stub's own message ("stub is nullptr") does not say which.
  if (!prepared && !MissingPostProcessingStubs().empty())
    Log(Warning, L"[Session::Load()]: ", "Post-processing stub missing: %s", MissingPostProcessingStubs().c_str());
  if (showLoadingBar) DrawLoadingBar(2.0f / steps);

  renderTarget = std::make_unique<RenderTarget>(vec2{float(width), float(height)});
  ChooseOutput();

  if (!loadTimeline) return true;
  return timeline.Build(
      [&](size_t done, size_t) {
        if (showLoadingBar) DrawLoadingBar((2.0f + float(done)) / steps);
      },
      stop);
}

void Session::ChooseOutput() {
  bool windowMatches = window->DrawableWidth() == width && window->DrawableHeight() == height &&
                       std::string(window->VideoDriver()) != "offscreen";
  if (!windowMatches && presentation.Create(width, height)) outputFramebuffer = presentation.Framebuffer();
  renderTarget->SetOutputFramebuffer(outputFramebuffer);
}

void Session::FitOutputToWindow() {
  if (outputFramebuffer == 0 && renderTarget) ChooseOutput();
}

void Session::SetRenderSize(int renderWidth, int renderHeight) {
  width = renderWidth;
  height = renderHeight;
  renderTarget->Resize(vec2{float(width), float(height)});
  presentation.Destroy();
  outputFramebuffer = 0;
  ChooseOutput();
}

void Session::RenderFrame(float t) {
  GetFrameEvent().Fire(t);
  gDrawing->SetFramebuffer(outputFramebuffer);
  gDrawing->Clear(true, true, 0);
  timeline.RenderEntry(timeline.entries[timeline.Select(t)], t, renderTarget.get());
}

void Session::ReadPixels(uint8_t* pixels) { gDrawing->ReadPixels(outputFramebuffer, width, height, pixels); }
