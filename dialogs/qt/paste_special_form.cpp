/*
 * Builds the paste-special dialog as a fixed-size form over a TPasteSpecialModel: a labelled list
 * whose rows are the model's item captions. Picking a row passes it to the model with Select. A
 * double click acts as the dialog's button press, but only while the model allows OK. When the
 * clipboard changes, the model rebuilds and the list is filled again. ShowModel is the one path
 * from the model to the widgets, and it also sets whether OK is enabled.
 */
#include "dialogs/qt/paste_special_form.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>

#include "platform/qt/text_qt.h"
#include "dialogs/qt/value_edit_binding.h"

TPasteSpecialForm::TPasteSpecialForm(TPasteSpecialModel& model, QWidget* parent)
    : TStandardDialogForm(parent), Model_(model) {
  setWindowTitle(QStringLiteral("Paste Special"));
  setFixedSize(300, 200);
  auto* label = new QLabel(QStringLiteral("Paste Contents Of Clipboard &As:"), this);
  label->setGeometry(8, 8, 280, 18);
  List_ = new QListWidget(this);
  List_->setGeometry(8, 28, 284, 126);
  label->setBuddy(List_);
  connect(List_, &QListWidget::currentRowChanged, this, [this](int row) { Model_.Select(row); });
  connect(List_, &QListWidget::itemDoubleClicked, this, [this] {
    // A double click while OK is disabled does nothing, so it cannot get past the model's own
    // rule.
    if (Model_.OkEnabled()) DlgButtonsClick(List_);
  });
  // The list follows the clipboard for as long as the dialog is open.
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    connect(clipboard, &QClipboard::dataChanged, this, [this] {
      Model_.Rebuild();
      ShowModel();
    });
  ShowModel();
  CentreSmallDialog(*this);
}

void TPasteSpecialForm::ShowModel() {
  // The blocker stops clear and setCurrentRow from firing currentRowChanged, which would otherwise
  // write a passing row back into the model through Select.
  const QSignalBlocker block(List_);
  List_->clear();
  for (const TPasteFormatItem& item : Model_.Items()) List_->addItem(FromAnsi(item.Caption));
  List_->setCurrentRow(Model_.Selected());
  if (TDlgButton* ok = Buttons().Button(dbkOK)) ok->setEnabled(Model_.OkEnabled());
}

bool ShowPasteSpecialForm(TPasteSpecialModel& model) {
  TPasteSpecialForm form(model, QApplication::activeWindow());
  return RunSmallDialog(form);
}
