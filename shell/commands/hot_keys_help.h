// The list of the program's hot keys that Help > Hot Keys shows: made from the hot-key table
// itself, so that it always says what the keys do.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "shell/commands/hot_keys.h"

struct THotKeyListEntry {
  int32_t Command = 0;
  std::string Keys;         // every key of the command, "Ctrl+C or Ctrl+Ins"
  std::string Description;  // the command's hint, else its menu caption, else a text of our own
};

// One entry per command of the table (the chord prefixes left out), in the table's order.
std::vector<THotKeyListEntry> HotKeyList(const THotKeyManager& keys);

// The list as an HTML table (UTF-8), for the help page.
std::string HotKeyListHtml(const THotKeyManager& keys);
