/*
 * Keeps the text shown over the picture and lays it out on each draw. Show and FrameShown format
 * into fixed buffers, and Draw later reads those buffers, so the status line is as recent as the
 * last FrameShown call made while it was on. Message age and frame rate are differences of one
 * unsigned millisecond clock, which the caller passes in.
 */
#include "driver/OnScreenDisplay.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <iterator>

#include "driver/DemoContent.h"

OnScreenDisplay::OnScreenDisplay(std::unique_ptr<TextOverlay> overlay, bool desktop) : overlay(std::move(overlay)) {
  keyLines = KeyListLines(desktop);
}

void OnScreenDisplay::Show(uint32_t now, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // Longer text is cut to 255 characters and still ends in a null.
  std::vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  messageShownAt = now;
  hasMessage = true;
}

float OnScreenDisplay::MessageOpacity(uint32_t now) const {
  if (!hasMessage) return 0;
  // Unsigned subtraction stays right when the clock wraps: shown at 4294967290, an age asked for
  // at 10 is 16.
  const uint32_t age = now - messageShownAt;
  if (age <= ShownMilliseconds) return 1;
  if (age >= ShownMilliseconds + FadeMilliseconds) return 0;
  // An age of 2250 gives 1 - 250 / 500 = 0.5.
  return 1.0f - float(age - ShownMilliseconds) / float(FadeMilliseconds);
}

void OnScreenDisplay::Describe(char* text, size_t capacity, float t, size_t entry, float total) const {
  const char* scene = entry < DemoDocuments().size() ? DemoDocuments()[entry].scene.c_str() : "-";
  std::snprintf(text, capacity, "%.1f / %.1f s  %s", double(t), double(total), scene);
}

void OnScreenDisplay::FrameShown(uint32_t now, float t, size_t entry, float total) {
  ++framesInInterval;
  const uint32_t elapsed = now - rateIntervalStart;
  if (elapsed >= 500) {
    // A start of 0 means no interval has been opened yet, so elapsed would count from the clock's
    // zero; the rate stays 0 until a real interval closes. 30 frames in 500 ms then give 60.
    rate = rateIntervalStart == 0 ? 0 : float(framesInInterval) * 1000.0f / float(elapsed);
    rateIntervalStart = now;
    framesInInterval = 0;
  }
  if (!statusLine) return;
  char where[192];
  Describe(where, sizeof where, t, entry, total);
  if (gpuMilliseconds < 0) std::snprintf(status, sizeof status, "%s  %.1f fps", where, double(rate));
  else std::snprintf(status, sizeof status, "%s  %.1f fps  GPU %.1f ms", where, double(rate), double(gpuMilliseconds));
}

bool OnScreenDisplay::Draw(uint32_t now, uint32_t framebuffer, int width, int height) {
  if (!overlay) return false;
  // Forgetting a faded message keeps it from coming back when the unsigned age wraps round.
  if (hasMessage && MessageOpacity(now) == 0) hasMessage = false;
  overlay->Begin();
  // Readable from across the room at 1080 lines, legible at 180.
  const float size = std::clamp(float(height) / 30.0f, 12.0f, 48.0f);
  const float margin = size * 0.6f, line = TextOverlay::LineHeight(size);
  float y = margin;
  if (statusLine) {
    overlay->Add(status, margin, y, size, 1.0f);
    y += line;
  }
  if (hasMessage) overlay->Add(message, margin, y, size, MessageOpacity(now));
  // Dividing by line / size, the line height per unit of text size, turns the height available per
  // row into a text size.
  if (keyList) {
    // Centred in two columns, smaller where the window is too low for every line.
    const float listSize = std::min(size, (float(height) - 2 * margin) / float(keyLines.size()) / (line / size));
    const float listLine = TextOverlay::LineHeight(listSize), gap = listSize;
    float keysWidth = 0, doesWidth = 0;
    for (const KeyListLine& row : keyLines) {
      keysWidth = std::max(keysWidth, TextOverlay::Width(row.keys.c_str(), listSize));
      doesWidth = std::max(doesWidth, TextOverlay::Width(row.does.c_str(), listSize));
    }
    // The margin wins over centring when the columns are wider than the window, so the key names
    // stay visible.
    const float left = std::max(margin, (float(width) - keysWidth - gap - doesWidth) / 2);
    float top = std::max(margin, (float(height) - listLine * float(keyLines.size())) / 2);
    for (const KeyListLine& row : keyLines) {
      overlay->Add(row.keys.c_str(), left, top, listSize, 1.0f);
      overlay->Add(row.does.c_str(), left + keysWidth + gap, top, listSize, 1.0f);
      top += listLine;
    }
  }
  return overlay->Draw(framebuffer, width, height);
}

void OnScreenDisplay::WarmUp(uint32_t framebuffer, int width, int height) {
  if (!overlay) return;
  overlay->Begin();
  overlay->Add("0", 0, 0, 12.0f, 1.0f);
  overlay->Draw(framebuffer, width, height);
}
