/*
 * Drives the Tabs dialog and the Tab Position dialog through two models that a registered view
 * works on. TEditTabsModel edits a private copy of one tab table and, outside style mode, the
 * default-interval edit; its Add and Modify buttons open the Tab Position dialog through
 * ShowTabPositionDialog, and each change calls OnRefresh. Both models wire their format edits to a
 * TDlgFormManager whose get and set hooks convert between twips and user units, and show the
 * starting value while an edit is untouched. ShowTabsDialog interns the edited table into the
 * manager only on OK.
 */
#include "dialogs/edit_tabs.h"

#include <algorithm>

#include "foundation/dialog_services.h"
#include "document/value_not_set.h"

namespace {

// Every position read from an edit is held to 15..31680 twips.
int32_t ClampPosition(int32_t twips) { return std::clamp(twips, MinDialogTabPosition, MaxDialogTabPosition); }

void SetupPositionEdit(TFormatEdit& e, const std::string& errorName) {
  e.Setup(errorName, 2, UserUnitSuffix(), TwipsToUserUnits(MinDialogTabPosition),
          TwipsToUserUnits(MaxDialogTabPosition), 10);
}

void StepPositionEdit(TFormatEdit& e, bool up, bool wholeUnit) {
  TUpDownValue& v = e.Edit;
  // A whole-unit step moves the value by 100, otherwise by the edit's own increment.
  const int32_t delta = wholeUnit ? 100 : v.Increment;
  // Range checking is switched on just for the step and switched off again after it.
  v.RangeCheck = true;
  v.Step(up ? delta : -delta);
  v.RangeCheck = false;
  // The stepped text goes back through UserText, the same path that typed text takes.
  e.UserText(v.Text());
}

}  // namespace

TEditTabsModel::TEditTabsModel(const TTabsDialogData& data, const TTabManager& manager, int32_t selectIndex,
                               bool styleMode)
    : StartInterval_(data.DefaultTabInterval), IntervalTwips_(data.DefaultTabInterval), StyleMode_(styleMode) {
  // An index outside the manager's tables, like -1, leaves the copy empty.
  if (data.TabTable >= 0 && data.TabTable < manager.GetCount()) Table_.Assign(manager.GetTable(data.TabTable));
  SetupPositionEdit(Interval_, "Default tab position");
  Manager_.AddEdit(&Interval_.Edit);
  // Only a changed interval is read, so that one the unit cannot show exactly comes back as it was.
  Manager_.OnGetDataFromControls = [this] {
    Manager_.LockInvalidEdits();
    int32_t v = 0;
    // Text that cannot be read also falls back to StartInterval_; a value that is read is
    // converted to twips and clamped.
    IntervalTwips_ = Interval_.Touched && Interval_.ReadValue(v) ? ClampPosition(UserUnitsToTwips(v)) : StartInterval_;
  };
  // The user's text is never rewritten: the edit shows the starting interval until it is changed.
  Manager_.OnSetDataToControls = [this] {
    if (!Interval_.Touched && Manager_.CanSetControl(&Interval_.Edit)) Interval_.Show(TwipsToUserUnits(StartInterval_));
  };
  // Run once here so that the edit shows the start before the manager turns active.
  Manager_.OnSetDataToControls();
  Manager_.Active = true;
  if (Table_.GetCount() > 0) Selected_ = 0;
  // A valid selectIndex overrides the default of the first stop; ValueNotSet keeps that default.
  if (selectIndex != ValueNotSet && selectIndex >= 0 && selectIndex < Table_.GetCount()) Selected_ = selectIndex;
}

std::vector<std::string> TEditTabsModel::Lines() const {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < Table_.GetCount(); ++i)
    lines.push_back(Interval_.Edit.FormatValue(TwipsToUserUnits(TabStopPosition(Table_.GetStop(i)))));
  return lines;
}

int TEditTabsModel::Alignment() const { return Selected_ >= 0 ? TabStopKind(Table_.GetStop(Selected_)) : -1; }
int TEditTabsModel::Leader() const { return Selected_ >= 0 ? TabStopLeader(Table_.GetStop(Selected_)) : -1; }
// Bar stops take no leader.
bool TEditTabsModel::LeaderEnabled() const { return Selected_ >= 0 && Alignment() != tabBar; }

void TEditTabsModel::Changed() {
  if (OnRefresh) OnRefresh();
}

void TEditTabsModel::Select(int index) {
  if (index < 0 || index >= Table_.GetCount()) return;
  Selected_ = index;
  Changed();
}

void TEditTabsModel::SetAlignment(int kind) {
  if (Selected_ < 0 || kind < tabLeft || kind > tabBar) return;
  const TTabStop stop = Table_.GetStop(Selected_);
  Table_.SetStop(Selected_, MakeTabStop(TabStopPosition(stop), kind, TabStopLeader(stop)));
  Changed();
}

void TEditTabsModel::SetLeader(int leader) {
  if (!LeaderEnabled() || leader < tldNone || leader > tldUnderline) return;
  const TTabStop stop = Table_.GetStop(Selected_);
  Table_.SetStop(Selected_, MakeTabStop(TabStopPosition(stop), TabStopKind(stop), leader));
  Changed();
}

void TEditTabsModel::SetIntervalText(const std::string& text) {
  Interval_.UserText(text);
  Manager_.ControlChanged(&Interval_.Edit);
}

void TEditTabsModel::StepInterval(bool up, bool wholeUnit) {
  StepPositionEdit(Interval_, up, wholeUnit);
  Manager_.ControlChanged(&Interval_.Edit);
  Changed();
}

void TEditTabsModel::SelectPosition(int32_t position) {
  Table_.Sort();
  // The table is sorted before the search so that Selected_ indexes the sorted order Lines then
  // shows; a position that is not found falls back to the first stop.
  Selected_ = Table_.FindPosition(position);
  if (Selected_ < 0 && Table_.GetCount() > 0) Selected_ = 0;
  Changed();
}

void TEditTabsModel::Add() {
  if (Table_.GetCount() >= MaxTabStops) {
    ShowMsgBox(MsgTooManyTabStops, {MaxTabStops}, TMsgKind::Warning);
    return;
  }
  TTabStop stop = TTabStop(ValueNotSet);
  if (!ShowTabPositionDialog(stop)) return;
  const int32_t position = TabStopPosition(stop);
  // A position that is already present is only selected, not added a second time.
  if (!Table_.HasPosition(position)) Table_.AddStop(MakeTabStop(position, tabLeft, tldNone));
  SelectPosition(position);
}

void TEditTabsModel::Modify() {
  if (Selected_ < 0) return;
  const TTabStop old = Table_.GetStop(Selected_);
  TTabStop stop = old;
  if (!ShowTabPositionDialog(stop)) return;
  const int32_t position = TabStopPosition(stop);
  // The old stop goes first, so moving it onto its own position adds it back with its kind and
  // leader.
  Table_.DeleteStop(Selected_);
  // A stop already standing there takes the moved one's place.
  if (!Table_.HasPosition(position)) Table_.AddStop(MakeTabStop(position, TabStopKind(old), TabStopLeader(old)));
  SelectPosition(position);
}

void TEditTabsModel::Delete() {
  if (Selected_ < 0) return;
  Table_.DeleteStop(Selected_);
  // Deleting the last row selects the new last one: 2 of 3 becomes 1. Deleting the only stop
  // leaves -1.
  Selected_ = std::min(Selected_, int(Table_.GetCount()) - 1);
  Changed();
}

TDlgError TEditTabsModel::Validate() const { return StyleMode_ ? TDlgError() : Interval_.CheckRequired(); }

bool TEditTabsModel::Confirm() {
  const TDlgError error = Validate();
  ShowDlgError(error);
  return !error;
}

// In style mode the interval edit is ignored and the starting interval is given back.
int32_t TEditTabsModel::DefaultTabInterval() const { return StyleMode_ ? StartInterval_ : IntervalTwips_; }

TEditTabsDialogServices& EditTabsDialogServices() {
  static TEditTabsDialogServices services;
  return services;
}

bool ShowTabsDialog(TTabsDialogData& data, TTabManager& manager, int32_t selectIndex, bool styleMode) {
  const TEditTabsView& view = EditTabsDialogServices().Show;
  if (!view) return false;
  TEditTabsModel model(data, manager, selectIndex, styleMode);
  if (!view(model)) return false;
  if (!styleMode) data.DefaultTabInterval = model.DefaultTabInterval();
  data.TabTable = manager.InternTable(model.Table());
  return true;
}

// The Tab Position dialog.

TTabPositionModel::TTabPositionModel(TTabStop stop) : Start_(stop) {
  SetupPositionEdit(Edit_, "Tab position");
  Manager_.AddEdit(&Edit_.Edit);
  Manager_.OnGetDataFromControls = [this] {
    Manager_.LockInvalidEdits();
    Position_ = ReadPosition();
  };
  Manager_.OnSetDataToControls = [this] {
    if (!Edit_.Touched && Manager_.CanSetControl(&Edit_.Edit))
      Edit_.Show(Start_ == TTabStop(ValueNotSet) ? ValueNotSet : TwipsToUserUnits(TabStopPosition(Start_)));
  };
  Manager_.OnSetDataToControls();
  // Read once at construction so that Result holds the starting stop even if the manager never
  // fetches data.
  Position_ = ReadPosition();
  Manager_.Active = true;
}

// The stop opened with while the edit is untouched, whatever range it lies in; else the text's
// position (the least one for a text that is no number).
int32_t TTabPositionModel::ReadPosition() const {
  if (!Edit_.Touched && Start_ != TTabStop(ValueNotSet)) return TabStopPosition(Start_);
  int32_t v = 0;
  Edit_.ReadValue(v);
  return ClampPosition(UserUnitsToTwips(v));
}

void TTabPositionModel::SetText(const std::string& text) {
  Edit_.UserText(text);
  Manager_.ControlChanged(&Edit_.Edit);
}

void TTabPositionModel::Step(bool up, bool wholeUnit) {
  StepPositionEdit(Edit_, up, wholeUnit);
  Manager_.ControlChanged(&Edit_.Edit);
}

// An untouched edit showing the stop it was opened with passes, whatever range that lies in.
TDlgError TTabPositionModel::Validate() const { return Edit_.CheckRequired(); }

bool TTabPositionModel::Confirm() {
  const TDlgError error = Validate();
  ShowDlgError(error);
  return !error;
}

// Kind and leader are dropped here; Modify restores the old ones itself.
TTabStop TTabPositionModel::Result() const { return MakeTabStop(Position_, tabLeft, tldNone); }

bool ShowTabPositionDialog(TTabStop& stop) {
  const TTabPositionView& view = EditTabsDialogServices().ShowTabPosition;
  if (!view) return false;
  TTabPositionModel model(stop);
  if (!view(model)) return false;
  stop = model.Result();
  return true;
}
