// The Qt views of the "Tabs" and "Tab Position" dialogs over their models (dialogs/edit_tabs.h).
#pragma once
#include <array>
#include <memory>

#include "foundation/qt/base_forms.h"
#include "dialogs/edit_tabs.h"
#include "dialogs/qt/value_edit_binding.h"

class QListWidget;
class QPushButton;
class QRadioButton;

// The Tabs dialog view. It holds a reference to its model and keeps the model's OnRefresh hooked
// for its own lifetime.
class TEditTabsForm : public TStandardDialogForm {
 public:
  TEditTabsForm(TEditTabsModel& model, QWidget* parent = nullptr);
  ~TEditTabsForm() override;

  // The accessors hand out the form's child widgets, so code outside the form can drive or inspect
  // them.
  QListWidget* Stops() const { return Stops_; }
  TUpDownEdit* IntervalEdit() const { return Interval_->UpDownEdit(); }
  // Kind must be 0 to 4 and Leader 0 to 3; the index is not checked.
  QRadioButton* AlignmentButton(int kind) const { return Alignments_[size_t(kind)]; }
  QRadioButton* LeaderButton(int leader) const { return Leaders_[size_t(leader)]; }
  QPushButton* AddButton() const { return Add_; }
  QPushButton* ModifyButton() const { return Modify_; }
  QPushButton* DeleteButton() const { return Delete_; }

 protected:
  TDlgError Validate() override { return Model_.Validate(); }

 private:
  void ShowModel();

  TEditTabsModel& Model_;
  QListWidget* Stops_;
  std::unique_ptr<TValueEditBinding> Interval_;
  std::array<QRadioButton*, 5> Alignments_{};
  std::array<QRadioButton*, 4> Leaders_{};
  QPushButton* Add_;
  QPushButton* Modify_;
  QPushButton* Delete_;
  // True while ShowModel writes the controls; the signal handlers then leave the model alone.
  bool Showing_ = false;
};

// The Tab Position dialog: one up-down edit whose text is bound to the model.
class TTabPositionForm : public TStandardDialogForm {
 public:
  TTabPositionForm(TTabPositionModel& model, QWidget* parent = nullptr);
  TUpDownEdit* PositionEdit() const { return Edit_->UpDownEdit(); }

 protected:
  TDlgError Validate() override { return Model_.Validate(); }

 private:
  TTabPositionModel& Model_;
  std::unique_ptr<TValueEditBinding> Edit_;
};

// The program's views of the two dialogs, shown modally.
bool RunEditTabsForm(TEditTabsModel& model);
bool RunTabPositionForm(TTabPositionModel& model);
