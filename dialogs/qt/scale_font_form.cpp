#include "dialogs/qt/scale_font_form.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "foundation/dialog_services.h"

TScaleFontForm::TScaleFontForm(TScaleFontModel& model, QWidget* parent) : TStandardDialogForm(parent), Model_(model) {
  setWindowTitle(QStringLiteral("Proportional Font Scaling"));
  SetHelpTopic(HelpScaleFont);
  setFixedSize(250, 90);
  auto* label = new QLabel(QStringLiteral("&Scale By"), this);
  label->setGeometry(12, 15, 80, 18);
  Edit_ = new QLineEdit(this);
  Edit_->setGeometry(96, 12, 80, 22);
  label->setBuddy(Edit_);
  Binding_ = std::make_unique<TValueEditBinding>(Edit_, Model_.Edit(), [this](const std::string& text) { Model_.Type(text); });
  CentreOnScreen(*this);
}

TScaleFontForm::~TScaleFontForm() = default;

void TScaleFontForm::DlgButtonsClick(QObject* sender) {
  if (ModalResult() == TModalResult::Ok && !Model_.Valid()) {
    SetModalResult(TModalResult::None);
    Edit_->setFocus();
    const TValueError error = Model_.Edit().ValueError();
    std::vector<TFormatArg> args(error.Args.begin(), error.Args.end());
    ShowMsgBox(error.MessageId, args, TMsgKind::Warning, TMsgButtons::Ok);
    return;
  }
  TStandardDialogForm::DlgButtonsClick(sender);
}

bool ShowScaleFontForm(TScaleFontModel& model) {
  TScaleFontForm form(model, QApplication::activeWindow());
  return RunModalForm(form);
}
