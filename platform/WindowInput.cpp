// The window rules that need no window system, shared by every window.
#include "platform/DisplayWindow.h"

#include <cstring>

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
  } Keys[] = {
      {" ", Key::Space},   {"ArrowLeft", Key::Left}, {"ArrowRight", Key::Right}, {"PageUp", Key::PageUp},
      {"PageDown", Key::PageDown}, {"Home", Key::Home}, {"q", Key::Q}, {"Q", Key::Q}, {"f", Key::F}, {"F", Key::F},
      {"p", Key::P},       {"P", Key::P},           {"o", Key::O},             {"O", Key::O},
      {"?", Key::Question}, {"F1", Key::F1},
  };
  for (const auto& entry : Keys)
    if (std::strcmp(domKey, entry.name) == 0) {
      key = entry.key;
      return true;
    }
  return false;
}
