/*
 * Switches the render size and times frames to pick one the device can keep up with. A switch
 * draws each entry once untimed, so that first-draw costs stay out of the timed frames that
 * follow. Timing leaves the session at the last size tried, so the fitting ends with a switch to
 * the chosen size or back to its own.
 */
#include "driver/DeviceRenderSize.h"

#include <algorithm>

#include "base/Logger.h"

void UseRenderSize(Session& session, FrameLoop& loop, RenderSize size) {
  if (size.width == session.output.Width() && size.height == session.output.Height()) return;
  session.SetRenderSize(size.width, size.height);
  for (size_t i = 0; i < session.timeline.entries.size(); ++i) loop.RenderFinished(i);
}

float SlowestFrameAt(Session& session, FrameLoop& loop, RenderSize size) {
  UseRenderSize(session, loop, size);
  float slowest = 0;
  for (size_t i = 0; i < session.timeline.entries.size(); ++i) slowest = std::max(slowest, loop.RenderFinished(i));
  return slowest;
}

RenderSize FitRenderSizeToDevice(Session& session, FrameLoop& loop, const char* forceHint) {
  const RenderSize own{session.output.Width(), session.output.Height()};
  // Set inside the lambda, to tell a choice that rests on timings from one made without any.
  bool measured = false;
  auto frameSeconds = [&](RenderSize size) {
    measured = true;
    return SlowestFrameAt(session, loop, size);
  };
  const RenderSizeChoice choice = ChooseRenderSize(own, frameSeconds);
  const RenderSize chosen = choice.size;
  if (chosen == own || !measured) {
    // The own size keeps up (or nothing was measured): back to it.
    UseRenderSize(session, loop, own);
    return own;
  }
  UseRenderSize(session, loop, chosen);
  // Seconds are printed as a rate, 0.04 s as 25.0 fps; a time of 0 prints 0.0 instead of dividing
  // by zero.
  Log(Warning, LOG_LOCATION("FitRenderSizeToDevice"),
      "Rendering at %dx%d, scaled to the screen: this device draws it at %.1f fps, %dx%d at about %.1f "
      "(30 wanted); %s forces a size",
      chosen.width, chosen.height, choice.seconds > 0 ? 1.0 / choice.seconds : 0.0, choice.larger.width,
      choice.larger.height, choice.largerSeconds > 0 ? 1.0 / choice.largerSeconds : 0.0, forceHint);
  return chosen;
}
