// The Qt view of the picture-size dialog (model in dialogs/picture_size.h).
#pragma once
#include <memory>
#include <vector>

#include "foundation/qt/base_forms.h"
#include "dialogs/picture_size.h"
#include "dialogs/qt/value_edit_binding.h"

class QLabel;
class QLineEdit;

class TObjectFormatForm : public TStandardDialogForm {
 public:
  explicit TObjectFormatForm(TPictureSizeModel& model, QWidget* parent = nullptr);
  ~TObjectFormatForm() override;
  // Unlike ControlWidget, no range check is made here; edit must be below the vector's size.
  QLineEdit* ValueEdit(int edit) const { return Edits_[size_t(edit)]; }
  QLabel* OriginalSizeLabel() const { return Original_; }

 protected:
  TDlgError Validate() override { return Model_.Validate(); }
  QWidget* ControlWidget(int edit) const override;

 private:
  TPictureSizeModel& Model_;
  // Indexed by the model's edit numbers.
  std::vector<QLineEdit*> Edits_;
  // One binding per edit, owned here so each binding lasts as long as its line edit.
  std::vector<std::unique_ptr<TValueEditBinding>> Bindings_;
  QLabel* Original_;
};

bool ShowObjectFormatForm(TPictureSizeModel& model);
