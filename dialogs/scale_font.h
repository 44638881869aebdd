// The proportional font-scaling dialog: one percentage for every font size of the selection.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/dialog_controls.h"

inline constexpr int32_t HelpScaleFont = 17000;

class TScaleFontModel {
 public:
  explicit TScaleFontModel(int32_t percent);
  TScaleFontModel(const TScaleFontModel&) = delete;
  TScaleFontModel& operator=(const TScaleFontModel&) = delete;
  TUpDownValue& Edit() { return Edit_; }
  void Type(const std::string& text);
  // OK: the edit's error, on the edit (control 0).
  TDlgError Validate() const { return Edit_.ValueError().At(0); }
  // The last valid factor typed, or the one the dialog opened with.
  int32_t Percent() const { return Percent_; }

 private:
  TUpDownValue Edit_;
  TDlgFormManager Manager_;
  int32_t Percent_;
};

struct TScaleFontDialogServices {
  std::function<bool(TScaleFontModel&)> Show;
};
TScaleFontDialogServices& ScaleFontDialogServices();

// Percent starts as the last factor. True only after OK with a factor other than 100, which
// Percent then holds; LastUsed receives every factor OK accepted.
bool ShowScaleFontDialog(int32_t& percent, int32_t& lastUsed);
