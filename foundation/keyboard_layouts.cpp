/*
 * Builds byte tables in each layout's code page for every layout the keyboard backend reports:
 * which key and Shift level types each byte, and which byte each key types. Layout handles join a
 * 16-bit hash of the layout name with the language id looked up in a table of keymap names, so the
 * same name always gives the same handle. TLayoutManager loads the layouts and picks the current
 * one by matching the backend's active layout handle. TranslateChar maps a byte by finding its key
 * on the source layout and reading that key on the target.
 */
#include "foundation/keyboard_layouts.h"

#include <cstring>

#include "platform/codepage.h"

// Null until the program creates the manager.
TLayoutManager* LayoutManager = nullptr;

namespace {

struct TXkbLanguage {
  const char* Layout;
  const char* Variant;  // null: any variant
  TLangId LangId;
};

// Layout names of the keymap database and the language each types.
constexpr TXkbLanguage XkbLanguages[] = {
    {"us", nullptr, 0x0409}, {"gb", nullptr, 0x0809}, {"au", nullptr, 0x0C09}, {"ie", nullptr, 0x1809},
    {"za", nullptr, 0x1C09}, {"ru", nullptr, 0x0419}, {"ua", nullptr, 0x0422}, {"by", nullptr, 0x0423},
    {"de", nullptr, 0x0407}, {"at", nullptr, 0x0C07}, {"ch", "fr", 0x100C},    {"ch", nullptr, 0x0807},
    {"fr", nullptr, 0x040C}, {"be", nullptr, 0x080C}, {"ca", "eng", 0x1009},   {"ca", nullptr, 0x0C0C},
    {"es", nullptr, 0x0C0A}, {"latam", nullptr, 0x080A}, {"it", nullptr, 0x0410}, {"pt", nullptr, 0x0816},
    {"br", nullptr, 0x0416}, {"nl", nullptr, 0x0413}, {"dk", nullptr, 0x0406}, {"no", nullptr, 0x0414},
    {"se", nullptr, 0x041D}, {"fi", nullptr, 0x040B}, {"is", nullptr, 0x040F}, {"fo", nullptr, 0x0438},
    {"pl", nullptr, 0x0415}, {"cz", nullptr, 0x0405}, {"sk", nullptr, 0x041B}, {"hu", nullptr, 0x040E},
    {"ro", nullptr, 0x0418}, {"hr", nullptr, 0x041A}, {"si", nullptr, 0x0424}, {"rs", "latin", 0x081A},
    {"rs", nullptr, 0x0C1A}, {"mk", nullptr, 0x042F}, {"bg", nullptr, 0x0402}, {"al", nullptr, 0x041C},
    {"gr", nullptr, 0x0408}, {"tr", nullptr, 0x041F}, {"il", nullptr, 0x040D}, {"ara", nullptr, 0x0401},
    {"ir", nullptr, 0x0429}, {"pk", nullptr, 0x0420}, {"ee", nullptr, 0x0425}, {"lv", nullptr, 0x0426},
    {"lt", nullptr, 0x0427}, {"vn", nullptr, 0x042A}, {"th", nullptr, 0x041E}, {"jp", nullptr, 0x0411},
    {"kr", nullptr, 0x0412}, {"cn", nullptr, 0x0804}, {"tw", nullptr, 0x0404}, {"am", nullptr, 0x042B},
    {"ge", nullptr, 0x0437}, {"kz", nullptr, 0x043F}, {"kg", nullptr, 0x0440}, {"uz", nullptr, 0x0843},
    {"az", nullptr, 0x042C}, {"tj", nullptr, 0x0428}, {"mn", nullptr, 0x0450}, {"in", nullptr, 0x0439},
    {"id", nullptr, 0x0421}, {"my", nullptr, 0x043E}, {"ke", nullptr, 0x0441}, {"tm", nullptr, 0x0442},
    {"es", "cat", 0x0403},
};

}  // namespace

TLangId LangIdOfXkbLayout(const TKeyboardLayoutName& name) {
  // A row for the variant wins over the layout's general row.
  for (const auto& e : XkbLanguages)
    if (name.Layout == e.Layout && e.Variant && name.Variant == e.Variant) return e.LangId;
  for (const auto& e : XkbLanguages)
    if (name.Layout == e.Layout && !e.Variant) return e.LangId;
  // A name with no row gives 0. Its handle's low word is then 0, and TLayout falls back to
  // ANSI_CHARSET and the layout's own name.
  return 0;
}

THKL LayoutHandle(const TKeyboardLayoutName& name) {
  // FNV-1a of "layout(variant)" folded to 16 bits; never 0, so no handle is 0.
  uint32_t h = 2166136261u;
  // The variant is part of the hashed key, so a layout with a variant gets a different tag from
  // the plain layout.
  const std::string key = name.Layout + "(" + name.Variant + ")";
  for (unsigned char c : key) h = (h ^ c) * 16777619u;
  // Both halves are folded with XOR. For h 0x12345678 the tag is 0x1234 ^ 0x5678 = 0x444C, so the
  // handle's high word is 0x444C and its low word is the language id.
  uint32_t tag = (h >> 16) ^ (h & 0xFFFF);
  if (tag == 0) tag = 1;
  return tag << 16 | LangIdOfXkbLayout(name);
}

TLayout::TLayout(const TKeyboardLayoutName& name, const std::vector<TKeyCharacter>& keys) : Name(name) {
  Handle = LayoutHandle(name);
  const TLangId lang = LangId();
  if (lang) LanguageName = GetLocaleLanguageName(lang);
  if (LanguageName.empty()) LanguageName = name.Variant.empty() ? name.Layout : name.Layout + " (" + name.Variant + ")";
  Charset = lang ? GetLocaleCharset(lang, false) : ANSI_CHARSET;
  const int cp = CharsetToCodePage(Charset);
  // Bytes are produced in the charset's code page when the converter supports it, and in 1252
  // otherwise.
  CodePage = codepage::IsSupported(cp) ? cp : 1252;

  KeyScan.fill(-1);
  for (auto& k : KeyChars_) k.fill(-1);
  for (const TKeyCharacter& key : keys) {
    // Only virtual keys 0 to 255 and the plain and Shift levels are kept.
    if (key.VirtualKey < 0 || key.VirtualKey > 255 || key.Level < 0 || key.Level > 1) continue;
    bool lossless = false;
    const std::string bytes = codepage::FromUnicode(std::u32string(1, key.Char), CodePage, '?', &lossless);
    // Characters with no single-byte form in the code page, or only a lossy one, are left out of
    // both tables.
    if (!lossless || bytes.size() != 1) continue;
    const uint8_t b = static_cast<uint8_t>(bytes[0]);
    auto& slot = KeyChars_[size_t(key.VirtualKey)][size_t(key.Level)];
    // The first key reported for a slot or for a byte wins, and later duplicates are ignored.
    if (slot < 0) slot = b;
    // Tabs and line ends have keys too, but a converted text keeps them as they are.
    if (b >= 32 && KeyScan[b] < 0) KeyScan[b] = int16_t(key.VirtualKey | (key.Level ? KeyScanShift : 0));
  }
}

int TLayout::KeyChar(int virtualKey, int level) const {
  if (virtualKey < 0 || virtualKey > 255 || level < 0 || level > 1) return -1;
  return KeyChars_[size_t(virtualKey)][size_t(level)];
}

void TLayoutManager::LoadLayouts() {
  Layouts_.clear();
  IKeyboardLayouts* backend = GetKeyboardLayouts();
  if (!backend) return;
  for (const auto& name : backend->InstalledLayouts())
    Layouts_.push_back(std::make_unique<TLayout>(name, backend->KeyCharacters(name)));
}

THKL TLayoutManager::GetActiveLayout() const {
  IKeyboardLayouts* backend = GetKeyboardLayouts();
  if (!backend) return 0;
  const auto installed = backend->InstalledLayouts();
  const int active = backend->ActiveLayout();
  if (installed.empty()) return 0;
  // An active index outside the installed list falls back to the first layout.
  return LayoutHandle(installed[(active >= 0 && size_t(active) < installed.size()) ? size_t(active) : 0]);
}

void TLayoutManager::Refresh() {
  // The active handle is taken before reloading. If no reloaded layout carries it, CurrentIndex_
  // keeps its previous value.
  const THKL active = GetActiveLayout();
  LoadLayouts();
  for (int i = GetCount() - 1; i >= 0; --i) {
    if (Layouts_[size_t(i)]->Handle == active) {
      CurrentIndex_ = i;
      return;
    }
  }
}

int TLayoutManager::FindByLanguage(TLangId langId) const {
  for (int i = GetCount() - 1; i >= 0; --i)
    if (Layouts_[size_t(i)]->LangId() == langId) return i;
  // The last layout with that language wins. With none, the current index is returned.
  return CurrentIndex_;
}

uint8_t TLayoutManager::TranslateChar(uint8_t ch, const TLayout& source, const TLayout& target) {
  const int16_t v = source.KeyScan[ch];
  // A byte with no key on the source layout passes through unchanged.
  if (v == -1) return ch;
  // Only Shift is carried over; Ctrl and Alt are not pressed on the target.
  const int c = target.KeyChar(v & 0xFF, (v & KeyScanShift) ? 1 : 0);
  if (c < 0) return ch;
  // A key with no byte on the target keeps the original. A control byte from the target becomes a
  // space, so converted text gains no control characters.
  return c < 32 ? uint8_t(' ') : uint8_t(c);
}
