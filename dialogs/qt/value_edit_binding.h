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
  // Up and down arrows at the edit's right in its parent, and the stepping keys (Up and Down by
  // the increment, Page Up and Page Down by one unit); a step reaches the handler as a text.
  // Returns the arrows' widget.
  QWidget* AddUpDown(TUpDownValue& value);

 private:
  QLineEdit* Edit_;
  TValidationValue& Value_;
  std::function<void(const std::string&)> Typed_;
  bool Writing_ = false;
};

// A small modal form centred on the screen; true when it closed with OK.
class TQuillmarForm;
void CentreSmallDialog(QWidget& form);
bool RunSmallDialog(TQuillmarForm& form);
