#include "foundation/qt/base_forms.h"

#include <QFont>
#include <QKeyEvent>
#include <QTabWidget>

#include "foundation/messages.h"
#include "foundation/qt/glass_form.h"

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

// The button row.

TDlgButton::TDlgButton(TDlgButtonKind kind, QWidget* parent) : QPushButton(parent), Kind_(kind) {
  switch (kind) {
    case dbkOK: setText(MessageButtonCaption(mbOK)); break;
    case dbkCancel: setText(MessageButtonCaption(mbCancel)); break;
    case dbkApply: setText(MessageTextToQString(LoadMsg(MsgApply))); break;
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
  if (dynamic_cast<TDlgButton*>(sender)) return;
  SetModalResult(TModalResult::Ok);
  FinishModal();
}

void TStandardDialogForm::resizeEvent(QResizeEvent* event) {
  TQuillmarForm::resizeEvent(event);
  Buttons_->Arrange();
}
