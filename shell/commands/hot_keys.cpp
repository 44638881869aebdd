/*
 * Turns the hot-key table, from a resource or from given bytes, into two index-aligned lists, Keys
 * and Commands, and answers lookups in both directions. Load reads N little-endian key words
 * followed by N command ids. FindCommand scans Keys in order, while FindHotKey binary-searches
 * Commands and so depends on the table being sorted by command id. HotKeyToText splits a word into
 * its shift byte, first stroke and second stroke, and renders each stroke as Qt's portable
 * key-sequence text. GetHotKeyManager creates one shared manager on first use, and
 * FreeHotKeyManager deletes it.
 */
#include "shell/commands/hot_keys.h"

#include <QKeySequence>

#include "platform/byte_order.h"
#include "platform/key_input.h"
#include "platform/resources.h"

// Null until GetHotKeyManager first runs, and null again after FreeHotKeyManager.
THotKeyManager* HotKeyManager = nullptr;

namespace {

// The Qt key whose name the shortcut text shows for a virtual key; keypad keys add the keypad flag.
QKeyCombination QtKeyOfVirtualKey(uint8_t key) {
  // Letters and digits use the same codes as Qt's key values, so they pass straight through: 'K'
  // (0x4B) becomes Qt::Key_K.
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return Qt::Key(key);
  // Function keys are contiguous in both schemes, so F5 is Key_F1 plus the offset 4.
  if (key >= vk::F1 && key <= vk::F24) return Qt::Key(Qt::Key_F1 + (key - vk::F1));
  // Numpad digits become the ordinary digit keys with the keypad flag, which StrokeText keeps in
  // the modifiers.
  if (key >= vk::Numpad0 && key <= vk::Numpad0 + 9)
    return QKeyCombination(Qt::KeypadModifier, Qt::Key(Qt::Key_0 + (key - vk::Numpad0)));
  switch (key) {
    case vk::Back: return Qt::Key_Backspace;
    case vk::Tab: return Qt::Key_Tab;
    case 0x0C: return Qt::Key_Clear;
    case vk::Return: return Qt::Key_Enter;
    case vk::Pause: return Qt::Key_Pause;
    case vk::Escape: return Qt::Key_Escape;
    case vk::Space: return Qt::Key_Space;
    case vk::Prior: return Qt::Key_PageUp;
    case vk::Next: return Qt::Key_PageDown;
    case vk::End: return Qt::Key_End;
    case vk::Home: return Qt::Key_Home;
    case vk::Left: return Qt::Key_Left;
    case vk::Up: return Qt::Key_Up;
    case vk::Right: return Qt::Key_Right;
    case vk::Down: return Qt::Key_Down;
    case vk::Insert: return Qt::Key_Insert;
    case vk::Delete: return Qt::Key_Delete;
    case vk::Apps: return Qt::Key_Menu;
    case vk::Multiply: return QKeyCombination(Qt::KeypadModifier, Qt::Key_Asterisk);
    case vk::Add: return QKeyCombination(Qt::KeypadModifier, Qt::Key_Plus);
    case vk::Subtract: return QKeyCombination(Qt::KeypadModifier, Qt::Key_Minus);
    case vk::Decimal: return QKeyCombination(Qt::KeypadModifier, Qt::Key_Period);
    case vk::Divide: return QKeyCombination(Qt::KeypadModifier, Qt::Key_Slash);
    case 0xBA: return Qt::Key_Semicolon;
    case 0xBB: return Qt::Key_Equal;
    case 0xBC: return Qt::Key_Comma;
    case 0xBD: return Qt::Key_Minus;
    case 0xBE: return Qt::Key_Period;
    case 0xBF: return Qt::Key_Slash;
    case 0xC0: return Qt::Key_QuoteLeft;
    case 0xDB: return Qt::Key_BracketLeft;
    case 0xDC: return Qt::Key_Backslash;
    case 0xDD: return Qt::Key_BracketRight;
    case 0xDE: return Qt::Key_Apostrophe;
    default:
      // A raw code that names no key (the table has three) reads as the character of that code.
      return Qt::Key(key >= 0x21 && key < 0x7F ? int(key) : int(Qt::Key_unknown));
  }
}

// Builds the text of one stroke. It joins the keypad flag from the mapping with Shift, Ctrl and
// Alt from the shift byte, then renders the result as portable text such as "Ctrl+K".
std::string StrokeText(uint8_t shift, uint8_t key) {
  QKeyCombination k = QtKeyOfVirtualKey(key);
  Qt::KeyboardModifiers mods = k.keyboardModifiers();
  if (shift & ksShift) mods |= Qt::ShiftModifier;
  if (shift & ksCtrl) mods |= Qt::ControlModifier;
  if (shift & ksAlt) mods |= Qt::AltModifier;
  if (k.key() == Qt::Key_unknown) {
    // No name at all: the shift part and the code.
    std::string text = QKeySequence(QKeyCombination(mods, Qt::Key_A)).toString(QKeySequence::PortableText).toStdString();
    // Rendering with Key_A and dropping the last character leaves only the modifier prefix. For
    // example, Ctrl with code 200 gives "Ctrl+A", then "Ctrl+", then "Ctrl+#200"; with no
    // modifiers the text is just "#200".
    text.pop_back();
    return text + "#" + std::to_string(key);
  }
  return QKeySequence(QKeyCombination(mods, k.key())).toString(QKeySequence::PortableText).toStdString();
}

}  // namespace

THotKeyManager::THotKeyManager() {
  const TResourceData r = LoadNamedResource("HOTKEYTABLE", "HOTKEYTABLE");
  // Load treats null data as zero entries, so the table can be empty.
  Load(r.Data, r.Size);
}

THotKeyManager::THotKeyManager(const uint8_t* data, uint32_t size) { Load(data, size); }

void THotKeyManager::Load(const uint8_t* data, uint32_t size) {
  // Each entry takes 8 bytes: a 4-byte key and a 4-byte command. So 24 bytes give 3 entries, with
  // keys at offsets 0, 4 and 8 and commands at 12, 16 and 20. A trailing partial entry is ignored.
  const uint32_t n = data ? size / 8 : 0;
  for (uint32_t i = 0; i < n; ++i) {
    Keys.AddValue(TListSlot(byteorder::LoadLE32(data + 4 * i)));
    // Commands start after all N keys, at byte 4*N, so entry i of both lists belongs together.
    Commands.AddValue(TListSlot(int32_t(byteorder::LoadLE32(data + 4 * (n + i)))));
  }
}

// Linear scan that returns the command of the first matching entry; a later duplicate of the same
// word is never reached.
int32_t THotKeyManager::FindCommand(THotKeyCode word) const {
  for (int32_t i = 0; i < Keys.GetCount(); ++i)
    if (GetHotKey(i) == word) return GetCommand(i);
  return -1;
}

THotKeyCode THotKeyManager::FindHotKey(int32_t commandId) const {
  // Binary search over Commands; it gives correct answers only when the table is sorted by command
  // id.
  int32_t lo = 0, hi = Commands.GetCount() - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int32_t c = GetCommand(mid);
    if (c < commandId) {
      lo = mid + 1;
    } else if (c > commandId) {
      hi = mid - 1;
    } else {
      // A command may have several keys, so the search steps back to the first equal entry. For
      // example, command 30 at indices 4, 5 and 6, found at mid 5, yields the key at index 4.
      int32_t i = mid;
      while (i > 0 && GetCommand(i - 1) == commandId) --i;
      return GetHotKey(i);
    }
  }
  // 0 means "no key"; callers test the returned word against zero.
  return 0;
}

bool THotKeyManager::IsChordPrefix(THotKeyCode word) const {
  // A zero word never counts as a prefix, even if the table holds a zero entry.
  if (word == 0) return false;
  // Only the first three entries are checked, so chord prefixes must occupy the table's first
  // slots.
  for (int32_t i = 0; i < 3 && i < Keys.GetCount(); ++i)
    if (GetHotKey(i) == word) return true;
  return false;
}

void THotKeyManager::HotKeyToText(THotKeyCode word, std::string& text) {
  // Example: word 0x574B04 has shift 4 (Ctrl), first key 0x4B ('K') and second stroke 0x57 ('W'),
  // giving "Ctrl+K, W". The second stroke is always rendered without modifiers.
  text = StrokeText(uint8_t(word & 0xFF), uint8_t(word >> 8));
  if (const uint8_t second = uint8_t(word >> 16)) text += ", " + StrokeText(0, second);
}

void THotKeyManager::AddHotKeyToCaption(int32_t commandId, const std::string& caption, std::string& result) const {
  const THotKeyCode word = FindHotKey(commandId);
  // A command with no key keeps its caption unchanged.
  if (!word) {
    result = caption;
    return;
  }
  std::string key;
  HotKeyToText(word, key);
  // Qt menus show the text after a tab as the shortcut column.
  result = caption + "\t" + key;
}

THotKeyManager& GetHotKeyManager() {
  // Built on first use; after FreeHotKeyManager, the next call loads the table again.
  if (!HotKeyManager) HotKeyManager = new THotKeyManager();
  return *HotKeyManager;
}

void FreeHotKeyManager() {
  delete HotKeyManager;
  HotKeyManager = nullptr;
}

// Returns an empty string when the command has no key.
std::string CommandHotKeyText(int32_t commandId) {
  const THotKeyCode word = GetHotKeyManager().FindHotKey(commandId);
  std::string text;
  if (word) THotKeyManager::HotKeyToText(word, text);
  return text;
}
