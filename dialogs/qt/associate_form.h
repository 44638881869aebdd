// The Qt views of "File Associations" and "Create Your Own Personal Settings".
#pragma once
#include "foundation/qt/base_forms.h"
#include "dialogs/associate.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class TAssociateForm : public TQuillmarForm {
 public:
  explicit TAssociateForm(TAssociateModel& model, QWidget* parent = nullptr);
  QComboBox* FileExtComboBox() const { return FileExt_; }
  QPushButton* AssociateButton() const { return Associate_; }

 private:
  TAssociateModel& Model_;
  QComboBox* FileExt_;
  QPushButton* Associate_;
};

class TPersonalSettingsForm : public TStandardDialogForm {
 public:
  explicit TPersonalSettingsForm(TPersonalSettingsModel& model, QWidget* parent = nullptr);
  QLineEdit* ShortcutNameEdit() const { return Name_; }

 protected:
  TDlgError Validate() override;
  void Apply() override;
  QWidget* ControlWidget(int control) const override;

 private:
  TPersonalSettingsModel& Model_;
  QLineEdit* Name_;
};

// The two views modal over the active window, as the shell installs them in AssociateServices().
void RunAssociateForm(TAssociateModel& model);
bool RunPersonalSettingsForm(TPersonalSettingsModel& model);
