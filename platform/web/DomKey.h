// The browser's names of the player's keys: a KeyboardEvent.key value to the
// Key it stands for. The page's window (CanvasWindow) asks it for every key
// press.
#pragma once

#include "platform/DisplayWindow.h"

// The player's key (besides Escape) for a browser's KeyboardEvent.key value;
// false for any other.
bool KeyFromDomKey(const char* domKey, Key& key);
