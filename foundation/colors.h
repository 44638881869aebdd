// The 28 colour elements, colour schemes and palettes, and the 16 standard document colours.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/message_numbers.h"

// A colour as the documents and settings store it: red in the lowest byte, then green and blue.
using TColor = int32_t;
constexpr TColor clDefault = -1;  // a scheme slot that uses its element's default

constexpr TColor MakeRGB(int r, int g, int b) { return TColor(uint32_t(r & 255) | uint32_t(g & 255) << 8 | uint32_t(b & 255) << 16); }
constexpr int GetRValue(TColor c) { return int(uint32_t(c) & 255); }
constexpr int GetGValue(TColor c) { return int((uint32_t(c) >> 8) & 255); }
constexpr int GetBValue(TColor c) { return int((uint32_t(c) >> 16) & 255); }

enum TColorElement : int {
  ceAutoText, ceSpecialSymbol, cePageBackground, cePageMarginBorder, ceInterpageSpace, cePageBorderAndShadow,
  ceRulerBackground, ceRulerMargin, ceRulerCore, ceRulerText, ceRulerTabPosition, ceRulerGrayedTabPosition,
  ceRulerNewTabPosition,
  ceWarningDlgBackground, ceWarningDlgText, ceWarningDlgTextBorder,
  ceErrorDlgBackground, ceErrorDlgText, ceErrorDlgTextBorder,
  ceInfoDlgBackground, ceInfoDlgText, ceInfoDlgTextBorder,
  ceConfirmDlgBackground, ceConfirmDlgText, ceConfirmDlgTextBorder,
  ceCustomDlgBackground, ceCustomDlgText, ceCustomDlgTextBorder,
};
constexpr int ColorElementCount = 28;

// Message numbers: element names 3200 + element, scheme count and texts, standard colour names.
constexpr int MsgColorElementNameBase = msgAutoText;
constexpr int MsgColorSchemeCount = msg17;
constexpr int MsgColorSchemeBase = msgStandard;  // + n
constexpr int MsgStandardColorNameBase = msgAuto;  // + index (0 "Auto")

// The default of an element: a word whose high byte is 0 is a system-colour index, otherwise the
// low 24 bits are an RGB value.
uint32_t ColorElementDefault(TColorElement element);
// The default resolved now: the system colour or the fixed RGB value.
TColor DefaultElementColor(TColorElement element);

class TColorScheme {
 public:
  std::string Name;
  std::array<TColor, ColorElementCount> Colors;

  TColorScheme() { Colors.fill(clDefault); }

  // "Name_" then 8 hexadecimal digits per slot, slot 0 first. A group that is not 8 hexadecimal
  // digits leaves its slot at the default.
  void LoadFromText(const std::string& text);
  // 8 upper-case digits per slot up to the last slot that is set; empty when none is; no name.
  void SaveToText(std::string& text) const;
  std::string SaveToText() const;
  void Assign(const TColorScheme& source) { Colors = source.Colors; }
  TColor GetColor(TColorElement element) const;
};

// One palette colour; the brush of the painters is the colour itself, so only the colour is kept.
struct TPaletteColor {
  TColor Color = 0;
  void SetColor(TColor color) { Color = color; }
};

class TColorPalette {
 public:
  std::array<TPaletteColor, ColorElementCount> Colors;
  void LoadScheme(const TColorScheme& scheme);
  TColor operator[](TColorElement element) const { return Colors[element].Color; }
};

struct TStandardTextColor {
  const char* Name;
  TColor Color;
};
// Index 0 is automatic (no RGB); 1..16 are the document colours.
constexpr int StandardTextColorCount = 17;
extern const TStandardTextColor StandardTextColors[StandardTextColorCount];

// One entry of a document's colour table as the RTF reader collects it.
struct TDocColorInfo {
  bool Auto = true;
  TColor Color = 0;
  int32_t MappedIndex = 0;
};

using TColorMessageSource = std::function<std::string(int id)>;

struct TColorManagerServices {
  // Where UpdatePalette takes the user's scheme from; none: the options holder's scheme text.
  // Left empty by the program: the options holder's scheme text is the user's scheme.
  std::function<const TColorScheme&()> OptionsScheme;
  // Called after UpdatePalette so that every document window is laid out and painted again.
  std::function<void()> PaletteChanged;
};
TColorManagerServices& ColorManagerServices();

class TColorManager {
 public:
  explicit TColorManager(TColorMessageSource messages = {});

  void LoadSchemes();
  int GetSchemeCount();
  const TColorScheme& GetScheme(int index);

  TColorPalette& GetScreenPalette() { return ScreenPalette_; }
  TColorPalette& GetPreviewPalette();
  TColorPalette& GetCurrentPalette() { return *CurrentPalette_; }
  void UsePreviewPalette() { CurrentPalette_ = &GetPreviewPalette(); }
  void UseScreenPalette() { CurrentPalette_ = &ScreenPalette_; }
  void UpdatePalette();

  static bool SameColors(const TColorScheme& a, const TColorScheme& b) { return a.Colors == b.Colors; }
  static void MapColorTable(std::vector<TDocColorInfo>& list);
  static int NearestStandardColor(TColor rgb);

 private:
  void MakePreviewPalette();

  TColorMessageSource Messages_;
  bool SchemesLoaded_ = false;
  std::vector<TColorScheme> Schemes_;
  TColorPalette ScreenPalette_;
  std::unique_ptr<TColorPalette> PreviewPalette_;
  TColorPalette* CurrentPalette_;
};

extern TColorManager* ColorManager;
