// The "Tabs" dialog, which edits one tab table (a paragraph's or a style's) and, for paragraphs,
// the document's default tab interval, and the small "Tab Position" dialog that asks for one
// position. The edited table is interned into the tab manager on OK; applying the resulting index
// (the tabs operation, or the style being edited) is the caller's step.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/message_numbers.h"
#include "document/tabs.h"
#include "dialogs/format_controls.h"

struct TTabsDialogData {
  int32_t DefaultTabInterval = 720;  // twips
  int32_t TabTable = -1;             // the tab-table index, -1 none
};

inline constexpr int32_t MsgTooManyTabStops = msgNumberOfTabPositions;
// The positions the two dialogs accept, in twips.
inline constexpr int32_t MinDialogTabPosition = 15;
inline constexpr int32_t MaxDialogTabPosition = 31680;

class TEditTabsModel {
 public:
  TEditTabsModel(const TTabsDialogData& data, const TTabManager& manager, int32_t selectIndex, bool styleMode);
  TEditTabsModel(const TEditTabsModel&) = delete;
  TEditTabsModel& operator=(const TEditTabsModel&) = delete;

  bool StyleMode() const { return StyleMode_; }
  const TTabTable& Table() const { return Table_; }
  // One line per stop: its position in the user's unit with the unit's suffix.
  std::vector<std::string> Lines() const;
  int Selected() const { return Selected_; }
  // The selected stop's kind and leader; -1 without stops.
  int Alignment() const;
  int Leader() const;
  bool AlignmentEnabled() const { return Table_.GetCount() > 0; }
  bool LeaderEnabled() const;
  bool ModifyEnabled() const { return Table_.GetCount() > 0; }
  bool DeleteEnabled() const { return Table_.GetCount() > 0; }
  const TFormatEdit& IntervalEdit() const { return Interval_; }

  void Select(int index);
  void SetAlignment(int kind);
  void SetLeader(int leader);
  void SetIntervalText(const std::string& text);
  void StepInterval(bool up, bool wholeUnit);
  // The buttons; Add and Modify ask for the position with the Tab Position dialog.
  void Add();
  void Modify();
  void Delete();
  // OK's check: the interval edit's error (none in style mode, which has no interval).
  TDlgError Validate() const;
  // Validate with the error shown; false keeps the dialog.
  bool Confirm();
  // The interval OK gives: the user's when changed, else the one the dialog started with.
  int32_t DefaultTabInterval() const;

  std::function<void()> OnRefresh;

 private:
  void Changed();
  void SelectPosition(int32_t position);

  TTabTable Table_;
  TFormatEdit Interval_;
  TDlgFormManager Manager_;
  int32_t StartInterval_;
  int32_t IntervalTwips_;
  int Selected_ = -1;
  bool StyleMode_;
};

// Edits the table of Data.TabTable; on OK writes Data (TabTable: the interned table, -1 empty;
// DefaultTabInterval unchanged in style mode). SelectIndex: the stop to select first, or ValueNotSet.
bool ShowTabsDialog(TTabsDialogData& data, TTabManager& manager, int32_t selectIndex, bool styleMode);

// The Tab Position dialog's model: one position edit.
class TTabPositionModel {
 public:
  explicit TTabPositionModel(TTabStop stop);
  TTabPositionModel(const TTabPositionModel&) = delete;
  TTabPositionModel& operator=(const TTabPositionModel&) = delete;
  const TFormatEdit& Edit() const { return Edit_; }
  void SetText(const std::string& text);
  void Step(bool up, bool wholeUnit);
  // OK's check: the error of an empty, invalid or out-of-range position.
  TDlgError Validate() const;
  // Validate with the error shown; false keeps the dialog.
  bool Confirm();
  // A left stop without leader at the position shown.
  TTabStop Result() const;

 private:
  int32_t ReadPosition() const;
  TFormatEdit Edit_;
  TDlgFormManager Manager_;
  TTabStop Start_;
  int32_t Position_;
};

// Asks for one position; Stop ValueNotSet shows an empty edit. On OK, Stop := a left stop without
// leader at the position given.
bool ShowTabPositionDialog(TTabStop& stop);

// How the two dialogs are shown: the Qt forms in the program, scripts in tests. None: cancelled.
using TEditTabsView = std::function<bool(TEditTabsModel& model)>;
using TTabPositionView = std::function<bool(TTabPositionModel& model)>;
struct TEditTabsDialogServices {
  TEditTabsView Show;
  TTabPositionView ShowTabPosition;
};
TEditTabsDialogServices& EditTabsDialogServices();
