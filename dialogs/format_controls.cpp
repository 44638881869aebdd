/*
 * Keeps the shared number edit of the formatting dialogs on top of a TUpDownValue, and the unit
 * helpers. Show writes stored values into the edit. UserText records the user's typing and marks
 * the edit as touched. Check and CheckRequired validate only what the user touched, so an
 * untouched value is never read back from its text.
 */
#include "dialogs/format_controls.h"

#include "foundation/dialog_services.h"
#include "foundation/measurements.h"
#include "foundation/messages.h"
#include "document/value_not_set.h"

TFormatEdit::TFormatEdit() { Edit.RangeCheck = false; }

void TFormatEdit::Setup(const std::string& errorName, int digits, const std::string& tail, int32_t min, int32_t max,
                        int32_t increment) {
  Edit.EditedObjectName = errorName;
  Edit.Min = min;
  Edit.Max = max;
  Edit.Increment = increment;
  Edit.SetNrOfDigitsAfterSeparator(digits);
  Edit.SetTailString(tail);
}

bool TFormatEdit::Blank() const {
  std::string s = Edit.Text();
  const std::string& tail = Edit.TrimmedTail();
  // Only the first occurrence of the trimmed tail is removed before testing for blanks; for
  // example, " pt" with tail "pt" leaves " ", which counts as blank.
  if (!tail.empty())
    if (size_t at = s.find(tail); at != std::string::npos) s.erase(at, tail.size());
  return s.find_first_not_of(" \t") == std::string::npos;
}

bool TFormatEdit::ReadValue(int32_t& value) const {
  if (Blank()) return false;
  return ParseWholeNumber(Edit.GetScaledText(), value);
}

void TFormatEdit::Show(int32_t v) {
  if (v == ValueNotSet) {
    Edit.SetEmpty(true);
    return;
  }
  Edit.SetValue(v);
  // The text is rewritten only when it differs from the value's formatted form, so an identical
  // text is left alone.
  if (Edit.Text() != Edit.FormatValue(v)) Edit.UpdateText();
}

void TFormatEdit::UserText(const std::string& text) {
  Touched = true;
  Edit.Change(text);
}

TDlgError TFormatEdit::Check() const {
  // An untouched edit passes even when it holds a value outside Min..Max. A touched edit that is
  // blank also passes, which leaves the value open.
  if (!Touched || Blank()) return {};
  int32_t v = 0;
  if (!ParseWholeNumber(Edit.GetScaledText(), v)) return {MsgInvalidValue, {Edit.EditedObjectName}};
  // The range message shows both bounds formatted the way the edit formats its values, with the
  // edit's digits and tail.
  if (v < Edit.Min || v > Edit.Max)
    return {MsgValueRange, {Edit.EditedObjectName, Edit.FormatValue(Edit.Min), Edit.FormatValue(Edit.Max)}};
  return {};
}

TDlgError TFormatEdit::CheckRequired() const {
  if (Blank()) return {MsgInvalidValue, {Edit.EditedObjectName}};
  return Check();
}

int UserMeasurementSystem() { return TMeasurementsManager::CurrentSystem(); }

std::string UserUnitSuffix() { return TMeasurementsManager().GetUnitSuffix(); }
int32_t TwipsToUserUnits(int32_t twips) { return TMeasurementsManager().TwipsToUnits(twips); }
int32_t UserUnitsToTwips(int32_t units) { return TMeasurementsManager().UnitsToTwips(units); }

std::string PointSuffix() { return LoadMsg(MsgUnitSuffixBase + 20 * msPoints); }
