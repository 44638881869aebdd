// The base forms of the program's windows and dialogs: the dialog base (help button and F1 to the
// help topic, a Cancel close turned into the dialog's own cancel action), the command-form base
// that lets the command system see every event first, and the dialog base with its button row.
#pragma once
#include <array>
#include <functional>

#include <QDialog>
#include <QPushButton>

#include "platform/message_box.h"
#include "foundation/dialog_buttons.h"
#include "foundation/dialog_controls.h"

class TDlgButtons;

class TQuillmarForm : public QDialog {
 public:
  explicit TQuillmarForm(QWidget* parent = nullptr);

  // A non-zero context adds the help button to the title bar.
  void SetHelpTopic(int32_t context);
  int32_t HelpContext() const { return HelpContext_; }
  // The active page of the first tab control among the form's direct children; 0 without one.
  int GetActivePageIndex() const;
  // Shows topic HelpContext + the active page when the form has a topic.
  void ShowHelp();

  // The result the form closes with once the running click handler returns; None keeps it open.
  TModalResult ModalResult() const { return ModalResult_; }
  void SetModalResult(TModalResult result) { ModalResult_ = result; }
  // Closes the form with ModalResult unless that is None.
  void FinishModal();

  // Esc, the close box and the system menu: when the form has a row of buttons with a Cancel
  // button that was not the last one clicked, that button's click runs first, so the dialog's
  // cancel handling happens; when that leaves the result at None the form stays open.
  void reject() override;

  // On showing: unless the form chose a control of its own, the first control of the tab chain
  // takes the focus (never a row button or a page tab).
  void setVisible(bool visible) override;

  // The control the form opens on: the first one that takes the focus by Tab, is enabled and
  // shown, and is neither a page tab nor a row button; null when there is none.
  QWidget* FirstFocusControl() const;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int32_t HelpContext_ = 0;
  TModalResult ModalResult_ = TModalResult::None;
};

// Makes a form of that class, shows it modally and frees it; true when it closed with OK.
template <class TForm, class... TArgs>
bool ExecuteDialog(TArgs&&... args) {
  TForm form(std::forward<TArgs>(args)...);
  return form.exec() == int(TModalResult::Ok);
}

class TDlgButton : public QPushButton {
 public:
  TDlgButton(TDlgButtonKind kind, QWidget* parent);
  TDlgButtonKind Kind() const { return Kind_; }
  // OK for OK and Apply, Cancel for Cancel.
  TModalResult Result() const { return Kind_ == dbkCancel ? TModalResult::Cancel : TModalResult::Ok; }

 private:
  TDlgButtonKind Kind_;
};

// The row of OK, Cancel and Apply buttons at the bottom right of a form.
class TDlgButtons : public QObject {
 public:
  explicit TDlgButtons(TQuillmarForm& owner);

  TDlgButtonsLayout Layout;  // at 96 dots per inch
  uint8_t LastClicked = DlgButtonNone;
  std::function<void(QObject* sender)> OnClick;

  // The button of a kind, null when the row has none.
  TDlgButton* Button(TDlgButtonKind kind) const { return Buttons_[kind]; }
  // The sizes scaled to the screen, then the buttons made anew.
  void ScaleAndArrange();
  void RecreateButtons();
  // Places the buttons again for the form's present size.
  void Arrange();
  // What a click on a button does: the form's result becomes the button's, LastClicked its kind,
  // OnClick runs, and the form closes when the result is still set.
  void ButtonClick(TDlgButton& button);

 private:
  TQuillmarForm& Owner_;
  TDlgButtonsLayout Scaled_;
  std::array<TDlgButton*, 3> Buttons_{};
};

// A dialog with OK and Cancel (or another row of buttons) that validates and applies in
// DlgButtonsClick.
class TStandardDialogForm : public TQuillmarForm {
 public:
  explicit TStandardDialogForm(QWidget* parent = nullptr);
  TDlgButtons& Buttons() { return *Buttons_; }

  // Bound to the buttons' clicks. On OK, and for a sender that is not one of the dialog buttons
  // (a double-click in a list, say), Validate runs: an error keeps the form open and is shown on
  // its control; otherwise Apply runs and the form closes with OK.
  virtual void DlgButtonsClick(QObject* sender);
  // The page of the error comes to the front, its control takes the focus, and its box shows.
  void ShowError(const TDlgError& error);

 protected:
  // What the dialog checks on OK; nothing by default.
  virtual TDlgError Validate() { return {}; }
  // What the dialog does once OK is valid (reading its controls back, say).
  virtual void Apply() {}
  // The widget of one of the dialog's control numbers; null when there is none.
  virtual QWidget* ControlWidget(int control) const { return nullptr; }
  void resizeEvent(QResizeEvent* event) override;

 private:
  TDlgButtons* Buttons_;
};

// The base of the main and document windows: the command system's hook sees every event first.
template <class TBase>
class TQuillmarCommandForm : public TBase {
 public:
  using TBase::TBase;
  // True: the hook handled the event.
  static inline std::function<bool(QObject* window, QEvent* event)> CommandHook;

 protected:
  bool event(QEvent* e) override {
    if (CommandHook && CommandHook(this, e)) return true;
    return TBase::event(e);
  }
};
