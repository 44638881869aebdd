// The Qt views of the language dialogs over their models (dialogs/language_dialogs.h).
#pragma once
#include <string>

#include "foundation/qt/base_forms.h"
#include "dialogs/language_dialogs.h"

// Forward declarations are enough because the forms hold only pointers to these controls.
class QComboBox;
class QLabel;
class QListWidget;
class QRadioButton;

class TChooseKeyLayoutForm : public TStandardDialogForm {
 public:
  TChooseKeyLayoutForm(TChooseKeyLayoutModel& model, QWidget* parent = nullptr);
  // Accessors that expose the controls so that code outside the form can reach them.
  QListWidget* SourceLayoutListBox() const { return Source_; }
  QListWidget* DestinationLayoutListBox() const { return Destination_; }

 private:
  void ShowSelection();
  TChooseKeyLayoutModel& Model_;
  QListWidget* Source_;
  QListWidget* Destination_;
  // Stays false until the constructor has filled and selected both lists, and while it is false,
  // row changes do not reach the model.
  bool Armed_ = false;
};

class TDefLangForm : public TStandardDialogForm {
 public:
  TDefLangForm(TDefLangModel& model, QWidget* parent = nullptr);
  QRadioButton* KeyboardButton() const { return Keyboard_; }
  QRadioButton* LanguageButton() const { return Language_; }
  QComboBox* LanguageBox() const { return Box_; }

 private:
  void ShowModel();
  TDefLangModel& Model_;
  QRadioButton* Keyboard_;
  QRadioButton* Language_;
  QComboBox* Box_;
  // Set while ShowModel writes to the controls, so their signals are ignored.
  bool Updating_ = false;
};

class TChooseLangForm : public TStandardDialogForm {
 public:
  TChooseLangForm(TChooseLangModel& model, const std::string& caption, int32_t helpContext, QWidget* parent = nullptr);
  QListWidget* LanguageListBox() const { return List_; }

 protected:
  // OK from the button or a double click takes the list's selection.
  TDlgError Validate() override;

 private:
  // The form does not own the model, so the model must outlive the form.
  TChooseLangModel& Model_;
  QListWidget* List_;
};
