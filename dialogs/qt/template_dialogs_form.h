// The views of the template dialogs (dialogs/template_dialogs.h) and their entry functions.
#pragma once
#include <string>

#include "foundation/qt/base_forms.h"
#include "dialogs/template_dialogs.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// The list of templates, shown as large icons, one icon per file type.
class TDocTemplateListForm : public TQuillmarForm {
 public:
  TDocTemplateListForm(TDocTemplateListModel& model, QWidget* parent = nullptr);
  QListWidget* TemplateList() const { return List_; }
  QPushButton* OkButton() const { return Ok_; }
  QPushButton* DeleteButton() const { return Delete_; }
  QPushButton* CancelButton() const { return Cancel_; }
  void OkClick();
  void DeleteClick();

 private:
  void Fill();
  void ShowState();
  TDocTemplateListModel& Model_;
  QListWidget* List_;
  QPushButton* Ok_;
  QPushButton* Delete_;
  QPushButton* Cancel_;
  bool Filling_ = false;
};

// "Document Formats & Templates".
class TDocFmtAssocForm : public TQuillmarForm {
 public:
  TDocFmtAssocForm(TDocFmtAssocModel& model, QWidget* parent = nullptr);
  QListWidget* KindList() const { return Kinds_; }
  QLineEdit* TemplateEdit() const { return Template_; }
  QPushButton* ChangeButton() const { return Change_; }
  QComboBox* FormatBox() const { return Formats_; }

 private:
  TDocFmtAssocModel& Model_;
  QListWidget* Kinds_;
  QLineEdit* Template_;
  QPushButton* Change_;
  QComboBox* Formats_;
};

// The two views modal over the active window, as the shell installs them in
// TemplateDialogServices(); true for OK.
bool RunDocTemplateListForm(TDocTemplateListModel& model);
bool RunDocFmtAssocForm(TDocFmtAssocModel& model);
