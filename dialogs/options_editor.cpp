/*
 * Builds the model behind the options dialog, with no user interface of its own. Each option page
 * is a table of controls, and each control names its field in TOptionsEditorData through a getter
 * and setter pair. A number control also gets an up-down edit that a per-page manager validates.
 * The model copies the holder's options and window flags into one shared Data_ and builds seven
 * pages, numbered 0 to 6, with a colors page beside them. The view calls Check, Click and SetText
 * by control name, and PageOf routes each call to the page that lists that name. On close, Accept
 * writes Result back into the holder; Cancel only restores colors that were shown for trial.
 */
#include "dialogs/options_editor.h"

#include <algorithm>
#include <unistd.h>
#include <utility>

#include "platform/file_system.h"
#include "foundation/dialog_services.h"
#include "foundation/messages.h"

namespace {

using K = TOptionControlKind;

// Local names for the message ids that the save, browse and color code below show.
constexpr int32_t MsgChooseDocFolder = msgChooseDocumentFolder;
constexpr int32_t MsgOtherColor = msgOther;
constexpr int32_t MsgSettingsFileReadOnly = msgCannotSaveSettingsTo;
constexpr int32_t MsgReplaceSettingsFile = msgFileAlreadyExistsDo;

// The element chosen last, shown first at the next opening in this run.
int g_lastElement = 0;

// A field of the data as a whole number, and back.
#define QM_FIELD(path)                                                                     \
  [](const TOptionsEditorData& d) -> int32_t { return int32_t(d.path); },                   \
      [](TOptionsEditorData& d, int32_t v) { d.path = static_cast<decltype(d.path)>(v); }

// With bit 0 the whole field is treated as a boolean; with a nonzero bit the box stands for that
// one bit of the field, which Checked tests and Click toggles.
TOptionControl Check(const char* name, const char* caption, int32_t (*get)(const TOptionsEditorData&),
                     void (*set)(TOptionsEditorData&, int32_t), int32_t bit = 0, const char* group = nullptr) {
  return {name, K::Check, caption, bit, 0, 0, get, set, group};
}
// Choice is the value the field takes when this control is picked; all controls of one group share
// one field, so exactly one of them reads as checked.
TOptionControl Radio(const char* name, const char* caption, int32_t choice, int32_t (*get)(const TOptionsEditorData&),
                     void (*set)(TOptionsEditorData&, int32_t), const char* group) {
  return {name, K::Radio, caption, choice, 0, 0, get, set, group};
}
TOptionControl Item(const char* name, const char* caption, int32_t choice, int32_t (*get)(const TOptionsEditorData&),
                    void (*set)(TOptionsEditorData&, int32_t), const char* group) {
  return {name, K::Item, caption, choice, 0, 0, get, set, group};
}
// Min and Max become the range of the up-down edit that the TOptionsPage constructor creates for
// this control.
TOptionControl Number(const char* name, const char* caption, int32_t min, int32_t max,
                      int32_t (*get)(const TOptionsEditorData&), void (*set)(TOptionsEditorData&, int32_t),
                      const char* group = nullptr) {
  return {name, K::Number, caption, 0, min, max, get, set, group};
}
// A button has no getter or setter, so Checked is false for it and Click ignores it; the model
// handles its action by name.
TOptionControl Button(const char* name, const char* caption, const char* group = nullptr) {
  return {name, K::Button, caption, 0, 0, 0, nullptr, nullptr, group};
}

// The four measurement items share one field, taking values 0 to 3 in the order listed.
std::vector<TOptionControl> GeneralControls() {
  const char* units = "&Measurement System:";
  return {
      Check("NewDocAtStartUp", "Create a &New Document at Startup", QM_FIELD(Options.General.NewDocAtStartUp)),
      Check("NewDocsContNum", "&Continuous Numeration", QM_FIELD(Options.General.NewDocsContNum)),
      Check("AlwaysShowTemplWnd", "Always Show Tem&plates Window", QM_FIELD(Options.General.AlwaysShowTemplWnd)),
      Check("MoveToSysTray", "Minimize to &System Tray When Closed", QM_FIELD(Options.General.MoveToSysTray)),
      Check("GlassDlgs", "&Transparent Message Windows", QM_FIELD(Options.General.GlassDlgs)),
      Check("DocAliveScroll", "&Live Scrolling", QM_FIELD(Options.General.DocAliveScroll)),
      Check("MsgBeep", "&Beep When Popping Up Messages", QM_FIELD(Options.General.MsgBeep)),
      Check("FullPaths", "Always Show &Full Paths", QM_FIELD(Options.General.FullPaths)),
      Check("OfferDocProp", "Offer Document Prop&erties on Saving", QM_FIELD(Options.General.OfferDocProp)),
      Number("DocsToKeep", "&Remember Documents:", 0, 30, QM_FIELD(Options.General.DocsToKeep)),
      Item("Centimeters", "Centimeters", 0, QM_FIELD(Options.General.Measurements), units),
      Item("Inches", "Inches", 1, QM_FIELD(Options.General.Measurements), units),
      Item("Points", "Points", 2, QM_FIELD(Options.General.Measurements), units),
      Item("Picas", "Picas", 3, QM_FIELD(Options.General.Measurements), units),
      Button("FormatsAndTemplates", "F&ormats && Templates..."),
  };
}

// The window checks read Data_.Window instead of Options, and both scroll bars live in one field
// as bits 1 and 2. The group text "Document Window" must stay equal to the one IsWindowControl
// compares against, or HideAll stops disabling these checks.
std::vector<TOptionControl> ViewControls() {
  const char* pictures = "Picture Drawing:";
  const char* margin = "Images in Left Margin:";
  const char* window = "Document Window";
  return {
      Radio("PictNormal", "&Normal", 0, QM_FIELD(Options.View.PictDrawing), pictures),
      Radio("PictOnIdle", "On &Idle", 1, QM_FIELD(Options.View.PictDrawing), pictures),
      Radio("PictPlaceholders", "Use Placehol&ders", 2, QM_FIELD(Options.View.PictDrawing), pictures),
      Radio("MarginRectangles", "&Rectangles", 0, QM_FIELD(Options.View.MarginImgs), margin),
      Radio("MarginBitmaps", "&Bitmaps", 1, QM_FIELD(Options.View.MarginImgs), margin),
      Check("Ruler", "R&uler", QM_FIELD(Window.Ruler), 0, window),
      Check("StatusBar", "&Status Bar", QM_FIELD(Window.StatusBar), 0, window),
      Check("HorScrollBar", "&Horizontal Scrollbar", QM_FIELD(Window.ScrollBars), 1, window),
      Check("VerScrollBar", "V&ertical Scrollbar", QM_FIELD(Window.ScrollBars), 2, window),
      Check("DocBtnBar", "D&ocument Bar", QM_FIELD(Window.DocBtnBar), 0, window),
  };
}

std::vector<TOptionControl> EditControls() {
  return {
      Check("ReplaceSel", "&Replace Selection on Input", QM_FIELD(Options.Edit.ReplaceSel)),
      Check("DragDrop", "Enable &Drag && Drop Editing", QM_FIELD(Options.Edit.DragDrop)),
      Check("GroupUndo", "&Group Undo", QM_FIELD(Options.Edit.GroupUndo)),
      Check("UndoAfterSave", "Undo &After Save", QM_FIELD(Options.Edit.UndoAfterSave)),
      Check("FindWordAtCursor", "&Find Word at Cursor", QM_FIELD(Options.Edit.FindWordAtCursor)),
      Check("SelWholeWords", "Select W&hole Words Automatically", QM_FIELD(Options.Edit.SelWholeWords)),
      Check("StepLikeColumns", "&Zigzag Block Selection Mode", QM_FIELD(Options.Edit.StepLikeColumns)),
      Check("WiseCutPaste", "&Smart Cut && Paste", QM_FIELD(Options.Edit.WiseCutPaste)),
      Check("DiscrVerScroll", "A&nticipatory Scrolling", QM_FIELD(Options.Edit.DiscrVerScroll)),
      Check("FmtWithoutSel", "F&ormat Without Selection", QM_FIELD(Options.Edit.FmtWithoutSel)),
      Check("TreatURLsAsWords", "&Treat Email Addresses And URLs As Words", QM_FIELD(Options.Edit.TreatURLsAsWords)),
      Check("ClickType", "Enable &Click && Type", QM_FIELD(Options.Edit.ClickType)),
  };
}

// DocFolder is a Text control with no getter or edit; the model serves its text straight from the
// options.
std::vector<TOptionControl> LoadSaveControls() {
  return {
      Check("ConfirmAutodect", "Con&firmation After Document Format Autodetection",
            QM_FIELD(Options.LoadSave.ConfirmAutodect)),
      Check("CmpctFntClr", "Save &Compact Font And Color Tables", QM_FIELD(Options.LoadSave.CmpctFntClr)),
      Check("SuperCmpctSave", "Save S&upercompact RTF Documents", QM_FIELD(Options.LoadSave.SuperCmpctSave)),
      Check("GetFileNameFromDoc", "E&xtract File Name From Document", QM_FIELD(Options.LoadSave.GetFileNameFromDoc)),
      Check("SaveCaretPos", "Save Cursor &Position", QM_FIELD(Options.LoadSave.SaveCaretPos)),
      Check("CreateBackup", "Create &Backup File", QM_FIELD(Options.LoadSave.CreateBackup)),
      Check("ReloadDocs", "Re&load Open Documents on Startup", QM_FIELD(Options.LoadSave.ReloadDocs)),
      // Checking it proposes 3 minutes; clearing it turns the safe copies off.
      Check("AutoSaveOn", "&Safeguard every",
            [](const TOptionsEditorData& d) -> int32_t { return d.Options.LoadSave.AutoSave != 0; },
            [](TOptionsEditorData& d, int32_t v) { d.Options.LoadSave.AutoSave = v ? 3 : 0; }),
      Number("AutoSave", "&minutes (against system failure && crashes)", 0, 120, QM_FIELD(Options.LoadSave.AutoSave)),
      Check("UseDocFolder", "Use &Document Folder:", QM_FIELD(Options.LoadSave.UseDocFolder)),
      {"DocFolder", K::Text, "", 0, 0, 0, nullptr, nullptr, nullptr},
      Button("BrowseDocFolder", "B&rowse..."),
  };
}

// The digit counts accept only 1 to 18, enforced by their edits' range.
std::vector<TOptionControl> HotCalcControls() {
  const char* after = "After Successful Calculation";
  return {
      Check("Autodetect", "Enable Auto&detection of Expressions", QM_FIELD(Options.HotCalc.Autodetect)),
      Check("Beep", "B&eep After Successful Calculation", QM_FIELD(Options.HotCalc.Beep)),
      Number("DigitsBeforePoint", "Digits &Before Point", 1, 18, QM_FIELD(Options.HotCalc.DigitsBeforePoint)),
      Number("DigitsAfterPoint", "Digits &After Point", 1, 18, QM_FIELD(Options.HotCalc.DigitsAfterPoint)),
      Radio("ResToClipboard", "Put Result to &Clipboard", 0, QM_FIELD(Options.HotCalc.ResHandling), after),
      Radio("ResInsertAfter", "&Insert Result After Calculated Expression", 1, QM_FIELD(Options.HotCalc.ResHandling),
            after),
      Radio("ResReplace", "&Replace Calculated Expression With Result", 2, QM_FIELD(Options.HotCalc.ResHandling),
            after),
  };
}

// Each check owns one bit of Flags, 0x001 through 0x200, so the ten boxes combine in a single
// field.
std::vector<TOptionControl> SpellCheckControls() {
  const char* quality = "Suggestions";
  return {
      Check("IgnoreCapitalized", "Ignore &Capitalized Words", QM_FIELD(Options.SpellCheck.Flags), 0x001),
      Check("IgnoreAllCaps", "Ignore &All-Caps Words", QM_FIELD(Options.SpellCheck.Flags), 0x002),
      Check("IgnoreWithNumbers", "Ignore Words With &Numbers", QM_FIELD(Options.SpellCheck.Flags), 0x004),
      Check("IgnoreMixedCase", "Ignore Words With &Mixed Case", QM_FIELD(Options.SpellCheck.Flags), 0x008),
      Check("IgnoreEmailUrl", "Ignore Email And &URL", QM_FIELD(Options.SpellCheck.Flags), 0x010),
      Check("CaseSensitive", "Case &Sensitive", QM_FIELD(Options.SpellCheck.Flags), 0x020),
      Check("SplitWords", "S&plit Words", QM_FIELD(Options.SpellCheck.Flags), 0x040),
      Check("SuggestSplitWords", "Su&ggest Split Words", QM_FIELD(Options.SpellCheck.Flags), 0x080),
      Check("ReportDoubled", "Report &Doubled Words", QM_FIELD(Options.SpellCheck.Flags), 0x100),
      Check("HyphenatedCompounds", "Treat &Hyphenated Words As Compounds", QM_FIELD(Options.SpellCheck.Flags), 0x200),
      Radio("SuggestFast", "&Fast but less accurate", 0, QM_FIELD(Options.SpellCheck.SuggestQuality), quality),
      Radio("SuggestModerate", "M&oderately fast and accurate", 1, QM_FIELD(Options.SpellCheck.SuggestQuality),
            quality),
      Radio("SuggestAccurate", "Slo&w but accurate", 2, QM_FIELD(Options.SpellCheck.SuggestQuality), quality),
      Button("SpellCheckSystems", "Spellcheck S&ystems && Dictionaries ..."),
  };
}

#undef QM_FIELD

// An edit's name in its messages: the caption without its access key and trailing colon.
std::string ErrorName(const char* caption) {
  std::string s;
  for (const char* p = caption; *p; ++p) {
    // A lone '&' marks the access key and is dropped, while "&&" yields one '&'. For example,
    // "&Remember Documents:" gives "Remember Documents" once the trailing colon and blanks are
    // stripped.
    if (*p == '&' && p[1] != '&') continue;
    if (*p == '&') ++p;
    s += *p;
  }
  while (!s.empty() && (s.back() == ':' || s.back() == ' ')) s.pop_back();
  return s;
}

// An empty text counts as blank too, since find_first_not_of then returns npos.
bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

bool IsWindowControl(const TOptionControl& c) { return c.Group && std::string_view(c.Group) == "Document Window"; }

}  // namespace

// One instance for the whole program, created on first use; the shell fills in its callbacks.
TOptionsEditorServices& OptionsEditorServices() {
  static TOptionsEditorServices services;
  return services;
}

// ---- TOptionsPage ----

TOptionsPage::TOptionsPage(int index, const char* caption, std::vector<TOptionControl> controls)
    : Index_(index), Caption_(caption), Controls_(std::move(controls)) {
  // Only number controls get an edit, and each edit carries its control's name; EditOf finds it by
  // that name later.
  for (const TOptionControl& c : Controls_) {
    if (c.Kind != K::Number) continue;
    auto edit = std::make_unique<TEdit>();
    edit->Name = c.Name;
    edit->Value.Min = c.Min;
    edit->Value.Max = c.Max;
    edit->Value.Increment = 1;
    edit->Value.SetNrOfDigitsAfterSeparator(0);
    // The safeguard interval is named by its check box.
    edit->Value.EditedObjectName = std::string_view(c.Name) == "AutoSave" ? "Safeguard every" : ErrorName(c.Caption);
    // The manager works on the edit's value object, while the page owns the edit through Edits_.
    Manager_.AddEdit(&edit->Value);
    Edits_.push_back(std::move(edit));
  }
  // Data_ is non-null only while SetText runs, so these callbacks write to or read from the data
  // only inside that call. Invalid edits are locked before the changed field is read.
  Manager_.OnGetDataFromControls = [this] {
    Manager_.LockInvalidEdits();
    if (Data_) ReadEdit(*Data_, Changed_);
  };
  Manager_.OnSetDataToControls = [this] {
    if (Data_) ShowValues(*Data_);
  };
  Manager_.Active = true;
}

// Linear search that returns the first control with the name, or null when this page does not list
// it.
const TOptionControl* TOptionsPage::Find(std::string_view name) const {
  for (const TOptionControl& c : Controls_)
    if (name == c.Name) return &c;
  return nullptr;
}

TOptionsPage::TEdit* TOptionsPage::EditOf(std::string_view name) {
  for (auto& e : Edits_)
    if (e->Name == name) return e.get();
  return nullptr;
}
// Shares the non-const lookup; the const_cast is sound because that lookup changes nothing.
const TOptionsPage::TEdit* TOptionsPage::EditOf(std::string_view name) const {
  return const_cast<TOptionsPage*>(this)->EditOf(name);
}

// A bit check reads only its bit: with Flags 0x006, IgnoreAllCaps (0x002) is checked and
// IgnoreCapitalized (0x001) is not. A radio or item is checked when the field equals its choice.
bool TOptionsPage::Checked(const TOptionsEditorData& data, std::string_view name) const {
  const TOptionControl* c = Find(name);
  if (!c || !c->Get) return false;
  const int32_t v = c->Get(data);
  switch (c->Kind) {
    case K::Check: return c->Choice ? (v & c->Choice) != 0 : v != 0;
    case K::Radio:
    case K::Item: return v == c->Choice;
    default: return false;
  }
}

// Disabled controls and controls without a setter are ignored. A bit check flips only its bit
// (0x006 ^ 0x002 = 0x004); a plain check sets 1 from 0, or 0 from any nonzero. For AutoSaveOn, a
// click with AutoSave at 0 sets 1, which its setter turns into 3.
void TOptionsPage::Click(TOptionsEditorData& data, std::string_view name) const {
  const TOptionControl* c = Find(name);
  if (!c || !c->Set || !Enabled(data, name)) return;
  switch (c->Kind) {
    case K::Check:
      if (c->Choice) c->Set(data, c->Get(data) ^ c->Choice);
      else c->Set(data, c->Get(data) ? 0 : 1);
      break;
    case K::Radio:
    case K::Item: c->Set(data, c->Choice); break;
    default: break;
  }
}

// Names this page does not list are disabled. The document-window checks are disabled while
// data.HideAll is set.
bool TOptionsPage::Enabled(const TOptionsEditorData& data, std::string_view name) const {
  const TOptionControl* c = Find(name);
  if (!c) return false;
  return !(IsWindowControl(*c) && data.HideAll);
}

// Null for any control without an edit, meaning every kind except Number.
const TUpDownValue* TOptionsPage::Value(std::string_view name) const {
  const TEdit* e = EditOf(name);
  return e ? &e->Value : nullptr;
}

std::string TOptionsPage::Text(std::string_view name) const {
  const TEdit* e = EditOf(name);
  return e ? e->Value.Text() : std::string();
}

// The name must belong both to an edit and to a control of this page. Data_ and Changed_ point the
// manager's callbacks at this data and this edit for the length of ControlChanged, and Data_ is
// cleared again afterwards.
void TOptionsPage::SetText(TOptionsEditorData& data, std::string_view name, const std::string& text) {
  TEdit* e = EditOf(name);
  if (!e || !Find(name)) return;
  e->Value.Change(text);
  Data_ = &data;
  Changed_ = name;
  Manager_.ControlChanged(&e->Value);
  Data_ = nullptr;
}

// A valid value goes into the field, while invalid text leaves the field as it was.
void TOptionsPage::ReadEdit(TOptionsEditorData& data, const std::string& name) {
  TEdit* e = EditOf(name);
  const TOptionControl* c = Find(name);
  if (!e || !c) return;
  if (e->Value.IsValueValid()) c->Set(data, e->Value.Value());
  // An emptied interval turns the safe copies off; the other edits keep their value.
  else if (name == "AutoSave" && Blank(e->Value.Text())) c->Set(data, 0);
}

// Find cannot return null here, since each edit was made from a control of this same page.
void TOptionsPage::ShowValues(const TOptionsEditorData& data) {
  for (auto& e : Edits_) {
    if (!Manager_.CanSetControl(&e->Value)) continue;
    const int32_t v = Find(e->Name)->Get(data);
    e->Value.SetValue(v);
    // The interval shows empty while the safe copies are off.
    if (e->Name == "AutoSave" && v == 0) e->Value.SetEmpty(true);
    else e->Value.SetEmpty(false);
  }
}

// A click sets the fields outright: no text is kept against them.
void TOptionsPage::Refresh(const TOptionsEditorData& data) {
  // Unlocking first lets every edit take the fields' values, including edits that hold invalid
  // text. The model calls this after each click and once per page when it is built.
  Manager_.UnlockAll();
  ShowValues(data);
}

// Edits are checked in the order they were made, and the first error wins. A blank AutoSave counts
// as valid because ReadEdit turns it into 0. The error is placed by the control's index within
// this page: DigitsAfterPoint is control 3 of page 4.
TDlgError TOptionsPage::Validate() const {
  for (const auto& e : Edits_) {
    if (e->Name == "AutoSave" && Blank(e->Value.Text())) continue;
    if (const TDlgError error = e->Value.ValueError()) {
      const auto control = std::find_if(Controls_.begin(), Controls_.end(),
                                        [&](const TOptionControl& c) { return e->Name == c.Name; });
      return error.At(int(control - Controls_.begin()), Index_);
    }
  }
  return {};
}

// ---- TColorsPage ----

TColorsPage::TColorsPage(std::vector<TColorScheme> schemes, const TColorScheme& edited, int element)
    : Schemes_(std::move(schemes)), Edited_(edited), Element_(std::clamp(element, 0, ColorElementCount - 1)) {}

// Returns the first scheme whose colors equal the edited ones, or -1 when the edited colors match
// none of them.
int TColorsPage::SelectedScheme() const {
  for (size_t i = 0; i < Schemes_.size(); ++i)
    if (TColorManager::SameColors(Schemes_[i], Edited_)) return int(i);
  return -1;
}

// An index out of range is ignored; otherwise the edited colors become a copy of that scheme.
void TColorsPage::ChooseScheme(int index) {
  if (index < 0 || index >= int(Schemes_.size())) return;
  Edited_.Assign(Schemes_[size_t(index)]);
}

// Also recorded in g_lastElement, so the next opening in this run starts on this element.
void TColorsPage::SelectElement(int element) {
  if (element < 0 || element >= ColorElementCount) return;
  Element_ = element;
  g_lastElement = element;
}

// Maps the element's color to a list item: 0 for clDefault, the matching standard color's index
// from 1 up, and OtherColorItem for any other color. Index 0 of the standard table is never
// matched.
int TColorsPage::ColorItem() const {
  const TColor c = Edited_.Colors[size_t(Element_)];
  if (c == clDefault) return 0;
  for (int i = 1; i < StandardTextColorCount; ++i)
    if (StandardTextColors[i].Color == c) return i;
  return OtherColorItem;
}

// Item 0 shows the default scheme's color for the element. The Other item has a color only while
// the element already holds a color outside the list; otherwise the result is nullopt.
std::optional<TColor> TColorsPage::ItemColor(int item) const {
  if (item == 0) return Default_.GetColor(TColorElement(Element_));
  if (item >= 1 && item < StandardTextColorCount) return StandardTextColors[item].Color;
  if (item == OtherColorItem && ColorItem() == OtherColorItem) return Edited_.Colors[size_t(Element_)];
  return std::nullopt;
}

// Returns whether the element's color changed. An unknown item leaves the slot as it was and
// yields false.
bool TColorsPage::ChooseColorItem(int item) {
  TColor& slot = Edited_.Colors[size_t(Element_)];
  const TColor before = slot;
  if (item == 0) slot = clDefault;
  else if (item >= 1 && item < StandardTextColorCount) slot = StandardTextColors[item].Color;
  else if (item == OtherColorItem) return ChooseOtherColor();
  return slot != before;
}

// Without a chooser, or when the user cancels it, nothing changes and false comes back. The
// chooser starts from the default color when the element is clDefault, and both directions keep
// only the low 24 bits.
bool TColorsPage::ChooseOtherColor() {
  const auto& choose = DialogServices().ChooseColor;
  if (!choose) return false;
  TColor& slot = Edited_.Colors[size_t(Element_)];
  const TColor initial = slot == clDefault ? Default_.GetColor(TColorElement(Element_)) : slot;
  const std::optional<TColorRef> chosen = choose(TColorRef(initial) & 0xFFFFFF);
  if (!chosen) return false;
  const TColor before = slot;
  slot = TColor(*chosen & 0xFFFFFF);
  return slot != before;
}

// Element names are consecutive messages counted from MsgColorElementNameBase; item names count
// the same way from MsgStandardColorNameBase.
std::string TColorsPage::ElementName(int element) { return LoadMsg(MsgColorElementNameBase + element); }

std::string TColorsPage::ColorItemName(int item) {
  if (item == 0) return LoadMsg(msgSystemColor);
  if (item == OtherColorItem) return LoadMsg(MsgOtherColor);
  return LoadMsg(MsgStandardColorNameBase + item);
}

// ---- TOptionsEditorModel ----

namespace {
TColorScheme SchemeOf(const std::string& text) {
  TColorScheme s;
  s.LoadFromText(text);
  return s;
}
}  // namespace

// Without a Schemes service the colors page has an empty scheme list. Preview and HideAll are
// false when their services are unset.
TOptionsEditorModel::TOptionsEditorModel(const TOptionsHolder& holder, const TOptionsEditorServices& services)
    : Services_(services),
      Colors_(services.Schemes ? services.Schemes() : std::vector<TColorScheme>{}, SchemeOf(holder.Options.ColorScheme),
              g_lastElement) {
  Data_.Options = holder.Options;
  Data_.Preview = services.ActiveDocumentInPreview && services.ActiveDocumentInPreview();
  Data_.HideAll = services.HideAll && services.HideAll();
  Data_.Window = Data_.Preview ? holder.PreviewFlags : holder.ViewFlags;
  // The normal view's flags in use are the options' own.
  if (!Data_.Preview) {
    const TViewOptions& v = holder.Options.View;
    Data_.Window.MarginBorders = v.MarginBorders;
    Data_.Window.Ruler = v.Ruler;
    Data_.Window.ScrollBars = v.ScrollBars;
    Data_.Window.DocBtnBar = v.DocBtnBar;
    Data_.Window.StatusBar = v.StatusBar;
  }
  // The pages are pushed in index order, so Pages_[p] has Index() == p; PageOf relies on this to
  // index Pages_. The colors page has no controls and is edited through Colors_.
  ActivePage = std::clamp(int(holder.Options.Internal.EditOptions_Tab), 0, PageCount - 1);
  Pages_.push_back(std::make_unique<TOptionsPage>(0, "General", GeneralControls()));
  Pages_.push_back(std::make_unique<TOptionsPage>(1, "View", ViewControls()));
  Pages_.push_back(std::make_unique<TOptionsPage>(2, "Edit", EditControls()));
  Pages_.push_back(std::make_unique<TOptionsPage>(3, "Load / Save", LoadSaveControls()));
  Pages_.push_back(std::make_unique<TOptionsPage>(4, "Hot Calculator", HotCalcControls()));
  Pages_.push_back(std::make_unique<TOptionsPage>(5, "Colors", std::vector<TOptionControl>{}));
  Pages_.push_back(std::make_unique<TOptionsPage>(6, "Spellcheck", SpellCheckControls()));
  // Makes the number edits show the copied values before the view first reads them.
  for (auto& p : Pages_) p->Refresh(Data_);
}

// Returns the first page that lists the name, so a name repeated on two pages would reach only the
// first.
int TOptionsEditorModel::PageOf(std::string_view name) const {
  for (const auto& p : Pages_)
    if (p->Find(name)) return p->Index();
  return -1;
}

bool TOptionsEditorModel::Checked(std::string_view name) const {
  const int p = PageOf(name);
  return p >= 0 && Pages_[size_t(p)]->Checked(Data_, name);
}

// The refresh lets the edits follow the click; checking AutoSaveOn, for example, makes the minutes
// edit show 3.
void TOptionsEditorModel::Click(std::string_view name) {
  const int p = PageOf(name);
  if (p < 0) return;
  Pages_[size_t(p)]->Click(Data_, name);
  Pages_[size_t(p)]->Refresh(Data_);
}

// The two buttons that open other editors are disabled while the service they call is unset.
bool TOptionsEditorModel::Enabled(std::string_view name) const {
  const int p = PageOf(name);
  if (p < 0) return false;
  if (name == "FormatsAndTemplates" && !Services_.EditDefaultDocTemplates) return false;
  if (name == "SpellCheckSystems" && !Services_.EditSpellCheckSystems) return false;
  return Pages_[size_t(p)]->Enabled(Data_, name);
}

const TUpDownValue* TOptionsEditorModel::Value(std::string_view name) const {
  const int p = PageOf(name);
  return p < 0 ? nullptr : Pages_[size_t(p)]->Value(name);
}

// DocFolder has no edit, so its text comes straight from the options.
std::string TOptionsEditorModel::Text(std::string_view name) const {
  if (name == "DocFolder") return Data_.Options.LoadSave.DocFolder;
  const int p = PageOf(name);
  return p < 0 ? std::string() : Pages_[size_t(p)]->Text(name);
}

// Unknown names are ignored, and so is DocFolder, since the page finds no edit for it.
void TOptionsEditorModel::SetText(std::string_view name, const std::string& text) {
  const int p = PageOf(name);
  if (p >= 0) Pages_[size_t(p)]->SetText(Data_, name, text);
}

// The editor works on a copy, which is kept only when the editor returns true.
void TOptionsEditorModel::EditFormatsAndTemplates() {
  if (!Services_.EditDefaultDocTemplates) return;
  TDefaultDocTemplates templates = Data_.Options.General.DefDocTemplates;
  if (Services_.EditDefaultDocTemplates(templates)) Data_.Options.General.DefDocTemplates = templates;
}

// A cancelled or empty choice keeps the old folder. A trailing slash is appended when missing, so
// "/a/b" is stored as "/a/b/".
void TOptionsEditorModel::BrowseDocFolder() {
  const auto& choose = DialogServices().ChooseFolder;
  if (!choose) return;
  std::optional<std::string> folder = choose(LoadMsg(MsgChooseDocFolder), Data_.Options.LoadSave.DocFolder);
  if (!folder || folder->empty()) return;
  if (folder->back() != '/') *folder += '/';
  Data_.Options.LoadSave.DocFolder = *folder;
}

void TOptionsEditorModel::EditSpellCheckSystems() {
  if (Services_.EditSpellCheckSystems) Services_.EditSpellCheckSystems();
}

// The flag lets Cancel put back the holder's scheme after this trial display.
void TOptionsEditorModel::ApplyColors() {
  if (Services_.ShowColors) Services_.ShowColors(Colors_.EditedScheme());
  ColorsApplied_ = true;
}

// The pages are checked in order, and the first page with an invalid edit decides the error.
TDlgError TOptionsEditorModel::Validate() const {
  for (const auto& p : Pages_)
    if (TDlgError error = p->Validate()) return error;
  return {};
}

// Turns the page and control indices of a TDlgError back into the control's name; indices out of
// range give an empty string.
std::string TOptionsEditorModel::ControlName(int page, int control) const {
  for (const auto& p : Pages_)
    if (p->Index() == page && control >= 0 && control < int(p->Controls().size()))
      return p->Controls()[size_t(control)].Name;
  return std::string();
}

// An invalid edit stops the save and switches the dialog to the page that holds it. With no save
// chooser or no SaveToIniFile service, nothing is saved and no error is returned.
TDlgError TOptionsEditorModel::SaveSettingsToFile() {
  if (TDlgError error = Validate()) {
    ActivePage = error.Page;
    return error;
  }
  const auto& choose = DialogServices().SaveFile;
  if (!choose || !Services_.SaveToIniFile) return {};
  TFileChoice choice;
  choice.Title = "Save Settings to File...";
  choice.Filter = "INI files (*.ini)|*.ini";
  choice.FileName = TOptionsHolder::DefaultIniName;
  // A read-only file is refused before the question whether to replace it: the chooser leaves
  // both to us and opens again where the user was.
  choice.AsksBeforeReplacing = false;
  // The chooser reopens until a file is written or the user cancels it.
  for (;;) {
    const std::optional<std::string> file = choose(choice);
    if (!file || file->empty()) return {};
    sysfiles::IFileSystem& fs = sysfiles::FileSystem();
    sysfiles::TFileInfo info;
    const bool exists = fs.Info(*file, info, true) == 0 && info.Kind != sysfiles::TFileKind::Missing;
    // The next round of the chooser starts with the last chosen name and folder.
    const size_t slash = file->rfind('/');
    choice.FileName = slash == std::string::npos ? *file : file->substr(slash + 1);
    choice.Folder = slash == std::string::npos ? std::string() : file->substr(0, slash + 1);
    // An existing file that cannot be written draws a warning, and then the user chooses again.
    if (exists && fs.Access(*file, W_OK) != 0) {
      ShowMsgBoxUtf8(MsgSettingsFileReadOnly, {*file}, TMsgKind::Warning);
      continue;
    }
    // Answering anything but Yes to replacing an existing file returns to the chooser.
    if (exists && ShowMsgBoxUtf8(MsgReplaceSettingsFile, {*file}, TMsgKind::Confirmation, TMsgButtons::YesNo) !=
                      TMsgAnswer::Yes)
      continue;
    // Writes the options as edited, colors included, without touching the holder.
    Services_.SaveToIniFile(Result(), *file);
    return {};
  }
}

// The edited colors reach the options only here, as the scheme's text form.
TOptions TOptionsEditorModel::Result() const {
  TOptions o = Data_.Options;
  o.ColorScheme = Colors_.EditedScheme().SaveToText();
  return o;
}

void TOptionsEditorModel::Accept(TOptionsHolder& holder) {
  TOptions result = Result();
  // The systems editor and the template chooser, opened from here, keep the list of systems and
  // the last template shown themselves.
  result.SpellCheck.Systems = holder.Options.SpellCheck.Systems;
  result.Internal.LastUsedDocTemplate = holder.Options.Internal.LastUsedDocTemplate;
  holder.Options = result;
  // The window settings belong to the mode the active document was in at opening.
  TViewFlags& block = Data_.Preview ? holder.PreviewFlags : holder.ViewFlags;
  block.Ruler = Data_.Window.Ruler;
  block.StatusBar = Data_.Window.StatusBar;
  block.ScrollBars = Data_.Window.ScrollBars;
  block.DocBtnBar = Data_.Window.DocBtnBar;
  // The view options in use take them when they hold that mode's flags; the preview's settings
  // never leak into the normal view's.
  if (Data_.Preview == holder.InPreview) {
    TViewOptions& v = holder.Options.View;
    v.Ruler = block.Ruler;
    v.StatusBar = block.StatusBar;
    v.ScrollBars = block.ScrollBars;
    v.DocBtnBar = block.DocBtnBar;
  }
  // The holder applies the options first, and then the shell's ApplyOptions service runs.
  holder.ApplyOptions();
  if (Services_.ApplyOptions) Services_.ApplyOptions();
}

// Colors are restored only when ApplyColors showed the edited scheme; after Cancel no later call
// restores them again.
void TOptionsEditorModel::Cancel(const TOptionsHolder& holder) {
  if (ColorsApplied_ && Services_.ShowColors) Services_.ShowColors(SchemeOf(holder.Options.ColorScheme));
  ColorsApplied_ = false;
}

// Without a holder nothing opens and false is returned; an unset Show counts as cancelled. The tab
// last shown is remembered whether the dialog was accepted or cancelled.
bool ShowOptionsEditor(const TOptionsEditorServices& services) {
  if (!OptionsHolder) return false;
  TOptionsEditorModel model(*OptionsHolder, services);
  const bool ok = services.Show && services.Show(model);
  if (ok) model.Accept(*OptionsHolder);
  else model.Cancel(*OptionsHolder);
  OptionsHolder->Options.Internal.EditOptions_Tab = uint8_t(std::clamp(model.ActivePage, 0, TOptionsEditorModel::PageCount - 1));
  return ok;
}

// Opens the dialog with the services installed by the shell.
bool ShowOptionsEditor() { return ShowOptionsEditor(OptionsEditorServices()); }
