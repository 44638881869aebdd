/*
 * Serves key tables: a table set by SetKeys wins; otherwise "us" with any variant and "ru" with no
 * variant are built from fixed strings, and any other layout gets an empty table. A fixed table
 * pairs each typing-block key with its plain and shifted character, then adds a few extra keys,
 * only one of which appears on the shifted level.
 */
#include "platform/fake/keyboard_fake.h"

#include <string_view>

namespace {

// The keys of the typing block, left to right and top to bottom, by their US virtual-key codes.
constexpr int KeyOrder[] = {0xC0, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 0xBD, 0xBB,
                            'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', 0xDB, 0xDD, 0xDC,
                            'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', 0xBA, 0xDE,
                            'Z', 'X', 'C', 'V', 'B', 'N', 'M', 0xBC, 0xBE, 0xBF};
constexpr size_t KeyCount = sizeof KeyOrder / sizeof KeyOrder[0];

constexpr std::u32string_view UsPlain = U"`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./";
constexpr std::u32string_view UsShift = U"~!@#$%^&*()_+QWERTYUIOP{}|ASDFGHJKL:\"ZXCVBNM<>?";
constexpr std::u32string_view RuPlain = U"ё1234567890-=йцукенгшщзхъ\\фывапролджэячсмитьбю.";
constexpr std::u32string_view RuShift = U"Ё!\"№;%:?*()_+ЙЦУКЕНГШЩЗХЪ/ФЫВАПРОЛДЖЭЯЧСМИТЬБЮ,";
// These asserts keep all four strings as long as KeyOrder, so position i of each string is the
// character of key i.
static_assert(UsPlain.size() == KeyCount && UsShift.size() == KeyCount);
static_assert(RuPlain.size() == KeyCount && RuShift.size() == KeyCount);

}  // namespace

// Names are compared whole, layout and variant together; setting the same name again replaces its
// table.
void TFakeKeyboardLayouts::SetKeys(const TKeyboardLayoutName& layout, std::vector<TKeyCharacter> keys) {
  for (auto& entry : Custom_)
    if (entry.first == layout) {
      entry.second = std::move(keys);
      return;
    }
  Custom_.emplace_back(layout, std::move(keys));
}

std::vector<TKeyCharacter> TFakeKeyboardLayouts::KeyCharacters(const TKeyboardLayoutName& layout) {
  for (const auto& entry : Custom_)
    if (entry.first == layout) return entry.second;
  std::u32string_view plain, shift;
  if (layout.Layout == "us") {
    plain = UsPlain;
    shift = UsShift;
  } else if (layout.Layout == "ru" && layout.Variant.empty()) {
    plain = RuPlain;
    shift = RuShift;
  } else {
    return {};
  }
  std::vector<TKeyCharacter> keys;
  // Level 0 is plain and level 1 shifted: position 1 gives key '1' with '1' and '!' in the US
  // table.
  for (size_t i = 0; i < KeyCount; ++i) {
    keys.push_back({KeyOrder[i], 0, plain[i]});
    keys.push_back({KeyOrder[i], 1, shift[i]});
  }
  // The keys that type the same on both levels.
  for (const TKeyCharacter k : {TKeyCharacter{0x20, 0, U' '}, TKeyCharacter{0x20, 1, U' '},
                                TKeyCharacter{0x0D, 0, U'\r'}, TKeyCharacter{0x09, 0, U'\t'},
                                TKeyCharacter{0x08, 0, U'\b'}, TKeyCharacter{0x1B, 0, U'\x1b'}})
    keys.push_back(k);
  return keys;
}
