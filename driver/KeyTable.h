// The player's keys: one table from which the frame loop takes what a press
// does and from which the key list of --help, of the README and of the
// screen (? or F1) is written. A key with Shift takes the row with Shift
// where there is one, else the row without.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "platform/DisplayWindow.h"

enum class Command : uint8_t {
  Pause, SeekBack, SeekForward, SeekBackShort, SeekForwardShort, PreviousScene, NextScene, Restart,
  VolumeDown, VolumeUp, Mute, Fullscreen, StatusLine, KeyList, Shot, Reload, Quit
};
inline constexpr int CommandCount = int(Command::Quit) + 1;

struct KeyBinding {
  Key key;
  bool shift;          // only with Shift held
  Command command;
  const char* name;    // the key as the list names it
  const char* does;    // what it does; none: listed on the line of the row above (9 and 0: down / up)
  bool desktopOnly;    // the web page has no use for it (its own controls set the volume)
};

inline constexpr KeyBinding KeyBindings[] = {
    {Key::Space, false, Command::Pause, "Space", "pause / resume", false},
    {Key::P, false, Command::Pause, "p", nullptr, false},
    {Key::Left, false, Command::SeekBack, "Left", "seek 5 s back / on", false},
    {Key::Right, false, Command::SeekForward, "Right", nullptr, false},
    {Key::Left, true, Command::SeekBackShort, "Shift+Left", "seek 1 s back / on", false},
    {Key::Right, true, Command::SeekForwardShort, "Shift+Right", nullptr, false},
    {Key::PageUp, false, Command::PreviousScene, "Page Up", "this scene's start (in its first 2 s: the previous)",
     false},
    {Key::PageDown, false, Command::NextScene, "Page Down", "next scene", false},
    {Key::Home, false, Command::Restart, "Home", "start again", false},
    {Key::Digit9, false, Command::VolumeDown, "9", "volume down / up", true},
    {Key::Digit0, false, Command::VolumeUp, "0", nullptr, true},
    {Key::M, false, Command::Mute, "m", "mute / unmute", true},
    {Key::F, false, Command::Fullscreen, "f", "fullscreen / window", false},
    {Key::O, false, Command::StatusLine, "o", "time, scene and frame rate on screen / off", false},
    {Key::Question, false, Command::KeyList, "?", "this list on screen / off", false},
    {Key::F1, false, Command::KeyList, "F1", nullptr, false},
    {Key::F12, false, Command::Shot, "F12", "save the picture as shot-NNNN.png", true},
    {Key::R, false, Command::Reload, "r", "reload documents and stubs (with --watch)", true},
    {Key::Escape, false, Command::Quit, "Escape", "quit", false},
    {Key::Q, false, Command::Quit, "q", nullptr, false},
};

// Every key and every command has a row, and the first row starts a line.
constexpr bool KeyTableIsComplete() {
  for (int key = 0; key < KeyCount; ++key) {
    bool bound = false;
    for (const KeyBinding& row : KeyBindings) bound = bound || int(row.key) == key;
    if (!bound) return false;
  }
  for (int command = 0; command < CommandCount; ++command) {
    bool bound = false;
    for (const KeyBinding& row : KeyBindings) bound = bound || int(row.command) == command;
    if (!bound) return false;
  }
  return KeyBindings[0].does != nullptr;
}
static_assert(KeyTableIsComplete(), "a key or command without a row, or a first row without a line of its own");

// The command a press gives; false for a key that has none.
bool CommandOf(const KeyPress& press, Command& command);

// One line of the key list: a command's keys ("Space, p") and what it does.
struct KeyListLine {
  std::string keys, does;
};
// Without desktop, the rows the web page lacks are left out.
std::vector<KeyListLine> KeyListLines(bool desktop = true);

// The key list as text, one line per command: its keys, then what it does
// in columns ("  Space, p                 pause / resume\n").
std::string KeyListText(bool desktop = true);
