#include "driver/Session.h"

#include <cstdio>

#include "base/Logger.h"
#include "drawing/DrawingAPI.h"
#include "driver/BuildReport.h"
#include "driver/DemoContent.h"
#include "driver/PostProcessing.h"
#include "loader/UnloadDocument.h"
#include "render/Graphics.h"
#include "render/PostProcessor.h"
#include "shaders/StubLibrary.h"

namespace {

// The loading bar's steps: stubs, post-processing, each document, then the
// warm-up frame of each entry.
float LoadingSteps() { return 2.0f + 2.0f * float(DemoDocuments().size()); }

}  // namespace

Session::~Session() {
  if (!graphicsStarted) return;
  output.Release();
  ShutdownGraphics();
}

void Session::UseWindow(std::unique_ptr<DisplayWindow> openWindow, int renderWidth, int renderHeight) {
  window = std::move(openWindow);
  output.Resize(renderWidth, renderHeight, *window);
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
  window->Present();
}

void Session::ShowWarmUpProgress(size_t done, size_t total) {
  const float documents = float(DemoDocuments().size());
  DrawLoadingBar((2.0f + documents * (1.0f + float(done) / float(total ? total : 1))) / LoadingSteps());
}

bool Session::ViewerQuit() {
  if (viewerQuit) return true;
  while (window->PumpMessage()) {
  }
  viewerQuit = window->QuitRequested() || window->EscapeState();
  return viewerQuit;
}

void Session::StartGraphics() {
  InitGraphics();
  graphicsStarted = true;
  gDrawing->ResetState();
}

bool Session::LoadDone(bool loadTimeline) const {
  return loadSteps >= 2 + (loadTimeline ? DemoDocuments().size() : 0);
}

void Session::ShowLoadProgress() { DrawLoadingBar(loadSteps == 0 ? 0.05f : float(loadSteps) / LoadingSteps()); }

bool Session::LoadNext(const LoadStop& stop) {
  const size_t step = loadSteps++;
  if (step == 0) {
    LoadStubs();
    return true;
  }
  if (step == 1) {
    const bool prepared = gPostProcessor->Prepare(stop);  // compile now rather than in the first frame
    if (viewerQuit || (stop && stop())) return false;
    // A missing stub's own message ("stub is nullptr") does not say which.
    if (!prepared && !MissingPostProcessingStubs().empty())
      Log(Warning, LOG_LOCATION("Session::Load"), "Post-processing stub missing: %s", MissingPostProcessingStubs().c_str());
    else if (!prepared && !FailingPostProcessingStubs(gPostProcessor, gStubLibrary).empty())
      Log(Warning, LOG_LOCATION("Session::Load"), "Post-processing stub does not build: %s",
          FailingPostProcessingStubs(gPostProcessor, gStubLibrary).c_str());
    output.Create(*window);
    return true;
  }
  if (stop && stop()) return false;
  return timeline.AddNext(stop);
}

bool Session::Load(bool showLoadingBar, bool loadTimeline, const LoadStop& stopWithoutBar) {
  StartGraphics();
  LoadStop stop = stopWithoutBar;
  if (showLoadingBar) stop = [this] { return ViewerQuit(); };
  if (showLoadingBar) ShowLoadProgress();
  while (!LoadDone(loadTimeline)) {
    if (!LoadNext(stop)) return false;
    if (showLoadingBar) ShowLoadProgress();
  }
  return true;
}

void Session::FitOutputToWindow() { output.FitToWindow(*window); }

void Session::SetRenderSize(int renderWidth, int renderHeight) { output.Resize(renderWidth, renderHeight, *window); }

void Session::RestartGraphics() {
  // Deleting the lost objects' names reaches no GL object: each is gone already.
  for (TimelineEntry& entry : timeline.entries) UnloadDocument(entry.document);
  timeline = Timeline();
  output.Release();
  ShutdownGraphics();
  loadSteps = 0;
  StartGraphics();
}

void Session::RenderFrame(float t) { ::RenderFrame(timeline, output, t); }

void Session::ReadPixels(uint8_t* pixels) {
  gDrawing->ReadPixels(output.Framebuffer(), output.Width(), output.Height(), pixels);
}
