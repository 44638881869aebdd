/*
 * Keeps a copy F_ of the paragraph attributes in which any slot may be ValueNotSet: in partial
 * mode such slots stay open, check boxes may be grey and a blank edit clears its value. Six number
 * edits show indents in the user's unit, spacing in points and multiple line spacing in hundredths
 * of a line, while the alignment, first-line and line-spacing lists write F_ directly. Each user
 * change ends in Follow, which records the control and tells the form manager; its read callback
 * stores a typed edit or releases the edit a list rewrote, and its show callback runs Refresh.
 * Copy and Paste go through the Clipboard hooks.
 */
#include "dialogs/par_format.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "foundation/measurements.h"
#include "foundation/options.h"
#include "document/value_not_set.h"

namespace {

using C = TParControl;

// Half an inch in twips; the magnitude a first-line kind takes when none is stored.
constexpr int32_t DefaultFirstIndent = 720;

bool IsSet(int32_t v) { return v != ValueNotSet; }
// Maps the four check boxes to their attribute slots and every other control to -1; Checks_ and
// GreyAllowed_ are indexed by slot - paKeepWithNext.
int CheckSlot(C c) {
  switch (c) {
    case C::KeepWithNext: return paKeepWithNext;
    case C::KeepIntact: return paKeepIntact;
    case C::PageBreakBefore: return paPageBreakBefore;
    case C::WidowControl: return paWidowControl;
    default: return -1;
  }
}
bool IsCheck(C c) { return CheckSlot(c) >= 0; }
// The number edits, in the order OK checks them; all are on the first page.
constexpr C ValueEdits[] = {C::LeftIndent, C::RightIndent, C::FirstLineValue,
                            C::SpaceBefore, C::SpaceAfter,  C::LineSpacingValue};
bool IsValueEdit(C c) { return std::find(std::begin(ValueEdits), std::end(ValueEdits), c) != std::end(ValueEdits); }
// Not set shows grey, any non-zero value checked, 0 clear.
TCheckState StateOf(int32_t v) { return !IsSet(v) ? TCheckState::Grey : v != 0 ? TCheckState::Checked : TCheckState::Clear; }

// Multiples of a line are kept in 240ths, the edit shows hundredths of a line.
int32_t LinesToHundredths(int32_t v) { return int32_t((int64_t(v) * 100 + (v >= 0 ? 120 : -120)) / 240); }
// Both round half away from zero. For example, 1.5 lines typed as 150 becomes (150 * 240 + 50) /
// 100 = 360, and 360 shows as (360 * 100 + 120) / 240 = 150.
int32_t HundredthsToLines(int32_t v) { return int32_t((int64_t(v) * 240 + (v >= 0 ? 50 : -50)) / 100); }

}  // namespace

TParFormatModel::TParFormatModel(const TParFormatAttrs& format, const TPageParams& page, bool partial)
    : F_(format), Page_(page), Partial_(partial) {
  // The text width, never below 0, bounds all three indents.
  const int32_t textWidth = std::max(0, page.PaperWidth - page.MarginLeft - page.MarginRight);
  const std::string unit = UserUnitSuffix();
  const int32_t maxIndent = TwipsToUserUnits(textWidth);
  E(C::LeftIndent).Setup("Left indent", 2, unit, 0, maxIndent, 10);
  E(C::RightIndent).Setup("Right indent", 2, unit, 0, maxIndent, 10);
  E(C::FirstLineValue).Setup("First line indent", 2, unit, 0, maxIndent, 10);
  // Spacing before and after may reach 40 percent of the paper's height.
  const int32_t maxSpace = TwipsToPoints(int32_t(int64_t(page.PaperHeight) * 40 / 100));
  E(C::SpaceBefore).Setup("Space before paragraph", 2, PointSuffix(), 0, maxSpace, 100);
  E(C::SpaceAfter).Setup("Space after paragraph", 2, PointSuffix(), 0, maxSpace, 100);
  // Line spacing starts in hundredths of a line with no unit; SetupLineEdit switches it to points
  // for the at-least and exactly kinds.
  E(C::LineSpacingValue).Setup("Line spacing", 2, "", 10, 2000, 10);
  for (int slot : {int(paKeepWithNext), int(paKeepIntact), int(paPageBreakBefore), int(paWidowControl)}) {
    const size_t i = size_t(slot - paKeepWithNext);
    // Grey is offered when a partial format is edited or the value came in unset.
    GreyAllowed_[i] = partial || !IsSet(F_[slot]);
    // A style or the brush imposes only what is set: a clear box is left open.
    if (partial && F_[slot] == 0) F_[slot] = ValueNotSet;
    Checks_[i] = StateOf(F_[slot]);
  }
  // Each edit's manager id is its TParControl value; Validate's callback uses that id to index
  // Edits_.
  for (C c : ValueEdits) Manager_.AddEdit(&E(c).Edit, int(c), 0);
  Manager_.OnGetDataFromControls = [this] {
    // Invalid edits are locked before anything is read, so Refresh leaves a half-typed text alone.
    Manager_.LockInvalidEdits();
    if (Typed_) ReadEdit(Changed_);
    // A list that sets an edit's value or unit rewrites that edit, whatever the user left in it.
    else Manager_.ReleaseControl(ValueEdit(Changed_));
  };
  Manager_.OnSetDataToControls = [this] { Refresh(); };
  Refresh();
  Manager_.Active = true;
}

const TFormatEdit& TParFormatModel::Edit(C c) const { return Edits_[size_t(c)]; }

bool TParFormatModel::CanSetControl(C c) const { return Manager_.CanSetControl(&Edits_[size_t(c)].Edit); }

// A kind list maps to the value edit it governs, so choosing a kind releases that edit for
// rewriting; other non-edit controls get null.
TUpDownValue* TParFormatModel::ValueEdit(C c) {
  if (c == C::FirstLineKind) c = C::FirstLineValue;
  if (c == C::LineSpacingKind) c = C::LineSpacingValue;
  return IsValueEdit(c) ? &E(c).Edit : nullptr;
}

void TParFormatModel::Follow(C c, bool typed) {
  Changed_ = c;
  Typed_ = typed;
  // Only a typed edit is the sender the manager keeps; the other controls have no text to keep.
  Manager_.ControlChanged(typed ? &E(c).Edit : nullptr);
}

// Every lock is dropped so Refresh rewrites all edits, as Paste needs after replacing the whole
// format.
void TParFormatModel::ShowAll() {
  Manager_.UnlockAll();
  Refresh();
}

// Gives -1 when either slot is unset. With a multiple, 240, 360 and 480 read as single, 1.5 and
// double, any other value as multiple; without one, a positive value is at least and zero or
// negative is exactly, so -240 with 0 reads as exactly.
int TParFormatModel::LineKind() const {
  const int32_t v = F_[paLineSpacing], m = F_[paLineSpacingMultiple];
  if (!IsSet(v) || !IsSet(m)) return -1;
  if (m != 0) return v == 240 ? lsSingle : v == 360 ? ls15 : v == 480 ? lsDouble : lsMultiple;
  return v > 0 ? lsAtLeast : lsExactly;
}

// With a hanging first line the left edit shows where the first line starts: left 1440 with first
// -360 shows 1080, and ReadEdit adds the 360 back.
int32_t TParFormatModel::ShownLeft() const {
  const int32_t left = F_[paLeftIndent], first = F_[paFirstIndent];
  if (!IsSet(left)) return ValueNotSet;
  return IsSet(first) && first < 0 ? left + first : left;
}

int TParFormatModel::ItemIndex(C c) const {
  switch (c) {
    case C::Alignment: {
      const int32_t a = F_[paAlignment];
      // Anything outside 0 to 3, unset included, selects nothing.
      return a >= 0 && a <= 3 ? int(a) : -1;
    }
    case C::FirstLineKind: {
      const int32_t f = F_[paFirstIndent];
      return !IsSet(f) ? -1 : f < 0 ? flOutdent : f > 0 ? flIndent : flNone;
    }
    case C::LineSpacingKind: return LineKind();
    default: return -1;
  }
}

TCheckState TParFormatModel::Check(C c) const {
  return IsCheck(c) ? Checks_[size_t(CheckSlot(c) - paKeepWithNext)] : TCheckState::Clear;
}

bool TParFormatModel::GreyAllowed(C c) const {
  return IsCheck(c) && GreyAllowed_[size_t(CheckSlot(c) - paKeepWithNext)];
}

// Paste is offered only when the hook exists and reports a paragraph format on the clipboard.
bool TParFormatModel::PasteEnabled() const { return Clipboard.HasFormat && Clipboard.HasFormat(); }

// Point kinds use 100 to the paper height in points, stepping by 100; the others use 10 to 2000
// hundredths, stepping by 10. The unit is changed only when it differs and the manager allows it,
// and an edit that was empty stays empty after the change.
void TParFormatModel::SetupLineEdit() {
  TUpDownValue& e = E(C::LineSpacingValue).Edit;
  const int kind = LineKind();
  const bool points = kind == lsAtLeast || kind == lsExactly;
  const std::string tail = points ? PointSuffix() : std::string();
  e.Min = points ? 100 : 10;
  e.Max = points ? TwipsToPoints(Page_.PaperHeight) : 2000;
  e.Increment = points ? 100 : 10;
  if (e.TailString() != tail && Manager_.CanSetControl(&e)) {
    const bool empty = e.Empty();
    e.SetTailString(tail);
    if (empty) e.SetEmpty(true);
  }
}

void TParFormatModel::Refresh() {
  // The line edit gets its unit and range before its value is shown.
  SetupLineEdit();
  auto show = [&](C c, int32_t v) {
    if (Manager_.CanSetControl(&E(c).Edit)) E(c).Show(v);
  };
  const int32_t left = ShownLeft();
  show(C::LeftIndent, IsSet(left) ? TwipsToUserUnits(left) : ValueNotSet);
  const int32_t right = F_[paRightIndent];
  show(C::RightIndent, IsSet(right) ? TwipsToUserUnits(right) : ValueNotSet);
  const int32_t first = F_[paFirstIndent];
  // Only the magnitude is shown, the list gives the direction; a first indent of 0 shows an empty
  // edit.
  show(C::FirstLineValue, IsSet(first) && first != 0 ? TwipsToUserUnits(std::abs(first)) : ValueNotSet);
  for (auto [c, slot] : {std::pair{C::SpaceBefore, int(paSpaceBefore)}, std::pair{C::SpaceAfter, int(paSpaceAfter)}})
    show(c, IsSet(F_[slot]) ? TwipsToPoints(F_[slot]) : ValueNotSet);
  const int kind = LineKind();
  const int32_t spacing = F_[paLineSpacing];
  int32_t line = ValueNotSet;
  // Single, 1.5 and double leave the edit empty; only multiple and the point kinds show a value.
  if (kind == lsMultiple) line = LinesToHundredths(spacing);
  else if (kind == lsAtLeast || kind == lsExactly) line = TwipsToPoints(std::abs(spacing));
  show(C::LineSpacingValue, line);
  // The view re-reads the lists, checks and button states after every edit is shown.
  if (OnRefresh) OnRefresh();
}

void TParFormatModel::ReadEdit(C c) {
  const TFormatEdit& e = E(c);
  int32_t v = 0;
  const bool blank = e.Blank();
  // A blank edit is read as clearing the value; any other text must read as a number first.
  if (!blank && !e.ReadValue(v)) return;  // an unfinished text changes nothing yet
  switch (c) {
    case C::LeftIndent: {
      if (blank) {
        F_[paLeftIndent] = ValueNotSet;
        break;
      }
      const int32_t first = F_[paFirstIndent];
      // A hanging first line is subtracted back out, so typing 1080 with first -360 stores 1440.
      F_[paLeftIndent] = UserUnitsToTwips(v) - (IsSet(first) && first < 0 ? first : 0);
      break;
    }
    case C::RightIndent: F_[paRightIndent] = blank ? ValueNotSet : UserUnitsToTwips(v); break;
    case C::FirstLineValue: {
      const int32_t magnitude = blank ? 0 : std::abs(UserUnitsToTwips(v));
      // In partial mode a blank edit unsets the first line; in full mode it stores 0.
      if (blank && Partial_) {
        Unset(C::FirstLineValue);
        return;
      }
      // Outdent keeps the shown left fixed: left 1440 with first -360 shows 1080, and typing 720
      // twips stores first -720 and left 1800, which still shows 1080.
      if (ItemIndex(C::FirstLineKind) == flOutdent) {
        const int32_t shown = ShownLeft();
        F_[paFirstIndent] = -magnitude;
        if (IsSet(shown)) F_[paLeftIndent] = shown + magnitude;
      } else {
        F_[paFirstIndent] = magnitude;
      }
      break;
    }
    case C::SpaceBefore: F_[paSpaceBefore] = blank ? ValueNotSet : PointsToTwips(v); break;
    case C::SpaceAfter: F_[paSpaceAfter] = blank ? ValueNotSet : PointsToTwips(v); break;
    case C::LineSpacingValue: {
      if (blank) {
        // Single, 1.5 lines and Double show no value: an empty edit is theirs.
        if (Partial_) F_[paLineSpacing] = F_[paLineSpacingMultiple] = ValueNotSet;
        break;
      }
      const int kind = LineKind();
      if (kind == lsAtLeast || kind == lsExactly) {
        // At least is stored positive and exactly negative, both with multiple 0.
        F_[paLineSpacing] = kind == lsAtLeast ? PointsToTwips(v) : -PointsToTwips(v);
        F_[paLineSpacingMultiple] = 0;
      } else {
        // A typed value always stores a multiple; typing 150 stores 360, which LineKind reads back
        // as 1.5 lines.
        F_[paLineSpacing] = HundredthsToLines(v);
        F_[paLineSpacingMultiple] = 1;
      }
      break;
    }
    default: break;
  }
}

void TParFormatModel::SetEditText(C c, const std::string& text) {
  E(c).UserText(text);
  // A typed text counts as typed, so the read callback stores it.
  Follow(c, true);
}

void TParFormatModel::StepEdit(C c, bool up, bool wholeUnit) {
  TFormatEdit& e = E(c);
  TUpDownValue& v = e.Edit;
  // A whole unit is 100 because the edits show two decimals.
  int32_t delta = wholeUnit ? 100 : v.Increment;
  // Stepping keeps the edit within its range, as the up-down button does.
  const bool saved = v.RangeCheck;
  // Range checking is forced on only for the step, then the result goes through SetEditText like
  // typed text.
  v.RangeCheck = true;
  v.Step(up ? delta : -delta);
  v.RangeCheck = saved;
  SetEditText(c, v.Text());
}

void TParFormatModel::SetFirstKind(int kind) {
  const int32_t old = F_[paFirstIndent];
  int32_t magnitude = IsSet(old) ? std::abs(old) : 0;
  // A hanging first line is first added back into left, so the new kind starts from the shown
  // position: left 1800 with first -720 becomes 1080, and choosing outdent again restores 1800
  // with first -720.
  if (IsSet(old) && old < 0 && IsSet(F_[paLeftIndent])) F_[paLeftIndent] += old;
  switch (kind) {
    // A first line of 0 or unset takes DefaultFirstIndent; any other kind stores 0.
    case flIndent: F_[paFirstIndent] = magnitude ? magnitude : DefaultFirstIndent; break;
    case flOutdent:
      if (!magnitude) magnitude = DefaultFirstIndent;
      F_[paFirstIndent] = -magnitude;
      if (IsSet(F_[paLeftIndent])) F_[paLeftIndent] += magnitude;
      break;
    default: F_[paFirstIndent] = 0; break;
  }
}

void TParFormatModel::SetLineKind(int kind) {
  // Indexed by kind; the last three pairs read back through LineKind as at least, exactly and
  // multiple (three lines).
  static constexpr int32_t Spacing[] = {240, 360, 480, 240, -240, 720};
  static constexpr int32_t Multiple[] = {1, 1, 1, 0, 0, 1};
  if (kind < 0 || kind > lsMultiple) return;
  F_[paLineSpacing] = Spacing[kind];
  F_[paLineSpacingMultiple] = Multiple[kind];
}

void TParFormatModel::SelectItem(C c, int index) {
  switch (c) {
    case C::Alignment:
      // An index out of range returns before Follow, so nothing is recorded.
      if (index < 0 || index > 3) return;
      F_[paAlignment] = index;
      break;
    case C::FirstLineKind:
      if (index < flNone || index > flOutdent) return;
      SetFirstKind(index);
      break;
    case C::LineSpacingKind: SetLineKind(index); break;
    default: return;
  }
  Follow(c, false);
}

void TParFormatModel::SetCheck(C c, TCheckState state) {
  if (!IsCheck(c)) return;
  // Grey falls back to clear where it was not offered.
  if (state == TCheckState::Grey && !GreyAllowed(c)) state = TCheckState::Clear;
  Checks_[size_t(CheckSlot(c) - paKeepWithNext)] = state;
  // Checked stores 1; clear stores 0 in full mode but unset in partial mode, as does grey.
  F_[CheckSlot(c)] = state == TCheckState::Checked ? 1 : state == TCheckState::Clear && !Partial_ ? 0 : ValueNotSet;
  Follow(c, false);
}

void TParFormatModel::SetUndefined(C c) {
  // Only a partial format can leave values open; check boxes go grey through SetCheck.
  if (!Partial_) return;
  if (IsCheck(c)) {
    SetCheck(c, TCheckState::Grey);
    return;
  }
  Unset(c);
  Follow(c, false);
}

void TParFormatModel::Unset(C c) {
  switch (c) {
    case C::Alignment: F_[paAlignment] = ValueNotSet; break;
    case C::LeftIndent: F_[paLeftIndent] = ValueNotSet; break;
    case C::RightIndent: F_[paRightIndent] = ValueNotSet; break;
    case C::FirstLineKind:
    case C::FirstLineValue: {
      const int32_t first = F_[paFirstIndent];
      // A hanging first line is added back into left, so left keeps showing the same position once
      // the first line is gone.
      if (IsSet(first) && first < 0 && IsSet(F_[paLeftIndent])) F_[paLeftIndent] += first;
      F_[paFirstIndent] = ValueNotSet;
      break;
    }
    case C::SpaceBefore: F_[paSpaceBefore] = ValueNotSet; break;
    case C::SpaceAfter: F_[paSpaceAfter] = ValueNotSet; break;
    case C::LineSpacingKind:
    case C::LineSpacingValue: F_[paLineSpacing] = F_[paLineSpacingMultiple] = ValueNotSet; break;
    default: break;
  }
}

TDlgError TParFormatModel::Validate() const {
  // Only what the user typed is checked: a stored value outside the range goes back as it came.
  return Manager_.CheckEdits([this](const TValidationValue&, int control) { return Edits_[size_t(control)].Check(); });
}

// On an invalid edit the page holding it becomes active and the error goes to OnError if set, else
// to the standard report.
bool TParFormatModel::Confirm() {
  const TDlgError error = Validate();
  if (!error) return true;
  ActivePage = error.Page;
  if (OnError) OnError(error);
  else ShowDlgError(error);
  return false;
}

bool TParFormatModel::Copy() {
  // Nothing is copied while an edit is invalid.
  if (!Confirm()) return false;
  if (Clipboard.Set) Clipboard.Set(F_);
  if (OnRefresh) OnRefresh();
  return true;
}

void TParFormatModel::Paste() {
  if (!PasteEnabled() || !Clipboard.Get) return;
  TParFormatAttrs pasted = Clipboard.Get();
  // Style and tab table stay those of the paragraph being edited.
  pasted[paStyle] = F_[paStyle];
  pasted[paTabTable] = F_[paTabTable];
  F_ = pasted;
  for (int slot : {int(paKeepWithNext), int(paKeepIntact), int(paPageBreakBefore), int(paWidowControl)}) {
    const size_t i = size_t(slot - paKeepWithNext);
    // A pasted unset value makes grey available; grey already offered is never withdrawn.
    if (!IsSet(F_[slot])) GreyAllowed_[i] = true;
    Checks_[i] = StateOf(F_[slot]);
  }
  // Touched is cleared and every lock dropped, so all edits show the pasted values.
  for (TFormatEdit& e : Edits_) e.Touched = false;
  ShowAll();
}

TParFormatDialogServices& ParFormatDialogServices() {
  static TParFormatDialogServices services;
  return services;
}

TParFormatClipboardAccess& ParFormatClipboard() {
  static TParFormatClipboardAccess access;
  return access;
}

// False without a view. The page opened comes from the options, and the page closed on is stored
// back as 0 or 1; Format is copied back only on OK.
bool ShowParagraphFormatDialog(TParFormatAttrs& format, const TPageParams& page, bool partial, int32_t helpContext) {
  const TParFormatView& view = ParFormatDialogServices().Show;
  if (!view) return false;
  TParFormatModel model(format, page, partial);
  model.Clipboard = ParFormatClipboard();
  if (OptionsHolder) model.ActivePage = OptionsHolder->Options.Internal.ParFmt_Tab;
  const bool ok = view(model, helpContext);
  if (OptionsHolder) OptionsHolder->Options.Internal.ParFmt_Tab = uint8_t(model.ActivePage == 1 ? 1 : 0);
  if (ok) format = model.Format();
  return ok;
}
