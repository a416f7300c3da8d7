#include "driver/DeviceRenderSize.h"

#include <algorithm>

#include "base/Logger.h"

RenderSize FitRenderSizeToDevice(Session& session, FrameLoop& loop, const char* forceHint) {
  const RenderSize own{session.width, session.height};
  RenderSize first{0, 0};
  auto frameSeconds = [&](RenderSize size) {
    const bool resized = size.width != session.width || size.height != session.height;
    if (resized) {
      session.SetRenderSize(size.width, size.height);
      loop.SetOutput({session.renderTarget.get(), session.outputFramebuffer, session.width, session.height});
    }
    float slowest = 0;
    for (size_t i = 0; i < session.timeline.entries.size(); ++i) {
      if (resized) loop.RenderFinished(i);  // the new size's first use
      slowest = std::max(slowest, loop.RenderFinished(i));
    }
    if (first.width == 0) first = size;
    return slowest;
  };
  const RenderSizeChoice choice = ChooseRenderSize(own, frameSeconds);
  const RenderSize chosen = choice.size;
  if (chosen == own || first.width == 0) {
    // The own size keeps up (or nothing was measured): back to it.
    if (session.width != own.width || session.height != own.height) {
      session.SetRenderSize(own.width, own.height);
      loop.SetOutput({session.renderTarget.get(), session.outputFramebuffer, session.width, session.height});
      for (size_t i = 0; i < session.timeline.entries.size(); ++i) loop.RenderFinished(i);
    }
    return own;
  }
  if (chosen.width != session.width || chosen.height != session.height) {
    session.SetRenderSize(chosen.width, chosen.height);
    loop.SetOutput({session.renderTarget.get(), session.outputFramebuffer, session.width, session.height});
    for (size_t i = 0; i < session.timeline.entries.size(); ++i) loop.RenderFinished(i);
  }
  Log(Warning, LOG_LOCATION("FitRenderSizeToDevice"),
      "Rendering at %dx%d, scaled to the screen: this device draws it at %.1f fps, %dx%d at about %.1f "
      "(30 wanted); %s forces a size",
      chosen.width, chosen.height, choice.seconds > 0 ? 1.0 / choice.seconds : 0.0, choice.larger.width,
      choice.larger.height, choice.largerSeconds > 0 ? 1.0 / choice.largerSeconds : 0.0, forceHint);
  return chosen;
}
