// What the formatting dialogs' views share: an up-down edit bound to a model's edit, the three
// states of a check box, and the "Set Undefined State" pop-up menu.
#pragma once
#include <functional>
#include <string>

#include "foundation/qt/dialog_controls_qt.h"
#include "dialogs/format_controls.h"

class QCheckBox;
class QWidget;

// An up-down edit that hands the user's texts (typed or stepped) to OnUser and shows the model's.
class TBoundEdit {
 public:
  TBoundEdit(QWidget* parent, std::function<void(const std::string&)> onUser);
  TBoundEdit(const TBoundEdit&) = delete;
  TBoundEdit& operator=(const TBoundEdit&) = delete;
  TUpDownEdit* Widget() const { return Edit_; }
  // Takes the model's unit, range and step, and its text when the text differs.
  void Show(const TFormatEdit& model);

 private:
  TUpDownEdit* Edit_;
  std::function<void(const std::string&)> OnUser_;
  bool Syncing_ = false;
};

void ShowCheckState(QCheckBox* box, TCheckState state, bool greyAllowed);
TCheckState CheckStateOf(const QCheckBox* box);

// Gives Control the pop-up menu "Set &Undefined State", which runs Action.
void AttachUndefinedMenu(QWidget* control, std::function<void()> action);
