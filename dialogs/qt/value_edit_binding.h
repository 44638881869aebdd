// Ties a line edit to the number-edit model of a dialog: the edit shows the model's text, and every
// text the user makes goes to the dialog's handler, which passes it to the model.
#pragma once
#include <functional>
#include <string>

#include <QLineEdit>

#include "foundation/dialog_controls.h"

class TValueEditBinding {
 public:
  // Typed: the dialog's handler of a text the user made.
  TValueEditBinding(QLineEdit* edit, TValidationValue& value, std::function<void(const std::string&)> typed);
  ~TValueEditBinding();
  TValueEditBinding(const TValueEditBinding&) = delete;
  TValueEditBinding& operator=(const TValueEditBinding&) = delete;
  QLineEdit* Edit() const { return Edit_; }

 private:
  QLineEdit* Edit_;
  TValidationValue& Value_;
  bool Writing_ = false;
};

// A small modal form centred on the screen; true when it closed with OK.
class TQuillmarForm;
void CentreOnScreen(QWidget& form);
bool RunModalForm(TQuillmarForm& form);
