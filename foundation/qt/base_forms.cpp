#include "foundation/qt/base_forms.h"

#include <algorithm>
#include <vector>

#include <QFont>
#include <QKeyEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QWindow>

#include "foundation/messages.h"
#include "foundation/qt/glass_form.h"
#include "foundation/qt/window_utils.h"

TQuillmarForm::TQuillmarForm(QWidget* parent) : QDialog(parent) {
  // Fixed, so that the forms keep the proportions they were laid out in under any desktop font.
  const TDialogFont& d = DialogFont();
  QStringList families{QString::fromUtf8(d.Face)};
  for (const std::string& f : d.Fallbacks) families << QString::fromUtf8(f);
  QFont f;
  f.setFamilies(families);
  f.setStyleHint(QFont::SansSerif);
  const auto& dpi = BaseFormsServices().ScreenDpi;
  f.setPixelSize(d.PixelHeight(dpi ? dpi() : logicalDpiY()));
  f.setWeight(QFont::Normal);
  f.setItalic(false);
  setFont(f);
}

void TQuillmarForm::SetHelpTopic(int32_t context) {
  HelpContext_ = context;
  setWindowFlag(Qt::WindowContextHelpButtonHint, context != 0);
}

int TQuillmarForm::GetActivePageIndex() const {
  const auto tabs = findChildren<QTabWidget*>(Qt::FindDirectChildrenOnly);
  return tabs.isEmpty() ? 0 : std::max(0, tabs.first()->currentIndex());
}

void TQuillmarForm::ShowHelp() {
  if (HelpContext_ == 0) return;
  if (const auto& show = BaseFormsServices().ShowHelpTopic) show(HelpContext_ + GetActivePageIndex());
}

void TQuillmarForm::FinishModal() {
  if (ModalResult_ != TModalResult::None) done(int(ModalResult_));
}

bool TQuillmarForm::event(QEvent* e) {
  // The title bar's help button shows the topic at once instead of the question-mark mode.
  if (e->type() == QEvent::EnterWhatsThisMode) {
    ShowHelp();
    return true;
  }
  // A window that stays on top stops doing so while a modal window of the program blocks it, so
  // that a dialog opened from the main window does not open hidden under it. Only the native
  // window's flag changes: the widget's own flags keep saying what to go back to.
  if ((e->type() == QEvent::WindowBlocked || e->type() == QEvent::WindowUnblocked) &&
      windowFlags().testFlag(Qt::WindowStaysOnTopHint))
    if (QWindow* window = windowHandle())
      window->setFlag(Qt::WindowStaysOnTopHint, e->type() == QEvent::WindowUnblocked);
  return QDialog::event(e);
}

void TQuillmarForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
    ShowHelp();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TQuillmarForm::reject() {
  // The classes have no meta-object of their own, so the row is found by its C++ type.
  const QObjectList& kids = children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    auto* row = dynamic_cast<TDlgButtons*>(*it);
    if (!row) continue;
    TDlgButton* cancel = row->Button(dbkCancel);
    if (!cancel) continue;
    if (row->LastClicked != dbkCancel) {
      row->ButtonClick(*cancel);  // closes unless the dialog's handler kept it open
      return;
    }
    break;
  }
  ModalResult_ = TModalResult::Cancel;
  QDialog::reject();
}

namespace {

// The buttons of every row on the form, in the order they stand from left to right.
std::vector<QWidget*> RowButtons(const QWidget& form) {
  std::vector<QWidget*> buttons;
  for (QObject* kid : form.children())
    if (auto* row = dynamic_cast<TDlgButtons*>(kid))
      for (int kind = dbkOK; kind <= dbkApply; ++kind)
        if (TDlgButton* b = row->Button(TDlgButtonKind(kind))) buttons.push_back(b);
  std::stable_sort(buttons.begin(), buttons.end(), [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
  return buttons;
}

bool IsIn(const std::vector<QWidget*>& list, const QWidget* w) {
  return std::find(list.begin(), list.end(), w) != list.end();
}

// A page control's tabs, or a button of theirs (the scroll arrows the tabs lay out for themselves).
bool IsPageTabs(const QWidget* w, const QWidget* form) {
  for (; w && w != form; w = w->parentWidget())
    if (qobject_cast<const QTabBar*>(w)) return true;
  return false;
}

}  // namespace

QWidget* TQuillmarForm::FirstFocusControl() const {
  const std::vector<QWidget*> buttons = RowButtons(*this);
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
    // A page control hands its focus to its tabs; the control a proxy serves comes by itself.
    if (!isAncestorOf(w) || IsIn(buttons, w) || IsPageTabs(w, this) || w->focusProxy()) continue;
    if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !w->isEnabled() || !w->isVisibleTo(this)) continue;
    return w;
  }
  return nullptr;
}

void TQuillmarForm::setVisible(bool visible) {
  if (visible && !isVisible()) {
    // The row is made before the form's own controls, so the toolkit would start on OK. The tab
    // chain is a ring: from the first control it runs through the others to the row and back.
    const std::vector<QWidget*> buttons = RowButtons(*this);
    QWidget* chosen = focusWidget();
    // A control that Tab never reaches (an edit's arrow button) is no place to start either.
    if (!chosen || chosen == this || IsIn(buttons, chosen) || IsPageTabs(chosen, this) ||
        !chosen->isVisibleTo(this) || (chosen->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
      chosen = FirstFocusControl();
    // As reached by Tab: typing replaces the shown value.
    if (chosen && chosen != this) FocusWithTextSelected(*chosen, Qt::TabFocusReason);
  }
  QDialog::setVisible(visible);
}

// The button row.

TDlgButton::TDlgButton(TDlgButtonKind kind, QWidget* parent) : QPushButton(parent), Kind_(kind) {
  switch (kind) {
    case dbkOK: setText(MessageButtonCaption(mbOK)); break;
    case dbkCancel: setText(MessageButtonCaption(mbCancel)); break;
    case dbkApply: setText(MessageTextToQString(LoadMsg(msgApply))); break;
  }
  setAutoDefault(false);
  setDefault(kind == dbkOK);
}

TDlgButtons::TDlgButtons(TQuillmarForm& owner) : QObject(&owner), Owner_(owner) {}

void TDlgButtons::ScaleAndArrange() {
  const auto& dpi = BaseFormsServices().ScreenDpi;
  Scaled_ = Layout.Scaled(dpi ? dpi() : Owner_.logicalDpiX());
  RecreateButtons();
}

void TDlgButtons::RecreateButtons() {
  for (TDlgButton*& b : Buttons_) {
    delete b;
    b = nullptr;
  }
  for (const TDlgButtonPlace& place : ArrangeDlgButtons(Scaled_, Owner_.width(), Owner_.height())) {
    auto* button = new TDlgButton(place.Kind, &Owner_);
    button->setGeometry(place.Left, place.Top, place.Width, place.Height);
    button->show();
    QObject::connect(button, &QPushButton::clicked, this, [this, button] { ButtonClick(*button); });
    Buttons_[place.Kind] = button;
  }
}

void TDlgButtons::Arrange() {
  for (const TDlgButtonPlace& place : ArrangeDlgButtons(Scaled_, Owner_.width(), Owner_.height()))
    if (TDlgButton* b = Buttons_[place.Kind]) b->setGeometry(place.Left, place.Top, place.Width, place.Height);
}

void TDlgButtons::ButtonClick(TDlgButton& button) {
  Owner_.SetModalResult(button.Result());
  LastClicked = button.Kind();
  if (OnClick) OnClick(&button);
  Owner_.FinishModal();
  // A click that kept the form open is done with: the next Esc runs the Cancel handling again.
  if (Owner_.ModalResult() == TModalResult::None) LastClicked = DlgButtonNone;
}

// The standard dialog.

TStandardDialogForm::TStandardDialogForm(QWidget* parent) : TQuillmarForm(parent), Buttons_(new TDlgButtons(*this)) {
  Buttons_->OnClick = [this](QObject* sender) { DlgButtonsClick(sender); };
  Buttons_->ScaleAndArrange();
}

void TStandardDialogForm::DlgButtonsClick(QObject* sender) {
  const bool button = dynamic_cast<TDlgButton*>(sender) != nullptr;
  if (!button || ModalResult() == TModalResult::Ok) {
    if (const TDlgError error = Validate()) {
      SetModalResult(TModalResult::None);
      ShowError(error);
      return;
    }
    Apply();
  }
  if (button) return;
  SetModalResult(TModalResult::Ok);
  FinishModal();
}

void TStandardDialogForm::ShowError(const TDlgError& error) {
  if (!error) return;
  if (error.Page >= 0) {
    const auto tabs = findChildren<QTabWidget*>(Qt::FindDirectChildrenOnly);
    if (!tabs.isEmpty()) tabs.first()->setCurrentIndex(error.Page);
  }
  // Back in the edit after the box, what is typed replaces the value it refused.
  if (QWidget* w = ControlWidget(error.Control)) FocusWithTextSelected(*w);
  ShowDlgError(error);
}

void TStandardDialogForm::resizeEvent(QResizeEvent* event) {
  TQuillmarForm::resizeEvent(event);
  Buttons_->Arrange();
}
