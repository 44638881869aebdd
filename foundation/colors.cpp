/*
 * Holds the colour defaults and the scheme, palette and manager logic. Each of the 28 elements has
 * a default word that is either a system-colour index or a fixed opaque RGB value. A scheme holds
 * one TColor per element, with clDefault standing for that default, and a palette is a scheme
 * resolved to real colours. The manager loads schemes lazily from the message table or the
 * built-in texts, and UpdatePalette keeps the screen palette in step with the user's scheme. It
 * builds the preview palette on first use, and NearestStandardColor maps any RGB to one of the 16
 * standard document colours.
 */
#include "foundation/colors.h"

#include <algorithm>
#include <cstdlib>

#include "platform/system_colors.h"
#include "foundation/color_schemes.h"
#include "foundation/messages.h"
#include "foundation/options.h"

TColorManager* ColorManager = nullptr;

namespace {

// Sys leaves the high byte 0, which DefaultElementColor reads as a system-colour index. Fixed sets
// it to 0xFF, so even pure black is taken as RGB.
constexpr uint32_t Sys(uint32_t index) { return index; }
constexpr uint32_t Fixed(int r, int g, int b) { return 0xFF000000u | uint32_t(MakeRGB(r, g, b)); }

// One word per TColorElement, in enum order. The last fifteen are five dialog kinds, each with
// background, text and text border.
constexpr uint32_t ElementDefaults[ColorElementCount] = {
    Sys(8), Sys(8), Sys(5), Fixed(0, 0, 255), Sys(12), Sys(8), Sys(15), Sys(16), Sys(5), Sys(8), Sys(8), Sys(15),
    Fixed(255, 0, 0),
    Fixed(0, 0, 255), Fixed(255, 255, 255), Fixed(0, 0, 0),      // warning
    Fixed(0, 0, 255), Fixed(255, 255, 255), Fixed(0, 0, 0),      // error
    Fixed(0, 208, 0), Fixed(255, 255, 255), Fixed(0, 0, 0),      // information
    Fixed(255, 255, 0), Fixed(255, 255, 255), Fixed(0, 0, 0),    // confirmation
    Fixed(128, 128, 128), Fixed(255, 255, 255), Fixed(0, 0, 255),  // custom
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Accepts only one to six decimal digits; anything else, including an empty message, gives 0,
// which LoadSchemes treats as no schemes. "17" gives 17, while "-3" and "1234567" give 0.
int32_t ParseCount(const std::string& s) {
  if (s.empty() || s.size() > 6) return 0;
  int32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

// Entry 0 is never compared for nearness, because NearestStandardColor starts its search at index
// 1.
const TStandardTextColor StandardTextColors[StandardTextColorCount] = {
    {"Auto", 0},
    {"Black", MakeRGB(0, 0, 0)},        {"Blue", MakeRGB(0, 0, 255)},      {"Aqua", MakeRGB(0, 255, 255)},
    {"Lime", MakeRGB(0, 255, 0)},       {"Fuchsia", MakeRGB(255, 0, 255)}, {"Red", MakeRGB(255, 0, 0)},
    {"Yellow", MakeRGB(255, 255, 0)},   {"White", MakeRGB(255, 255, 255)}, {"Navy", MakeRGB(0, 0, 128)},
    {"Teal", MakeRGB(0, 128, 128)},     {"Green", MakeRGB(0, 128, 0)},     {"Purple", MakeRGB(128, 0, 128)},
    {"Maroon", MakeRGB(128, 0, 0)},     {"Olive", MakeRGB(128, 128, 0)},   {"Gray", MakeRGB(128, 128, 128)},
    {"Lightgray", MakeRGB(192, 192, 192)},
};

uint32_t ColorElementDefault(TColorElement element) { return ElementDefaults[element]; }

// GetSysColor's result is masked to 24 bits just as the fixed value is, so a high byte never
// reaches the returned TColor.
TColor DefaultElementColor(TColorElement element) {
  const uint32_t word = ElementDefaults[element];
  if ((word >> 24) == 0) return TColor(GetSysColor(int(word)) & 0x00FFFFFFu);
  return TColor(word & 0x00FFFFFFu);
}

// Text before the first '_' is the name and the rest is digits; without '_' everything is digits
// and the name stays empty. Only whole 8-digit groups count, at most 28 of them.
// "Dark_0000FF00FFFF", for example, gives name Dark and slot 0 = 0x0000FF00, and slot 1 stays
// default because only 4 digits remain.
void TColorScheme::LoadFromText(const std::string& text) {
  Colors.fill(clDefault);
  Name.clear();
  std::string digits = text;
  const size_t sep = text.find('_');
  if (sep != std::string::npos) {
    Name = text.substr(0, sep);
    digits = text.substr(sep + 1);
  }
  const size_t count = std::min<size_t>(digits.size() / 8, ColorElementCount);
  for (size_t slot = 0; slot < count; ++slot) {
    uint32_t v = 0;
    bool ok = true;
    for (size_t k = 0; k < 8 && ok; ++k) {
      const int h = HexValue(digits[slot * 8 + k]);
      ok = h >= 0;
      v = v << 4 | uint32_t(h < 0 ? 0 : h);
    }
    // Settings are outside input: a damaged group falls back to the default, not to black.
    Colors[slot] = ok ? TColor(v) : clDefault;
  }
}

// Trailing clDefault slots are dropped, and LoadFromText gives them back as defaults. Digits go
// out high nibble first, so MakeRGB(255,0,0) is written as 000000FF. An inner clDefault slot is
// written as FFFFFFFF and reads back as -1.
void TColorScheme::SaveToText(std::string& text) const {
  static const char Hex[] = "0123456789ABCDEF";
  text.clear();
  int last = ColorElementCount - 1;
  while (last >= 0 && Colors[size_t(last)] == clDefault) --last;
  for (int slot = 0; slot <= last; ++slot) {
    const uint32_t v = uint32_t(Colors[size_t(slot)]);
    for (int shift = 28; shift >= 0; shift -= 4) text.push_back(Hex[(v >> shift) & 15]);
  }
}

std::string TColorScheme::SaveToText() const {
  std::string s;
  SaveToText(s);
  return s;
}

// clDefault is resolved at call time, so system-colour defaults follow the current system colours.
TColor TColorScheme::GetColor(TColorElement element) const {
  const TColor c = Colors[element];
  return c == clDefault ? DefaultElementColor(element) : c;
}

void TColorPalette::LoadScheme(const TColorScheme& scheme) {
  for (int i = 0; i < ColorElementCount; ++i) Colors[size_t(i)].SetColor(scheme.GetColor(TColorElement(i)));
}

// Without a message source, messages come from LoadMsg. The screen palette starts with all
// defaults and is the current palette until UsePreviewPalette.
TColorManager::TColorManager(TColorMessageSource messages) : Messages_(std::move(messages)) {
  if (!Messages_) Messages_ = [](int id) { return LoadMsg(id); };
  ScreenPalette_.LoadScheme(TColorScheme());
  CurrentPalette_ = &ScreenPalette_;
}

TColorManagerServices& ColorManagerServices() {
  static TColorManagerServices services;
  return services;
}

// Runs once per manager. SchemesLoaded_ is set before loading, so a later call returns at once
// even when no scheme was found. Scheme n comes from message MsgColorSchemeBase + n.
void TColorManager::LoadSchemes() {
  if (SchemesLoaded_) return;
  SchemesLoaded_ = true;
  const int32_t count = ParseCount(Messages_(MsgColorSchemeCount));
  if (count > 0) {
    for (int32_t n = 0; n < count; ++n) {
      TColorScheme scheme;
      scheme.LoadFromText(Messages_(MsgColorSchemeBase + n));
      Schemes_.push_back(std::move(scheme));
    }
    return;
  }
  // A message table without the schemes still offers the built-in ones.
  for (const char* text : BuiltInColorSchemeTexts) {
    TColorScheme scheme;
    scheme.LoadFromText(text);
    Schemes_.push_back(std::move(scheme));
  }
}

int TColorManager::GetSchemeCount() {
  LoadSchemes();
  return static_cast<int>(Schemes_.size());
}

// at() throws std::out_of_range for an index outside 0 to GetSchemeCount()-1.
const TColorScheme& TColorManager::GetScheme(int index) {
  LoadSchemes();
  return Schemes_.at(static_cast<size_t>(index));
}

void TColorManager::MakePreviewPalette() {
  // Print preview and printing show automatic text black on the default page, whatever the scheme.
  TColorScheme scheme;
  // All other slots stay clDefault, so the preview follows the element defaults. An existing
  // palette object is reloaded in place, so references handed out by GetPreviewPalette stay valid.
  scheme.Colors[ceAutoText] = MakeRGB(0, 0, 0);
  if (!PreviewPalette_) PreviewPalette_ = std::make_unique<TColorPalette>();
  PreviewPalette_->LoadScheme(scheme);
}

TColorPalette& TColorManager::GetPreviewPalette() {
  if (!PreviewPalette_) MakePreviewPalette();
  return *PreviewPalette_;
}

void TColorManager::UpdatePalette() {
  const auto& source = ColorManagerServices().OptionsScheme;
  if (source) {
    ScreenPalette_.LoadScheme(source());
  } else {
    // Without an installed reader the options holder's scheme text is the user's scheme.
    TColorScheme scheme;
    // When OptionsHolder is null the scheme keeps all defaults.
    if (OptionsHolder) scheme.LoadFromText(OptionsHolder->Options.ColorScheme);
    ScreenPalette_.LoadScheme(scheme);
  }
  // The preview palette is rebuilt only if it already exists, and PaletteChanged is called last,
  // once both palettes hold the new colours.
  if (PreviewPalette_) MakePreviewPalette();
  if (const auto& handler = ColorManagerServices().PaletteChanged) handler();
}

void TColorManager::MapColorTable(std::vector<TDocColorInfo>& list) {
  // Auto entries get index 0, and every other entry gets the closest of the standard colours
  // 1..16.
  for (auto& entry : list) entry.MappedIndex = entry.Auto ? 0 : NearestStandardColor(entry.Color);
}

// The distance is the sum of the absolute channel differences. Only a strictly smaller distance
// replaces best, so a tie keeps the lower index. Example: (100,100,100) is 84 from Gray and 276
// from Lightgray, so it maps to Gray, index 15.
int TColorManager::NearestStandardColor(TColor rgb) {
  int best = 1;
  int bestDistance = 1 << 30;
  for (int i = 1; i < StandardTextColorCount; ++i) {
    const TColor c = StandardTextColors[i].Color;
    const int d = std::abs(GetRValue(c) - GetRValue(rgb)) + std::abs(GetGValue(c) - GetGValue(rgb)) +
                  std::abs(GetBValue(c) - GetBValue(rgb));
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}
