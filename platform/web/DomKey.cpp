/*
 * Finds a key by comparing the browser's name with each table entry in turn; case matters, so
 * letters appear in both cases.
 */
#include "platform/web/DomKey.h"

#include <cstring>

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
  // key is left unwritten here, so callers must test the result first.
  return false;
}
