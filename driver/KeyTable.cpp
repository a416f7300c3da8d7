/*
 * Finds the command for a key press and lays out the key list, both by walking KeyBindings in
 * order.
 */
#include "driver/KeyTable.h"

#include <algorithm>

namespace {

const KeyBinding* Find(Key key, bool shift) {
  for (const KeyBinding& row : KeyBindings)
    if (row.key == key && row.shift == shift) return &row;
  return nullptr;
}

}  // namespace

bool CommandOf(const KeyPress& press, Command& command) {
  const KeyBinding* row = Find(press.key, press.shift);
  // Shift+p has no row of its own and so pauses like p.
  if (!row && press.shift) row = Find(press.key, false);
  if (!row) return false;
  command = row->command;
  return true;
}

std::vector<KeyListLine> KeyListLines(bool desktop) {
  std::vector<KeyListLine> lines;
  for (const KeyBinding& row : KeyBindings) {
    if (row.desktopOnly && !desktop) continue;
    // A row without a text joins the line before it, so it needs the same desktopOnly as that
    // line's row: 0 without 9 would land behind Home.
    if (row.does) lines.push_back({row.name, row.does});
    else if (!lines.empty()) lines.back().keys += std::string(", ") + row.name;
  }
  return lines;
}

std::string KeyListText(bool desktop) {
  const std::vector<KeyListLine> lines = KeyListLines(desktop);
  size_t column = 0;
  // The longest keys, "Shift+Left, Shift+Right", take 23 characters, which makes the column 25.
  for (const KeyListLine& line : lines) column = std::max(column, line.keys.size() + 2);
  std::string text;
  for (const KeyListLine& line : lines)
    text += "  " + line.keys + std::string(column - line.keys.size(), ' ') + line.does + "\n";
  return text;
}
