// The program's hot keys: a fixed table (the HOTKEYTABLE resource) binding key words, including
// two-stroke chords such as Ctrl+K then W, to command ids. It answers which command a key stands
// for and which key a command has, for menu captions and hints. Users cannot change it.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/quick_list.h"

// Byte 0 the shift state (1 Shift, 2 Alt, 4 Ctrl), byte 1 the virtual key of the (first) stroke,
// byte 2 the second stroke of a chord (0 for one stroke), byte 3 zero.
using THotKeyCode = uint32_t;

inline THotKeyCode MakeHotKey(uint8_t shift, uint8_t key, uint8_t second = 0) {
  return THotKeyCode(shift & 7) | (THotKeyCode(key) << 8) | (THotKeyCode(second) << 16);
}

class THotKeyManager {
 public:
  // The table from the resource; empty when the resource is missing.
  THotKeyManager();
  // A table of its own (N words followed by N command ids, little-endian), for tests.
  THotKeyManager(const uint8_t* data, uint32_t size);

  int32_t GetCount() const { return Keys.GetCount(); }
  // The command of a word: -1 when the table lacks it, 0 for a chord prefix.
  int32_t FindCommand(THotKeyCode word) const;
  THotKeyCode GetHotKey(int32_t index) const { return THotKeyCode(Keys.GetValue(index)); }
  int32_t GetCommand(int32_t index) const { return int32_t(Commands.GetValue(index)); }
  // The first (menu) word of a command; 0 when it has none.
  THotKeyCode FindHotKey(int32_t commandId) const;
  // Whether the word starts a two-stroke chord (one of the table's first three words).
  bool IsChordPrefix(THotKeyCode word) const;
  // The key's text, such as "Ctrl+K"; a chord is "first, second" with the second stroke unshifted.
  static void HotKeyToText(THotKeyCode word, std::string& text);
  // Caption + TAB + the key text of the command when it has a key; else the caption unchanged.
  void AddHotKeyToCaption(int32_t commandId, const std::string& caption, std::string& result) const;

  TQuickList Keys;
  TQuickList Commands;

 private:
  void Load(const uint8_t* data, uint32_t size);
};

// The program's table, made on the first request and kept until shut-down.
extern THotKeyManager* HotKeyManager;
THotKeyManager& GetHotKeyManager();
void FreeHotKeyManager();

// The key text of a command for captions and hints ("" when the command has no key).
std::string CommandHotKeyText(int32_t commandId);
