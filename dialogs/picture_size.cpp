/*
 * Keeps the picture's unscaled size fixed and edits only its two scales, held as doubles. When the
 * user types, Type records which edit changed and tells the form manager. The manager's read
 * callback turns that edit's valid text into a scale, and its write callback shows the derived
 * values in every edit it lets the model set. Result rounds and clamps the scales.
 */
#include "dialogs/picture_size.h"

#include <algorithm>
#include <cmath>

#include "foundation/measurements.h"
#include "foundation/messages.h"

namespace {

const char* const PictureEditNames[] = {"Picture Width", "Picture Height", "Picture Scale on Width", "Picture Scale on Height"};

// For example, 1440 twips at 5 percent give 72 twips.
int32_t Percent(int32_t twips, int32_t percent) { return int32_t(std::lround(double(twips) * percent / 100.0)); }

}  // namespace

TPictureSizeModel::TPictureSizeModel(const TPictureSize& size, const TMeasurementsManager& units)
    : Size_(size), Units_(units), Edits_(EditCount) {
  Size_.Width = std::max(0, Size_.Width);
  Size_.Height = std::max(0, Size_.Height);
  ScaleX_ = std::clamp(Size_.ScaleX, MinPictureScale, MaxPictureScale);
  ScaleY_ = std::clamp(Size_.ScaleY, MinPictureScale, MaxPictureScale);
  const std::string suffix = Units_.GetUnitSuffix();
  for (int i = 0; i < EditCount; ++i) {
    TUpDownValue& e = Edits_[size_t(i)];
    e.EditedObjectName = PictureEditNames[i];
    // A size edit's range covers 5 to 1000 percent of that side, in the user's unit, matching the
    // scale edits' range.
    if (i <= eHeight) {
      const int32_t own = i == eWidth ? Size_.Width : Size_.Height;
      e.SetNrOfDigitsAfterSeparator(2);
      e.SetTailString(suffix);
      e.Min = Units_.TwipsToUnits(Percent(own, MinPictureScale));
      e.Max = Units_.TwipsToUnits(Percent(own, MaxPictureScale));
    } else {
      e.SetNrOfDigitsAfterSeparator(0);
      e.SetTailString(LoadMsg(MsgPercentTail));
      e.Min = MinPictureScale;
      e.Max = MaxPictureScale;
      e.Increment = 1;
    }
  }
  // The label takes the edits' texts while they show the picture's own size.
  for (int i = eWidth; i <= eHeight; ++i) {
    TUpDownValue& e = Edits_[size_t(i)];
    e.RangeCheck = false;
    e.SetValue(Units_.TwipsToUnits(i == eWidth ? Size_.Width : Size_.Height));
    e.RangeCheck = true;
  }
  // Built here, while the size edits still hold the unscaled size; ShowValues below replaces it
  // with the scaled one.
  Original_ = FormatMsg(MsgOriginalSize, {Edits_[eWidth].Text(), Edits_[eHeight].Text()});
  for (TUpDownValue& e : Edits_) Manager_.AddEdit(&e);
  Manager_.OnGetDataFromControls = [this] {
    Manager_.LockInvalidEdits();
    // Changed_ starts at -1, so nothing is read before the user has typed.
    ReadEdit(Changed_);
  };
  Manager_.OnSetDataToControls = [this] { ShowValues(); };
  ShowValues();
  Manager_.Active = true;
}

void TPictureSizeModel::ShowValues() {
  auto show = [&](int edit, int32_t v) {
    TUpDownValue& e = Edits_[size_t(edit)];
    // The edit being typed in, or one holding a text not yet valid, is left as the user has it.
    if (!Manager_.CanSetControl(&e)) return;
    e.RangeCheck = false;
    e.SetValue(v);
    e.UpdateText();
    e.RangeCheck = true;
  };
  // A 1440-twip width at scale 150 shows as 2160 twips in the user's unit.
  show(eWidth, Units_.TwipsToUnits(int32_t(std::lround(Size_.Width * ScaleX_ / 100.0))));
  show(eHeight, Units_.TwipsToUnits(int32_t(std::lround(Size_.Height * ScaleY_ / 100.0))));
  show(eScaleX, int32_t(std::lround(ScaleX_)));
  show(eScaleY, int32_t(std::lround(ScaleY_)));
}

void TPictureSizeModel::Type(int edit, const std::string& text) {
  if (edit < 0 || edit >= EditCount) return;
  TUpDownValue& e = Edits_[size_t(edit)];
  e.Change(text);
  Changed_ = edit;
  Manager_.ControlChanged(&e);
}

void TPictureSizeModel::ReadEdit(int edit) {
  if (edit < 0 || edit >= EditCount) return;
  const TUpDownValue& e = Edits_[size_t(edit)];
  if (!e.IsValueValid()) return;
  switch (edit) {
    // With a 1440-twip width, a typed value of 2880 twips gives a scale of 200. The scale is not
    // clamped here, only in Result.
    case eWidth:
    case eHeight: {
      // A side of no length keeps its scale: there is nothing to divide by.
      const int32_t own = edit == eWidth ? Size_.Width : Size_.Height;
      if (own <= 0) return;
      (edit == eWidth ? ScaleX_ : ScaleY_) = double(Units_.UnitsToTwips(e.Value())) * 100.0 / own;
      break;
    }
    case eScaleX: ScaleX_ = e.Value(); break;
    case eScaleY: ScaleY_ = e.Value(); break;
  }
}

TDlgError TPictureSizeModel::Validate() const {
  for (int i = 0; i < EditCount; ++i) {
    // A disabled size edit is skipped; the scale edits are always checked.
    if (i <= eHeight && !SizeEditEnabled(i)) continue;
    if (const TDlgError error = Edits_[size_t(i)].ValueError()) return error.At(i);
  }
  return {};
}

TPictureSize TPictureSizeModel::Result() const {
  TPictureSize r = Size_;
  r.ScaleX = std::clamp(int32_t(std::lround(ScaleX_)), MinPictureScale, MaxPictureScale);
  r.ScaleY = std::clamp(int32_t(std::lround(ScaleY_)), MinPictureScale, MaxPictureScale);
  return r;
}

TPictureSizeDialogServices& PictureSizeDialogServices() {
  static TPictureSizeDialogServices services;
  return services;
}

bool ShowPictureSizeDialog(TPictureSize& size) {
  const auto& show = PictureSizeDialogServices().Show;
  if (!show) return false;
  TMeasurementsManager fallback;
  // Without a global measurements manager, a default one supplies the unit.
  TPictureSizeModel model(size, MeasurementsManager ? *MeasurementsManager : fallback);
  if (!show(model)) return false;
  size = model.Result();
  return true;
}
