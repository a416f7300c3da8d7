/*
 * Decides where a frame's pixels end up and draws one frame there. ChooseFramebuffer hands the
 * render target the framebuffer to write to and creates the presentation objects when window and
 * render size differ. RenderFrame then clears that framebuffer and lets the timeline's entry for
 * the time draw through the render target.
 */
#include "driver/FrameOutput.h"

#include "drawing/DrawingAPI.h"
#include "driver/Timeline.h"
#include "nodes/SceneTime.h"
#include "platform/DisplayWindow.h"

void FrameOutput::Create(const DisplayWindow& window) {
  renderTarget = std::make_unique<RenderTarget>(vec2{float(width), float(height)});
  ChooseFramebuffer(window);
}

void FrameOutput::Use(std::unique_ptr<RenderTarget> target, uint32_t outputFramebuffer) {
  renderTarget = std::move(target);
  // Not stored in presentationFramebuffer, so DestroyPresentation leaves a framebuffer made
  // elsewhere alone.
  framebuffer = outputFramebuffer;
  if (!renderTarget) return;
  renderTarget->SetOutputFramebuffer(framebuffer);
  width = int(renderTarget->GetSize().x);
  height = int(renderTarget->GetSize().y);
}

// On a match framebuffer keeps its value, so it must be 0 beforehand for the window to be picked.
// Earlier presentation objects must be destroyed first too, or their handles would be overwritten
// here.
void FrameOutput::ChooseFramebuffer(const DisplayWindow& window) {
  const bool windowMatches =
      window.DrawableWidth() == width && window.DrawableHeight() == height && !window.Offscreen();
  if (!windowMatches) {
    presentationTexture = gDrawing->CreateRenderTargetTexture(width, height, RGBA8, false);
    presentationFramebuffer = gDrawing->CreateFramebuffer(0, presentationTexture, false, false);
    framebuffer = presentationFramebuffer;
  }
  renderTarget->SetOutputFramebuffer(framebuffer);
}

void FrameOutput::DestroyPresentation() {
  if (presentationFramebuffer) gDrawing->DestroyFramebuffer(presentationFramebuffer);
  if (presentationTexture) gDrawing->DestroyTexture(presentationTexture);
  presentationFramebuffer = presentationTexture = 0;
}

void FrameOutput::FitToWindow(const DisplayWindow& window) {
  // A nonzero framebuffer is a presentation one already or came from Use, so it stays.
  if (framebuffer == 0 && renderTarget) ChooseFramebuffer(window);
}

void FrameOutput::Resize(int newWidth, int newHeight, const DisplayWindow& window) {
  width = newWidth;
  height = newHeight;
  if (!renderTarget) return;  // made at this size by Create
  renderTarget->Resize(vec2{float(width), float(height)});
  DestroyPresentation();
  framebuffer = 0;
  ChooseFramebuffer(window);
}

void FrameOutput::Release() {
  DestroyPresentation();
  renderTarget.reset();
  framebuffer = 0;
}

size_t RenderFrame(const Timeline& timeline, const FrameOutput& output, float t) {
  GetFrameEvent().Fire(t);
  if (gDrawing) {
    gDrawing->SetFramebuffer(output.Framebuffer());
    gDrawing->Clear(true, true, 0);
  }
  // With no entries the output has still been cleared, and 0 is returned without an entry behind
  // it.
  if (timeline.entries.empty()) return 0;
  const size_t index = timeline.Select(t);
  const TimelineEntry& entry = timeline.entries[index];
  GetSceneTimeNode().SetValue(t - entry.start);  // scene-local time
  if (entry.scene && output.Target()) entry.scene->Render(*output.Target());
  return index;
}
