/*
 * Backs the font-scaling dialog with one percentage edit, ranged 1 to 1000, and a form manager
 * that moves the value between the edit and the model. The constructor clamps the opening value
 * into that range. The show function returns true only for an accepted, valid factor other than
 * 100.
 */
#include "dialogs/scale_font.h"

#include <algorithm>

#include "foundation/messages.h"

TScaleFontModel::TScaleFontModel(int32_t percent) : Percent_(std::clamp(percent, 1, 1000)) {
  Edit_.EditedObjectName = "Scaling factor";
  Edit_.SetNrOfDigitsAfterSeparator(0);
  Edit_.SetTailString(LoadMsg(msgText3480));
  Edit_.Min = 1;
  Edit_.Max = 1000;
  Edit_.Increment = 1;
  Manager_.AddEdit(&Edit_);
  // Only a valid edit updates Percent_, so a half-typed entry keeps the last valid factor.
  Manager_.OnGetDataFromControls = [this] {
    Manager_.LockInvalidEdits();
    if (Edit_.IsValueValid()) Percent_ = Edit_.Value();
  };
  Manager_.OnSetDataToControls = [this] {
    if (Manager_.CanSetControl(&Edit_)) Edit_.SetValue(Percent_);
  };
  Manager_.OnSetDataToControls();
  Manager_.Active = true;
}

void TScaleFontModel::Type(const std::string& text) {
  Edit_.Change(text);
  Manager_.ControlChanged(&Edit_);
}

TScaleFontDialogServices& ScaleFontDialogServices() {
  static TScaleFontDialogServices services;
  return services;
}

bool ShowScaleFontDialog(int32_t& percent, int32_t& lastUsed) {
  const auto& show = ScaleFontDialogServices().Show;
  if (!show) return false;
  TScaleFontModel model(percent);
  if (!show(model) || model.Validate()) return false;
  lastUsed = model.Percent();
  if (model.Percent() == 100) return false;
  percent = model.Percent();
  return true;
}
