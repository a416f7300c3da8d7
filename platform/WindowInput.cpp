// The window rules that need no window system, shared by every window.
#include "platform/DisplayWindow.h"

#include <cstring>

LetterboxRect ComputeLetterbox(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight) {
  if (sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0) return {};
  LetterboxRect rect;
  // Compare aspect ratios in integers: target wider than source means bars
  // left and right.
  const int64_t targetByWidth = int64_t{targetWidth} * sourceHeight;
  const int64_t sourceByWidth = int64_t{sourceWidth} * targetHeight;
  if (targetByWidth > sourceByWidth) {
    rect.height = targetHeight;
    rect.width = static_cast<int>((sourceByWidth + sourceHeight / 2) / sourceHeight);
  } else {
    rect.width = targetWidth;
    rect.height = static_cast<int>((int64_t{sourceHeight} * targetWidth + sourceWidth / 2) / sourceWidth);
  }
  rect.x = (targetWidth - rect.width) / 2;
  rect.y = (targetHeight - rect.height) / 2;
  return rect;
}

bool TakeKeyPress(WindowInputState& state, KeyPress& press) {
  if (state.keyCount == 0) return false;
  press = state.keys[0];
  for (int i = 1; i < state.keyCount; ++i) state.keys[i - 1] = state.keys[i];
  --state.keyCount;
  return true;
}

bool TakeEscapeState(WindowInputState& state, bool escapeDownNow) {
  const bool result = escapeDownNow || state.escapePressed;
  state.escapePressed = false;
  return result;
}

bool KeyFromDomKey(const char* domKey, Key& key) {
  static const struct {
    const char* name;
    Key key;
  } kKeys[] = {
      {" ", Key::Space},   {"ArrowLeft", Key::Left}, {"ArrowRight", Key::Right}, {"PageUp", Key::PageUp},
      {"PageDown", Key::PageDown}, {"Home", Key::Home}, {"q", Key::Q}, {"Q", Key::Q}, {"f", Key::F}, {"F", Key::F},
  };
  for (const auto& entry : kKeys)
    if (std::strcmp(domKey, entry.name) == 0) {
      key = entry.key;
      return true;
    }
  return false;
}
