/*
 * Holds a character format while the font dialog edits it. The constructor reads the font name,
 * the family list and the number edits from the format. Each control change (name, family, size,
 * typed text, list item, check box, undefined) writes into the format and calls Follow, which
 * tells the edit manager what changed. The manager then reads a typed edit back through ReadEdit
 * or releases an edit a list changed, and Refresh shows the format's numbers in each edit the
 * manager lets it set. Confirm resolves the font name and checks the typed edits before Result is
 * taken. Copy and Paste share one format for the whole program.
 */
#include "dialogs/font_format.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "foundation/dialog_services.h"
#include "foundation/font_manager.h"
#include "foundation/options.h"
#include "document/value_not_set.h"

namespace {

using C = TFontControl;

bool IsSet(int32_t v) { return v != ValueNotSet; }

// Trims spaces and tabs at both ends.
std::string TrimText(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The slot a check box shows, and the value that checks it.
int CheckSlot(C c) {
  switch (c) {
    case C::Bold: return caBold;
    case C::Italic: return caItalic;
    case C::Underline: return caUnderline;
    case C::Strikeout: return caStrike;
    case C::Superscript:
    case C::Subscript: return caScript;
    case C::Kerning: return caKerning;
    default: return -1;
  }
}
// The script slot holds 1 for superscript and 2 for subscript.
int32_t CheckedValue(C c) { return c == C::Subscript ? 2 : 1; }

// The number edits, in the order OK checks them, and the page each is on.
constexpr std::pair<C, int> ValueEdits[] = {{C::Size, 0}, {C::SpacingValue, 1}, {C::LocationValue, 1}, {C::KerningValue, 1}};

// Compares ignoring the case of ASCII letters only; every other byte must match exactly.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
         });
}

// Half-points and tenths of a point, rounding half away from zero.
int32_t TenthsToHalfPoints(int32_t v) { return int32_t((int64_t(v) * 2 + (v >= 0 ? 5 : -5)) / 10); }
// Twips and hundredths of a point.
int32_t HundredthsToTwips(int32_t v) { return int32_t((int64_t(v) * 20 + (v >= 0 ? 50 : -50)) / 100); }

// Every function goes to the program's font manager and gives an empty or unchanged answer without
// one. Register keeps the current font's charset and pitch, or uses the system charset and pitch
// 0.
TFontCatalog ProgramCatalog() {
  TFontCatalog c;
  c.FamilyNames = [] { return FontManager ? FontManager->GetFamilyNames() : std::vector<std::string>(); };
  c.FontName = [](int32_t font) {
    if (!FontManager || font < 0 || font >= FontManager->GetFontCount()) return std::string();
    return FontManager->GetFont(font).GetFaceName(*FontManager);
  };
  c.IsInstalled = [](const std::string& name) {
    return FontManager && (FontManager->FindFamily(name) >= 0 || FontManager->FindFont(name) >= 0);
  };
  c.Register = [](const std::string& name, int32_t current) -> int32_t {
    if (!FontManager) return current;
    int32_t charset = FontManager->SystemCharset, pitch = 0;
    if (current >= 0 && current < FontManager->GetFontCount()) {
      charset = FontManager->GetFont(current).Charset;
      pitch = FontManager->GetFont(current).PitchAndFamily;
    }
    return FontManager->RegisterFont(name, charset, pitch, true);
  };
  return c;
}

}  // namespace

// Built once, on first use; callers can replace its functions through the returned reference.
TFontCatalog& FontCatalog() {
  static TFontCatalog catalog = ProgramCatalog();
  return catalog;
}

// One copied format for the whole program, so Paste in any dialog takes what Copy stored in
// another.
TCopiedFontFormat& CopiedFontFormat() {
  static TCopiedFontFormat copied;
  return copied;
}

TFontFormatModel::TFontFormatModel(const TCharFormatAttrs& format, bool allowUndefined)
    : F_(format), AllowUndefined_(allowUndefined) {
  const TFontCatalog& catalog = FontCatalog();
  if (catalog.FamilyNames) Families_ = catalog.FamilyNames();
  if (IsSet(F_[caFont]) && catalog.FontName) Name_ = catalog.FontName(F_[caFont]);
  // Remembered so that ResolveName keeps the format's own font without asking whether it is
  // installed.
  StartName_ = Name_;
  E(C::Size).Setup("Font Size", 1, "", 10, 10000, 10);
  E(C::SpacingValue).Setup("Intercharacter spacing", 2, PointSuffix(), -100000, 100000, 10);
  E(C::LocationValue).Setup("Vertical Offset", 0, PointSuffix(), -1000, 1000, 1);
  E(C::KerningValue).Setup("Kerning", 1, "", 10, 10000, 10);
  // Starts at the font size in tenths of a point (half-points times 5: 24 gives 120), or 100 when
  // the size is unset.
  E(C::KerningValue).Edit.SetValue(IsSet(F_[caSize]) ? F_[caSize] * 5 : 100);
  for (C c : {C::Bold, C::Italic, C::Underline, C::Strikeout, C::Superscript, C::Subscript, C::Kerning})
    GreyAllowed_[size_t(c)] = allowUndefined || !IsSet(F_[CheckSlot(c)]);
  // Each number edit is registered under its control number and page, so CheckEdits can report the
  // page of a bad value.
  for (auto [c, page] : ValueEdits) Manager_.AddEdit(&E(c).Edit, int(c), page);
  // Runs after each Follow: a typed change is read into the format, and any other change releases
  // its edit so the next Refresh rewrites it.
  Manager_.OnGetDataFromControls = [this] {
    Manager_.LockInvalidEdits();
    if (Typed_) ReadEdit(Changed_);
    // A list or box that sets an edit's value rewrites that edit, whatever the user left in it.
    else Manager_.ReleaseControl(ValueEdit(Changed_));
  };
  Manager_.OnSetDataToControls = [this] { Refresh(); };
  Refresh();
  Manager_.Active = true;
}

// The language slot always comes back unset, so the dialog never changes a text's language.
TCharFormatAttrs TFontFormatModel::Result() const {
  TCharFormatAttrs r = F_;
  r[caLanguage] = ValueNotSet;
  return r;
}

const TFormatEdit& TFontFormatModel::Edit(C c) const { return Edits_[size_t(c)]; }

bool TFontFormatModel::CanSetControl(C c) const { return Manager_.CanSetControl(&Edits_[size_t(c)].Edit); }

// Maps a control to the number edit that shows the same value; controls without one give null.
TUpDownValue* TFontFormatModel::ValueEdit(C c) {
  switch (c) {
    case C::Size: return &E(C::Size).Edit;  // the edit and the list of standard sizes
    case C::SpacingKind:
    case C::SpacingValue: return &E(C::SpacingValue).Edit;
    case C::LocationKind:
    case C::LocationValue: return &E(C::LocationValue).Edit;
    case C::Kerning:
    case C::KerningValue: return &E(C::KerningValue).Edit;
    default: return nullptr;
  }
}

void TFontFormatModel::Follow(C c, bool typed) {
  Changed_ = c;
  Typed_ = typed;
  // Only a typed edit is the sender the manager keeps; the other controls have no text to keep.
  Manager_.ControlChanged(typed ? &E(c).Edit : nullptr);
}

// Unlocks every edit so that Refresh rewrites them all, as Paste needs.
void TFontFormatModel::ShowAll() {
  Manager_.UnlockAll();
  Refresh();
}

// The first family that matches Name_ ignoring ASCII case; -1 for an empty or unlisted name.
int TFontFormatModel::FamilyIndex() const {
  if (Name_.empty()) return -1;
  for (size_t i = 0; i < Families_.size(); ++i)
    if (SameName(Families_[i], Name_)) return int(i);
  return -1;
}

// Sizes are stored in half-points, so the standard size 12 matches 24.
int TFontFormatModel::SizeIndex() const {
  const int32_t size = F_[caSize];
  for (size_t i = 0; i < StandardFontSizes.size(); ++i)
    if (IsSet(size) && StandardFontSizes[i] * 2 == size) return int(i);
  return -1;
}

int TFontFormatModel::ItemIndex(C c) const {
  // Unset gives -1, zero gives normal, a positive value expanded and a negative one compressed.
  auto kind = [](int32_t v) { return !IsSet(v) ? -1 : v == 0 ? skNormal : v > 0 ? skExpanded : skCompressed; };
  switch (c) {
    case C::Color: {
      const int32_t color = F_[caColor];
      // A colour outside 0 to FontColorCount-1, unset included, selects nothing.
      return color >= 0 && color < FontColorCount ? int(color) : -1;
    }
    case C::SpacingKind: return kind(F_[caSpacing]);
    case C::LocationKind: return kind(F_[caOffset]);
    default: return -1;
  }
}

TCheckState TFontFormatModel::Check(C c) const {
  const int slot = CheckSlot(c);
  if (slot < 0) return TCheckState::Clear;
  const int32_t v = F_[slot];
  if (!IsSet(v)) return TCheckState::Grey;
  if (c == C::Kerning) return v != 0 ? TCheckState::Checked : TCheckState::Clear;
  // Kerning is checked for any nonzero amount; the other boxes only for their own value, so a
  // script slot of 2 checks Subscript and clears Superscript.
  return v == CheckedValue(c) ? TCheckState::Checked : TCheckState::Clear;
}

bool TFontFormatModel::GreyAllowed(C c) const { return CheckSlot(c) >= 0 && GreyAllowed_[size_t(c)]; }

bool TFontFormatModel::PasteEnabled() const { return CopiedFontFormat().Present; }

void TFontFormatModel::Refresh() {
  auto show = [&](C c, int32_t v) {
    if (Manager_.CanSetControl(&E(c).Edit)) E(c).Show(v);
  };
  const int32_t size = F_[caSize];
  // Sizes and kerning show as tenths of a point (half-points times 5) and spacing as hundredths
  // (twips times 5); zero spacing, offset and kerning show blank, like unset values.
  show(C::Size, IsSet(size) ? size * 5 : ValueNotSet);
  const int32_t spacing = F_[caSpacing];
  show(C::SpacingValue, IsSet(spacing) && spacing != 0 ? spacing * 5 : ValueNotSet);
  const int32_t offset = F_[caOffset];
  show(C::LocationValue, IsSet(offset) && offset != 0 ? offset : ValueNotSet);
  const int32_t kerning = F_[caKerning];
  show(C::KerningValue, IsSet(kerning) && kerning != 0 ? kerning * 5 : ValueNotSet);
  if (OnRefresh) OnRefresh();
}

void TFontFormatModel::SetNameText(const std::string& text) {
  Name_ = text;
  // With undefined values allowed, a blank name unsets the font; otherwise the slot keeps its font
  // until ResolveName.
  if (AllowUndefined_ && TrimText(text).empty()) F_[caFont] = ValueNotSet;
  Follow(C::Name, false);
}

void TFontFormatModel::ChooseFamily(int index) {
  if (index < 0 || size_t(index) >= Families_.size()) return;
  Name_ = Families_[size_t(index)];
  const TFontCatalog& catalog = FontCatalog();
  // With the slot unset, the family is only named here and ResolveName registers it on OK.
  if (IsSet(F_[caFont]) && catalog.Register) F_[caFont] = catalog.Register(Name_, F_[caFont]);
  StartName_ = Name_;  // the slot already names it
  Follow(C::Name, false);
}

void TFontFormatModel::ChooseSize(int index) {
  if (index < 0 || size_t(index) >= StandardFontSizes.size()) return;
  // For example, the standard size 12 is stored as 24 half-points.
  F_[caSize] = StandardFontSizes[size_t(index)] * 2;
  Follow(C::Size, false);
}

void TFontFormatModel::ReadEdit(C c) {
  const TFormatEdit& e = E(c);
  int32_t v = 0;
  const bool blank = e.Blank();
  // Unreadable text leaves the format unchanged, and CheckEdits reports it on OK.
  if (!blank && !e.ReadValue(v)) return;
  switch (c) {
    case C::Size:
      // Rounds to whole half-points: 10.3 pt (103 tenths) gives (206 + 5) / 10 = 21, which is 10.5
      // pt; a blank size stays as it was unless undefined values are allowed.
      if (!blank) F_[caSize] = TenthsToHalfPoints(v);
      else if (AllowUndefined_) F_[caSize] = ValueNotSet;
      break;
    // 1.50 pt (150 hundredths) gives (3000 + 50) / 100 = 30 twips; blank means unset, or 0 when
    // undefined values are not allowed.
    case C::SpacingValue: F_[caSpacing] = !blank ? HundredthsToTwips(v) : AllowUndefined_ ? ValueNotSet : 0; break;
    case C::LocationValue: F_[caOffset] = !blank ? v : AllowUndefined_ ? ValueNotSet : 0; break;
    case C::KerningValue: F_[caKerning] = !blank ? TenthsToHalfPoints(v) : AllowUndefined_ ? ValueNotSet : 0; break;
    default: break;
  }
}

void TFontFormatModel::SetEditText(C c, const std::string& text) {
  E(c).UserText(text);
  Follow(c, true);
}

void TFontFormatModel::StepEdit(C c, bool up, bool wholeUnit) {
  TUpDownValue& v = E(c).Edit;
  int32_t unit = 1;
  // One whole unit in the edit's digits: with one digit after the separator it is 10, otherwise
  // the step is the edit's Increment.
  for (int i = 0; i < v.NrOfDigitsAfterSeparator(); ++i) unit *= 10;
  const int32_t delta = wholeUnit ? unit : v.Increment;
  // Range checking is on only for the step itself.
  v.RangeCheck = true;
  v.Step(up ? delta : -delta);
  v.RangeCheck = false;
  // The stepped text goes through SetEditText like typed text, so the format follows it.
  SetEditText(c, v.Text());
}

void TFontFormatModel::SelectItem(C c, int index) {
  // Keeps the old magnitude and changes only its sign, e.g. spacing -40 set to expanded becomes
  // 40; from zero or unset it uses the fallback (20 for spacing, 3 for offset).
  auto setKind = [&](int slot, int32_t fallback) {
    const int32_t old = F_[slot];
    const int32_t magnitude = IsSet(old) && old != 0 ? std::abs(old) : fallback;
    if (index == skNormal) F_[slot] = 0;
    else if (index == skExpanded) F_[slot] = magnitude;
    else if (index == skCompressed) F_[slot] = -magnitude;
  };
  switch (c) {
    case C::Color:
      // An index outside the colours unsets the colour only when undefined values are allowed;
      // otherwise the colour stays.
      if (index >= 0 && index < FontColorCount) F_[caColor] = index;
      else if (AllowUndefined_) F_[caColor] = ValueNotSet;
      break;
    case C::SpacingKind: setKind(caSpacing, 20); break;
    case C::LocationKind: setKind(caOffset, 3); break;
    default: return;
  }
  Follow(c, false);
}

void TFontFormatModel::SetCheck(C c, TCheckState state) {
  const int slot = CheckSlot(c);
  if (slot < 0) return;
  // Grey becomes Clear where the box may not go grey.
  if (state == TCheckState::Grey && !GreyAllowed(c)) state = TCheckState::Clear;
  // Clearing a script box zeroes the slot only when it held that box's value or was unset, so
  // clearing Superscript leaves a subscript in place.
  if (state == TCheckState::Grey) {
    F_[slot] = ValueNotSet;
  } else if (c == C::Kerning) {
    // Checked kerning takes the font size as its amount, or 20 half-points when the size is unset.
    F_[slot] = state == TCheckState::Clear ? 0 : IsSet(F_[caSize]) ? F_[caSize] : 20;
  } else if (c == C::Superscript || c == C::Subscript) {
    // One slot: checking one box clears the other.
    if (state == TCheckState::Checked) F_[slot] = CheckedValue(c);
    else if (F_[slot] == CheckedValue(c) || !IsSet(F_[slot])) F_[slot] = 0;
  } else {
    F_[slot] = state == TCheckState::Checked ? 1 : 0;
  }
  Follow(c, false);
}

void TFontFormatModel::SetUndefined(C c) {
  // Nothing happens when undefined values are not allowed.
  if (!AllowUndefined_) return;
  switch (c) {
    case C::Name:
      Name_.clear();
      F_[caFont] = ValueNotSet;
      break;
    case C::Size: F_[caSize] = ValueNotSet; break;
    case C::Color: F_[caColor] = ValueNotSet; break;
    case C::SpacingKind:
    case C::SpacingValue: F_[caSpacing] = ValueNotSet; break;
    case C::LocationKind:
    case C::LocationValue: F_[caOffset] = ValueNotSet; break;
    case C::KerningValue: F_[caKerning] = ValueNotSet; break;
    default:
      if (CheckSlot(c) >= 0) F_[CheckSlot(c)] = ValueNotSet;
      break;
  }
  Follow(c, false);
}

bool TFontFormatModel::Report(const TDlgError& error) {
  // No error gives true; otherwise the dialog switches to the error's page and the error goes to
  // OnError, or to the standard message when none is set.
  if (!error) return true;
  if (error.Page >= 0) ActivePage = error.Page;
  if (OnError) OnError(error);
  else ShowDlgError(error);
  return false;
}

TDlgError TFontFormatModel::ResolveName() {
  const std::string name = TrimText(Name_);
  if (name.empty()) {
    // A blank name is an error only when the format has a font; with the slot unset, blank leaves
    // the fonts mixed.
    if (!IsSet(F_[caFont])) return {};
    return {MsgFontNameBlank, {}, int(C::Name), 0};
  }
  // The font the format already has is kept as it is, even when this system lacks it.
  if (name == StartName_ && IsSet(F_[caFont])) return {};
  const TFontCatalog& catalog = FontCatalog();
  // For a name that is not installed the user is asked; any answer but Ignore returns a warning
  // error on the name control of page 0.
  if (catalog.IsInstalled && !catalog.IsInstalled(name) &&
      ShowMsgBox(MsgFontAbsent, {name}, TMsgKind::Warning, TMsgButtons::IgnoreCancel) != TMsgAnswer::Ignore)
    return {MsgFontAbsent, {name}, int(C::Name), 0, TMsgKind::Warning, true};
  // The name is registered and the slot takes the result; Name_ and StartName_ then hold the
  // trimmed name, so a second Validate keeps it.
  if (catalog.Register) F_[caFont] = catalog.Register(name, F_[caFont]);
  Name_ = StartName_ = name;
  return {};
}

TDlgError TFontFormatModel::CheckEdits() const {
  // Only what the user typed is checked: a stored value outside the range goes back as it came.
  return Manager_.CheckEdits([this](const TValidationValue&, int control) { return Edits_[size_t(control)].Check(); });
}

TDlgError TFontFormatModel::Validate() {
  // The name is checked first, so a refused font stops the check before the numbers are looked at.
  if (TDlgError error = ResolveName()) return error;
  return CheckEdits();
}

bool TFontFormatModel::Confirm() { return Report(Validate()); }

bool TFontFormatModel::Copy() {
  // Only a format that validates is copied; OnRefresh then lets the view enable Paste.
  if (!Confirm()) return false;
  CopiedFontFormat() = {true, F_};
  if (OnRefresh) OnRefresh();
  return true;
}

void TFontFormatModel::Paste() {
  if (!PasteEnabled()) return;
  F_ = CopiedFontFormat().Format;
  const TFontCatalog& catalog = FontCatalog();
  Name_ = IsSet(F_[caFont]) && catalog.FontName ? catalog.FontName(F_[caFont]) : std::string();
  StartName_ = Name_;
  // The pasted values replace all edits, so every edit is marked as not touched.
  for (TFormatEdit& e : Edits_) e.Touched = false;
  // Grey becomes allowed for each box the pasted format leaves unset, and is never withdrawn here.
  for (C c : {C::Bold, C::Italic, C::Underline, C::Strikeout, C::Superscript, C::Subscript, C::Kerning})
    if (!IsSet(F_[CheckSlot(c)])) GreyAllowed_[size_t(c)] = true;
  ShowAll();
}

TFontFormatDialogServices& FontFormatDialogServices() {
  static TFontFormatDialogServices services;
  return services;
}

// Without a view hook it returns false and leaves the format unchanged. The page is read from the
// options and written back as 0 or 1 even on cancel; the format changes only on OK.
bool ShowFontFormatDialog(TCharFormatAttrs& format, bool allowUndefined, int32_t helpContext) {
  const TFontFormatView& view = FontFormatDialogServices().Show;
  if (!view) return false;
  TFontFormatModel model(format, allowUndefined);
  if (OptionsHolder) model.ActivePage = OptionsHolder->Options.Internal.FntFmt_Tab;
  const bool ok = view(model, helpContext);
  if (OptionsHolder) OptionsHolder->Options.Internal.FntFmt_Tab = uint8_t(model.ActivePage == 1 ? 1 : 0);
  if (ok) format = model.Result();
  return ok;
}
