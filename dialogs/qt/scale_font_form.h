// The Qt view of the font-scaling dialog (model in dialogs/scale_font.h).
#pragma once
#include <memory>

#include "foundation/qt/base_forms.h"
#include "dialogs/qt/value_edit_binding.h"
#include "dialogs/scale_font.h"

class QLineEdit;

class TScaleFontForm : public TStandardDialogForm {
 public:
  explicit TScaleFontForm(TScaleFontModel& model, QWidget* parent = nullptr);
  ~TScaleFontForm() override;
  QLineEdit* ValueEdit() const { return Edit_; }

 protected:
  // Only the model accepts or refuses OK; the form adds no checks of its own.
  TDlgError Validate() override { return Model_.Validate(); }
  QWidget* ControlWidget(int control) const override;

 private:
  // This is a reference, not a copy, so the model must outlive the form.
  TScaleFontModel& Model_;
  QLineEdit* Edit_;
  std::unique_ptr<TValueEditBinding> Binding_;
};

bool ShowScaleFontForm(TScaleFontModel& model);
