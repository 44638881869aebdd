#include "dialogs/insert_symbol.h"

#include <algorithm>
#include <cctype>

#include "foundation/font_manager.h"
#include "foundation/languages.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "document/document.h"
#include "document/insert_ops.h"

namespace {

constexpr TSpecialSymbolRow SpecialSymbolTable[] = {
    {151, 6600, 3010},  // em dash
    {150, 6601, 3011},  // en dash
    {'-', 6602, 3007},
    {'-', 6603, 3008},
    {' ', 6604, 3006},
    {169, 6605, 3003},
    {174, 6606, 3004},
    {153, 6607, 3005},
    {133, 6608, 3009},  // ellipsis
    {145, 6609, 3013},
    {146, 6610, 3014},
    {147, 6611, 3015},
    {148, 6612, 3016},
    {171, 6613, 3017},
    {187, 6614, 3018},
    {132, 6615, 3019},
    {147, 6616, 3020},
};

}  // namespace

const std::span<const TSpecialSymbolRow> SpecialSymbolRows{SpecialSymbolTable};

namespace {

bool SameNameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

constexpr const char* DefaultFont = "Symbol";

// The face the system stands in with for Symbol where no family has that name.
std::string DefaultFace() { return FontManager ? FontManager->ResolveFace(DefaultFont) : std::string(DefaultFont); }

// The installed family the map draws in for Symbol: Symbol while it is installed, else the face
// standing in for it, else the face documents are set in, else the first family.
std::string InstalledFontFor(const std::string& wanted, const std::vector<std::string>& families,
                             const std::string& defaultFace) {
  if (families.empty()) return wanted;
  std::vector<std::string> choices{wanted, DefaultFont, defaultFace};
  if (FontManager && FontManager->DefaultSerifFont >= 0 && FontManager->DefaultSerifFont < FontManager->GetFontCount())
    choices.push_back(FontManager->GetSubstituteFace(FontManager->GetFont(FontManager->DefaultSerifFont).Name));
  for (const std::string& choice : choices)
    for (const std::string& family : families)
      if (SameNameNoCase(family, choice)) return family;
  return families.front();
}

}  // namespace

TInsertSymbolModel::TInsertSymbolModel(int32_t dpi) : OwnMap_(dpi) { Connect(OwnMap_); }

void TInsertSymbolModel::Connect(TCharMap& map) {
  map.OnSelectSymbol = [this](TCharMap&, int32_t) { UpdateStatusBar(); };
  map.OnDblClick = [this](TCharMap&) { Insert(); };
  // The map's fonts are as tall as the active document makes fonts of those sizes.
  map.FontHeight = [this](int32_t halfPoints) -> int32_t {
    TDocument* doc = Hooks.ActiveDocument();
    return doc ? doc->LayoutFontHeight(halfPoints) : 0;
  };
}

void TInsertSymbolModel::UseCharMap(TCharMap& map) {
  if (&map == CharMap_) return;
  map.FontName = CharMap_->FontName;
  map.Language = CharMap_->Language;
  map.SetSelected(CharMap_->Selected(), false);
  CharMap_ = &map;
  Connect(map);
}

void TInsertSymbolModel::Load(const TInsertSymbolFormState& state) {
  SpecialSymbols_.clear();
  for (const TSpecialSymbolRow& row : SpecialSymbolRows)
    SpecialSymbols_.push_back({char(row.Symbol), LoadMsg(row.NameMessage), row.Command});
  SpecialIndex = 0;
  FontNames_ = FontManager ? FontManager->GetFamilyNames() : std::vector<std::string>{};

  TCharMap& map = CharMap();
  DefaultFace_ = DefaultFace();
  // Symbol, the font a new user starts with, is the face the system names for it; any other font
  // stays the user's, installed or not, so that symbols go in and are kept under that name.
  map.FontName = SameNameNoCase(state.Font, DefaultFont) ? InstalledFontFor(state.Font, FontNames_, DefaultFace_)
                                                         : state.Font;
  // The settings keep the user's font until another is chosen; it may be installed again.
  KeptFont_ = map.FontName == state.Font ? std::string() : state.Font;
  map.Language = uint32_t(state.Lang);
  map.SetSelected(std::clamp(state.Symbol, TCharMap::FirstCode, TCharMap::LastCode), false);
  map.RecreateFonts();
  Page_ = state.Tab == pgSpecialSymbols ? pgSpecialSymbols : pgSymbols;
}

TInsertSymbolFormState TInsertSymbolModel::State() const {
  TInsertSymbolFormState s;
  s.Font = KeptFont_.empty() ? CharMap().FontName : KeptFont_;
  s.Lang = int32_t(CharMap().Language);
  s.Symbol = CharMap().Selected();
  s.Tab = Page_;
  return s;
}

int32_t TInsertSymbolModel::FontIndex() const {
  for (const std::string& wanted : {CharMap().FontName, std::string(DefaultFont), DefaultFace_})
    for (size_t i = 0; i < FontNames_.size(); ++i)
      if (SameNameNoCase(FontNames_[i], wanted)) return int32_t(i);
  return -1;
}

bool TInsertSymbolModel::IsSymbolFont(const std::string& fontName) const {
  if (!FontManager) return false;
  const int32_t family = FontManager->FindFamily(fontName);
  if (family < 0) return false;
  if (FontManager->GetFamily(family).Charset == SYMBOL_CHARSET) return true;
  const std::string symbolFace = Hooks.SymbolFace ? Hooks.SymbolFace() : std::string();
  return !symbolFace.empty() && SameNameNoCase(fontName, symbolFace);
}

bool TInsertSymbolModel::ShowsLanguage() const { return !IsSymbolFont(CharMap().FontName); }

int32_t TInsertSymbolModel::LanguageIndex() const {
  const TLanguageManager* languages = GetLanguageManager();
  if (!languages) return -1;
  for (int i = 0; i < languages->GetCount(); ++i)
    if (languages->GetItem(i).LangId == CharMap().Language) return i;
  return -1;
}

void TInsertSymbolModel::SetFont(const std::string& fontName) {
  KeptFont_.clear();
  CharMap().FontName = fontName;
  CharMap().RecreateFonts();
}

void TInsertSymbolModel::SetLanguage(uint32_t language) {
  CharMap().Language = language;
  CharMap().RecreateFonts();
}

void TInsertSymbolModel::SetPage(uint8_t page) {
  Page_ = page == pgSpecialSymbols ? pgSpecialSymbols : pgSymbols;
  UpdateStatusBar();
}

void TInsertSymbolModel::SetActive(bool active) {
  Active_ = active;
  UpdateStatusBar();
}

std::string TInsertSymbolModel::StatusText() const { return FormatMsg(msgSymbolCode, {CharMap().Selected()}); }

void TInsertSymbolModel::UpdateStatusBar() {
  if (Active_ && Page_ == pgSymbols) {
    Hooks.ShowStatusMessage(StatusText());
    StatusShown_ = true;
  } else if (StatusShown_) {
    // Only what this window put there is taken away again.
    StatusShown_ = false;
    Hooks.StatusBarNormal();
  }
}

void TInsertSymbolModel::Insert() {
  if (Page_ == pgSpecialSymbols) {
    if (SpecialIndex >= 0 && SpecialIndex < int32_t(SpecialSymbols_.size()))
      Hooks.ExecuteCommand(SpecialSymbols_[size_t(SpecialIndex)].Command);
    return;
  }
  TDocument* doc = Hooks.ActiveDocument();
  if (!doc) return;
  const TCharMap& map = CharMap();
  InsertSymbol(*doc, char(uint8_t(map.Selected())), map.FontName, GetLocaleCharset(map.Language, false));
}

std::string TInsertSymbolModel::HotKeyTextOf(int32_t row) const {
  if (row < 0 || row >= int32_t(SpecialSymbols_.size())) return {};
  return Hooks.HotKeyText(SpecialSymbols_[size_t(row)].Command);
}
