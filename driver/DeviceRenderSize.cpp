#include "driver/DeviceRenderSize.h"

#include <algorithm>

#include "base/Logger.h"

RenderSize FitRenderSizeToDevice(Session& session, FrameLoop& loop, const char* forceHint) {
  const RenderSize own{session.width, session.height};
  float firstSeconds = 0;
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
    if (first.width == 0) {
      first = size;
      firstSeconds = slowest;
    }
    return slowest;
  };
  const RenderSize chosen = ChooseRenderSize(own, frameSeconds);
  if (chosen == first || first.width == 0) {
    // The first size kept up (or nothing was measured): back to the own size.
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
      "Rendering at %dx%d, scaled to the screen: %dx%d ran at %.1f fps on this device (30 wanted); "
      "%s forces a size",
      chosen.width, chosen.height, first.width, first.height, firstSeconds > 0 ? 1.0 / firstSeconds : 0.0, forceHint);
  return chosen;
}
