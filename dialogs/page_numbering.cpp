/*
 * Holds a copy of the numbering settings, two whole-number edits (the first number and how many
 * first pages go unnumbered) and list choices that store their index straight into the copy. Typed
 * text goes through the form manager, whose read callback stores the typed edit when its text is
 * valid and whose show callback rewrites the edits it does not hold. EditPageNumbering runs the
 * Show hook and on OK writes the copy into the options, marks it changed and asks the documents to
 * repaint.
 */
#include "dialogs/page_numbering.h"

#include <climits>

#include "document/painting.h"

TPageNumberingModel::TPageNumberingModel(const TPageNumDefaults& settings) : Settings_(settings), Edits_(EditCount) {
  TUpDownValue& start = Edits_[eStartFrom];
  start.EditedObjectName = "Page Number";
  start.SetNrOfDigitsAfterSeparator(0);
  start.Min = 1;
  start.Max = INT_MAX;
  start.Increment = 1;
  TUpDownValue& hide = Edits_[eHideNums];
  hide.EditedObjectName = "Number of Pages";
  hide.SetNrOfDigitsAfterSeparator(0);
  hide.Min = 0;
  hide.Max = INT_MAX;
  hide.Increment = 1;
  // Stored values are raised to the edits' minimums before they are shown: a start of 0 becomes 1,
  // a negative hide count becomes 0.
  Settings_.StartFrom = std::max(1, Settings_.StartFrom);
  Settings_.HideNums = std::max(0, Settings_.HideNums);
  for (TUpDownValue& e : Edits_) Manager_.AddEdit(&e);
  Manager_.OnGetDataFromControls = [this] {
    // Invalid edits are locked first so the show callback leaves a half-typed text alone; an
    // invalid text does not change the field.
    Manager_.LockInvalidEdits();
    ReadEdit(Changed_);
  };
  Manager_.OnSetDataToControls = [this] { ShowValues(); };
  ShowValues();
  Manager_.Active = true;
}

void TPageNumberingModel::ShowValues() {
  for (int i = 0; i < EditCount; ++i)
    if (TUpDownValue& e = Edits_[size_t(i)]; Manager_.CanSetControl(&e)) e.SetValue(Field(i));
}

void TPageNumberingModel::ReadEdit(int edit) {
  if (edit < 0 || edit >= EditCount) return;
  const TUpDownValue& e = Edits_[size_t(edit)];
  if (e.IsValueValid()) Field(edit) = e.Value();
}

std::vector<std::string> TPageNumberingModel::PositionItems() { return {"Page Top", "Page Bottom"}; }
std::vector<std::string> TPageNumberingModel::AlignmentItems() { return {"Left", "Centered", "Right", "Inside", "Outside"}; }

std::vector<std::string> TPageNumberingModel::FormatItems() {
  std::vector<std::string> items;
  // Forms 0 to 4, the same range ChooseFormat accepts, so list position and stored form agree.
  for (int32_t format = 0; format <= 4; ++format) {
    std::string item;
    for (int32_t n = 1; n <= 7; ++n) item += FormatPageNumber(n, format) + ", ";
    item += '\x85';  // the ellipsis of Windows-1252
    items.push_back(item);
  }
  return items;
}

void TPageNumberingModel::ChoosePosition(int index) {
  // An index outside the list, such as -1 for no selection, leaves the setting as it was; the same
  // holds for the two lists below.
  if (index >= 0 && index <= 1) Settings_.PageNumPos = uint8_t(index);
}
void TPageNumberingModel::ChooseAlignment(int index) {
  if (index >= 0 && index <= 4) Settings_.PageNumAlign = uint8_t(index);
}
void TPageNumberingModel::ChooseFormat(int index) {
  if (index >= 0 && index <= 4) Settings_.PageNumFmt = uint8_t(index);
}

void TPageNumberingModel::Type(int edit, const std::string& text) {
  if (edit < 0 || edit >= EditCount) return;
  TUpDownValue& e = Edits_[size_t(edit)];
  e.Change(text);
  // Set before ControlChanged, since the read callback uses it to pick the edit to store.
  Changed_ = edit;
  Manager_.ControlChanged(&e);
}

TDlgError TPageNumberingModel::Validate() const {
  for (int i = 0; i < EditCount; ++i)
    if (const TDlgError error = Edits_[size_t(i)].ValueError()) return error.At(i);
  return {};
}

TPageNumberingDialogServices& PageNumberingDialogServices() {
  static TPageNumberingDialogServices services;
  return services;
}

// Cancel or a missing Show hook returns false with the options untouched; the repaint hook is
// called only when set.
bool EditPageNumbering(TOptions& options) {
  const TPageNumberingDialogServices& s = PageNumberingDialogServices();
  if (!s.Show) return false;
  TPageNumberingModel model(options.PageNum);
  if (!s.Show(model)) return false;
  options.PageNum = model.Settings();
  options.PageNumChanged = true;
  if (s.RefreshAllDocuments) s.RefreshAllDocuments();
  return true;
}
