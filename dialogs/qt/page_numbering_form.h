// The Qt view of the page-numbering dialog (model in dialogs/page_numbering.h).
#pragma once
#include <memory>
#include <vector>

#include "foundation/qt/base_forms.h"
#include "dialogs/page_numbering.h"
#include "dialogs/qt/value_edit_binding.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class TPageNumberingForm : public TStandardDialogForm {
 public:
  explicit TPageNumberingForm(TPageNumberingModel& model, QWidget* parent = nullptr);
  ~TPageNumberingForm() override;
  QCheckBox* NumberBox() const { return Number_; }
  QComboBox* PositionBox() const { return Position_; }
  QComboBox* AlignmentBox() const { return Alignment_; }
  QComboBox* FormatBox() const { return Format_; }
  // The index is not checked, so edit must be below TPageNumberingModel::EditCount.
  QLineEdit* ValueEdit(int edit) const { return Edits_[size_t(edit)]; }

 protected:
  TDlgError Validate() override { return Model_.Validate(); }
  // Returns the edit for an index in range and nullptr otherwise; it never returns the lists or
  // the check box.
  QWidget* ControlWidget(int edit) const override;

 private:
  void ShowModel();
  TPageNumberingModel& Model_;
  QCheckBox* Number_;
  QComboBox* Position_;
  QComboBox* Alignment_;
  QComboBox* Format_;
  std::vector<QLineEdit*> Edits_;
  // One binding per edit, each tied to a QLineEdit in Edits_ and owned by the form.
  std::vector<std::unique_ptr<TValueEditBinding>> Bindings_;
  // Raised by ShowModel so that its setChecked does not call SetProvideNum again.
  bool Updating_ = false;
};

bool ShowPageNumberingForm(TPageNumberingModel& model);
