// The installed keyboard layouts with a character-to-key table each, for converting text typed
// on the wrong layout into what the same keys give on another.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "foundation/languages.h"

// A layout handle: the language id in the low word, a tag of the layout's name in the high word.
using THKL = uint32_t;

// Bits of a key-scan entry above the virtual key in the low byte.
constexpr int16_t KeyScanShift = 0x100;
constexpr int16_t KeyScanCtrl = 0x200;
constexpr int16_t KeyScanAlt = 0x400;

class TLayout {
 public:
  TLayout(const TKeyboardLayoutName& name, const std::vector<TKeyCharacter>& keys);

  THKL Handle = 0;
  TKeyboardLayoutName Name;
  std::string LanguageName;
  // Indexed by a byte of the layout's code page: the key that types it, or -1.
  std::array<int16_t, 256> KeyScan;
  int32_t Charset = 0;
  int CodePage = 1252;  // the page of the bytes in KeyScan and KeyChars

  TLangId LangId() const { return TLangId(Handle & 0xFFFF); }
  // The byte that a key types on this layout (Level 0 plain, 1 with Shift), or -1.
  int KeyChar(int virtualKey, int level) const;

 private:
  std::array<std::array<int16_t, 2>, 256> KeyChars_;
};

class TLayoutManager {
 public:
  TLayoutManager() = default;

  void LoadLayouts();
  void Refresh();
  int GetCount() const { return static_cast<int>(Layouts_.size()); }
  TLayout& GetLayout(int index) { return *Layouts_.at(static_cast<size_t>(index)); }
  int GetCurrentIndex() const { return CurrentIndex_; }
  int FindByLanguage(TLangId langId) const;
  // The byte that the key typing Ch on Source gives on Target.
  static uint8_t TranslateChar(uint8_t ch, const TLayout& source, const TLayout& target);
  // The active layout's handle; 0 with no keyboard backend.
  THKL GetActiveLayout() const;

 private:
  std::vector<std::unique_ptr<TLayout>> Layouts_;
  int CurrentIndex_ = 0;
};

extern TLayoutManager* LayoutManager;

// The language of an XKB layout name ("us", "ru", "de" with a variant); 0 when unknown.
TLangId LangIdOfXkbLayout(const TKeyboardLayoutName& name);
// The handle a layout of that name gets.
THKL LayoutHandle(const TKeyboardLayoutName& name);
