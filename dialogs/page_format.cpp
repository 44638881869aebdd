/*
 * Holds a copy of the page parameters in twips and six up-down edits that show them in the user's
 * unit with two decimals. A typed text goes to the form manager, which calls OnGetDataFromControls
 * to read that edit into the copy and recompute the ranges, then OnSetDataToControls to show the
 * copy in the other edits. Choosing a size or an orientation changes the paper in the copy
 * directly and then refreshes. EditPageSettings builds the model, hands it to the Show hook and
 * copies the size, orientation and margins back on OK.
 */
#include "dialogs/page_format.h"

#include <algorithm>

#include "foundation/measurements.h"
#include "foundation/options.h"

namespace {

// Indexed by TEdit, so the order must stay top, bottom, left, right, width, height.
const char* const MarginEditNames[] = {"Top margin", "Bottom margin", "Left margin", "Right margin", "Page width", "Page height"};

}  // namespace

TPageFormatModel::TPageFormatModel(const TPageParams& params, const TMeasurementsManager& units,
                                   const TPredefinedPageInfos& sizes)
    : Params_(params), Units_(units), Sizes_(sizes), Edits_(EditCount) {
  // The orientation shown is the one the paper has, so that the other one turns it over.
  Params_.Orientation = IsLandscapePage(Params_) ? 1 : 0;
  const std::string suffix = Units_.GetUnitSuffix();
  for (int i = 0; i < EditCount; ++i) {
    TUpDownValue& e = Edits_[size_t(i)];
    e.EditedObjectName = MarginEditNames[i];
    e.SetNrOfDigitsAfterSeparator(2);
    e.SetTailString(suffix);
    // Only the margins keep this 0; UpdateRanges gives width and height their own Min.
    e.Min = 0;
  }
  // Every entry's name goes into the list, the closing "custom" one too, so list positions match
  // the table's indexes.
  for (int i = 0; i < Sizes_.GetCount(); ++i) SizeNames_.push_back(Sizes_.GetItem(i).Name);
  for (TUpDownValue& e : Edits_) Manager_.AddEdit(&e);
  // The typed edit is read against the ranges it was typed in; the others are judged against the
  // ranges of the paper that follows.
  Manager_.OnGetDataFromControls = [this] {
    // Changed_ starts at -1, which ReadEdit ignores, so a call before any typing only recomputes
    // the ranges.
    ReadEdit(Changed_);
    UpdateRanges();
    Manager_.LockInvalidEdits();
  };
  Manager_.OnSetDataToControls = [this] { ShowValues(); };
  UpdateRanges();
  ShowValues();
  Manager_.Active = true;
}

// Any index other than the first five falls to PaperHeight; callers check or loop within 0 to
// EditCount - 1 first.
int32_t& TPageFormatModel::Field(int edit) {
  switch (edit) {
    case eTop: return Params_.MarginTop;
    case eBottom: return Params_.MarginBottom;
    case eLeft: return Params_.MarginLeft;
    case eRight: return Params_.MarginRight;
    case eWidth: return Params_.PaperWidth;
    default: return Params_.PaperHeight;
  }
}

// The margins' ranges follow the paper; an edit is judged against the ranges of the paper shown.
void TPageFormatModel::UpdateRanges() {
  // The product goes through 64 bits so a large paper size times the percentage cannot overflow.
  // For example, paper 15840 twips high gives 15840 * 40 / 100 = 6336 twips as the top and bottom
  // margins' maximum.
  const int32_t maxHeightMargin = int32_t(int64_t(Params_.PaperHeight) * MaxMarginPercent / 100);
  const int32_t maxWidthMargin = int32_t(int64_t(Params_.PaperWidth) * MaxMarginPercent / 100);
  for (int i = 0; i < EditCount; ++i) {
    TUpDownValue& e = Edits_[size_t(i)];
    // The paper's own width and height keep the fixed 1440 to 31680 twip range, whatever the paper
    // is now.
    if (i == eWidth || i == eHeight) {
      e.Min = Units_.TwipsToUnits(MinPaperTwips);
      e.Max = Units_.TwipsToUnits(MaxPaperTwips);
    } else {
      // Top and bottom are bounded by the paper's height, left and right by its width.
      e.Max = Units_.TwipsToUnits(i == eTop || i == eBottom ? maxHeightMargin : maxWidthMargin);
    }
  }
}

void TPageFormatModel::ShowValues() {
  for (int i = 0; i < EditCount; ++i) {
    TUpDownValue& e = Edits_[size_t(i)];
    // An edit the manager holds (one being typed in or locked as invalid) keeps its text.
    if (!Manager_.CanSetControl(&e)) continue;
    const bool check = e.RangeCheck;
    // Range checking is off only for SetValue, so a stored value outside the edit's current range
    // is still shown as it is.
    e.RangeCheck = false;
    e.SetValue(Units_.TwipsToUnits(Field(i)));
    e.RangeCheck = check;
  }
  // The size table is searched in portrait order, so landscape paper is looked up with height and
  // width exchanged.
  const int found = Landscape() ? Sizes_.FindBySize(Params_.PaperHeight, Params_.PaperWidth)
                                : Sizes_.FindBySize(Params_.PaperWidth, Params_.PaperHeight);
  SizeIndex_ = found;
}

// The ranges are recomputed before locking, so an edit is judged against the paper now in the copy
// before the others are rewritten.
void TPageFormatModel::Refresh() {
  UpdateRanges();
  Manager_.LockInvalidEdits();
  ShowValues();
}

void TPageFormatModel::ReadEdit(int edit) {
  if (edit < 0 || edit >= EditCount) return;
  const TUpDownValue& e = Edits_[size_t(edit)];
  // A text that is not valid leaves the field as it was; a valid one is converted back to twips.
  if (e.IsValueValid()) Field(edit) = Units_.UnitsToTwips(e.Value());
}

void TPageFormatModel::Type(int edit, const std::string& text) {
  if (edit < 0 || edit >= EditCount) return;
  TUpDownValue& e = Edits_[size_t(edit)];
  e.Change(text);
  // Changed_ is set before ControlChanged because the read callback uses it to pick the edit to
  // store.
  Changed_ = edit;
  Manager_.ControlChanged(&e);
}

void TPageFormatModel::ChooseSize(int index) {
  // "custom" (the last entry) changes nothing.
  if (index < 0 || index >= Sizes_.GetCount() - 1) {
    Refresh();
    return;
  }
  const TPredefinedPageInfo& info = Sizes_.GetItem(index);
  // The table holds portrait sizes, so landscape paper takes them exchanged.
  Params_.PaperWidth = Landscape() ? info.Height : info.Width;
  Params_.PaperHeight = Landscape() ? info.Width : info.Height;
  Refresh();
}

void TPageFormatModel::ChooseOrientation(bool landscape) {
  if (landscape != Landscape()) {
    Params_.Orientation = landscape ? 1 : 0;
    // Only the paper is turned over; the margins keep their values, and Refresh then judges them
    // against the new ranges.
    std::swap(Params_.PaperWidth, Params_.PaperHeight);
  }
  Refresh();
}

TDlgError TPageFormatModel::Validate() const {
  for (int i = 0; i < EditCount; ++i)
    if (const TDlgError error = Edits_[size_t(i)].ValueError()) return error.At(i, i >= eWidth ? pgPageSize : pgMargins);
  return {};
}

TPageFormatDialogServices& PageFormatDialogServices() {
  static TPageFormatDialogServices services;
  return services;
}

// Returns false without touching Params when there is no Show hook or no size table, and uses a
// default-constructed units manager when the global one is null.
bool EditPageSettings(TPageParams& params, int& activePage) {
  const auto& show = PageFormatDialogServices().Show;
  if (!show) return false;
  TMeasurementsManager fallback;
  const TMeasurementsManager& units = MeasurementsManager ? *MeasurementsManager : fallback;
  TPredefinedPageInfos* sizes = GetPredefinedPageInfos();
  if (!sizes) return false;
  TPageFormatModel model(params, units, *sizes);
  if (!show(model, activePage)) return false;
  // The layout fields follow from these when the document takes them.
  const TPageParams& r = model.Result();
  params.PaperWidth = r.PaperWidth;
  params.PaperHeight = r.PaperHeight;
  params.Orientation = r.Orientation;
  params.MarginLeft = r.MarginLeft;
  params.MarginRight = r.MarginRight;
  params.MarginTop = r.MarginTop;
  params.MarginBottom = r.MarginBottom;
  return true;
}
