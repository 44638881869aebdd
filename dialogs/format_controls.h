// What the formatting dialogs' models share: the three states of their check boxes, the number
// edits they keep (the edit's model, whether the user changed it, the range checked on OK) and
// the unit helpers. A value the user did not touch is never read back from its text, so that
// confirming a dialog gives back exactly the values it was opened with.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/dialog_controls.h"

enum class TCheckState : uint8_t { Clear, Checked, Grey };

// One number edit of a formatting dialog. RangeCheck stays off while values are shown, so that a
// stored value outside the range is shown as it is; Min and Max are checked on OK, and only when
// the user changed the edit.
struct TFormatEdit {
  TUpDownValue Edit;
  bool Touched = false;

  TFormatEdit();
  void Setup(const std::string& errorName, int digits, const std::string& tail, int32_t min, int32_t max,
             int32_t increment);
  // The text holds nothing but blanks and the unit.
  bool Blank() const;
  // The value of a valid text; false for a blank or invalid one.
  bool ReadValue(int32_t& value) const;
  // Shows V, or nothing for ValueNotSet.
  void Show(int32_t v);
  // The user's text; the edit counts as changed from now on.
  void UserText(const std::string& text);
  // What is wrong on OK: an invalid text, or a value the user typed outside [Min, Max].
  TDlgError Check() const;
  // The same for an edit that must hold a value: a blank text is invalid too.
  TDlgError CheckRequired() const;
};

// The user's measurement system and its suffix (" cm", " pt" ...).
int UserMeasurementSystem();
std::string UserUnitSuffix();
// Hundredths of the user's unit and twips.
int32_t TwipsToUserUnits(int32_t twips);
int32_t UserUnitsToTwips(int32_t units);
// The points suffix " pt".
std::string PointSuffix();
