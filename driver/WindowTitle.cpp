/*
 * Rewrites the title when it is due and returns true then, so the caller need not touch the window
 * on other frames.
 */
#include "driver/WindowTitle.h"

#include <cstdio>

bool WindowTitle::FrameShown(double now, float demoTime, const char* scene, bool fullscreen) {
  if (fullscreen) {
    const bool changed = !wasFullscreen;
    wasFullscreen = true;
    // Below 0 means that no interval is running.
    intervalStart = -1;
    if (changed) std::snprintf(text, sizeof text, "demoplayer");
    return changed;
  }
  if (wasFullscreen || intervalStart < 0) {
    // Counting starts afresh: the first title has no rate yet.
    wasFullscreen = false;
    intervalStart = now;
    framesInInterval = 0;
    std::snprintf(text, sizeof text, "demoplayer - %s - %.1f s", scene ? scene : "-", double(demoTime));
    return true;
  }
  ++framesInInterval;
  const double elapsed = now - intervalStart;
  if (elapsed < RefreshSeconds) return false;
  // 15 frames counted over 0.25 s show as 60.0 fps.
  std::snprintf(text, sizeof text, "demoplayer - %s - %.1f s - %.1f fps", scene ? scene : "-", double(demoTime),
                framesInInterval / elapsed);
  intervalStart = now;
  framesInInterval = 0;
  return true;
}
