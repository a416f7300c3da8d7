// The window rules that need no window system, shared by every window.
#include "platform/DisplayWindow.h"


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
