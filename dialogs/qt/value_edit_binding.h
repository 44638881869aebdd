// Ties a line edit to a number-edit model of a dialog: the edit shows the model's text, and every
// text the user makes, typed or stepped, goes to the dialog's handler, which passes it to the model.
#pragma once
#include <functional>
#include <string>

#include <QLineEdit>

#include "foundation/dialog_controls.h"
#include "foundation/qt/dialog_controls_qt.h"
#include "dialogs/format_controls.h"

class TValueEditBinding {
 public:
  using TTyped = std::function<void(const std::string&)>;

  // Shares the model's value: the edit shows every text the model writes. Typed: the dialog's
  // handler of a text the user made.
  TValueEditBinding(QLineEdit* edit, TValidationValue& value, TTyped typed);
  // A value the model lets the view only read: the binding makes an up-down edit in Parent with a
  // value of its own, which Show brings level with the model's.
  TValueEditBinding(QWidget* parent, TTyped typed);
  ~TValueEditBinding();
  TValueEditBinding(const TValueEditBinding&) = delete;
  TValueEditBinding& operator=(const TValueEditBinding&) = delete;

  QLineEdit* Edit() const { return Edit_; }
  // The up-down edit the binding made; null for a shared value.
  TUpDownEdit* UpDownEdit() const { return UpDown_; }
  // Up and down arrows at the edit's right in its parent, and the stepping keys (Up and Down by
  // the increment, Page Up and Page Down by one unit), for a shared value; a step reaches the
  // handler as a text. Returns the arrows' widget.
  QWidget* AddUpDown(TUpDownValue& value);
  // The binding's own value takes the model's unit, range and step, and its text when the text
  // differs; the handler does not hear of it.
  void Show(const TUpDownValue& model);
  void Show(const TFormatEdit& model) { Show(model.Edit); }

 private:
  QLineEdit* Edit_;
  TUpDownEdit* UpDown_ = nullptr;
  TValidationValue& Value_;
  TTyped Typed_;
  bool Writing_ = false;
};

// A small modal form centred on the screen; true when it closed with OK.
class TQuillmarForm;
void CentreSmallDialog(QWidget& form);
bool RunSmallDialog(TQuillmarForm& form);
