// The Qt view of the paste-special dialog (model in dialogs/paste_special.h); it rebuilds its
// list whenever the clipboard changes while it is open.
#pragma once
#include "foundation/qt/base_forms.h"
#include "dialogs/paste_special.h"

class QListWidget;

class TPasteSpecialForm : public TStandardDialogForm {
 public:
  explicit TPasteSpecialForm(TPasteSpecialModel& model, QWidget* parent = nullptr);
  QListWidget* FormatList() const { return List_; }
  void ShowModel();

 protected:
  TDlgError Validate() override { return Model_.Validate(); }

 private:
  TPasteSpecialModel& Model_;
  QListWidget* List_;
};

bool ShowPasteSpecialForm(TPasteSpecialModel& model);
