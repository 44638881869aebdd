/*
 * Two small windows over their models. In File Associations, Associate copies the trimmed
 * extension text through ToAnsi into the model and calls its Associate, keeping the window open
 * for further extensions until Close ends it with Cancel. Personal Settings copies the name into
 * the model on Validate, before the model checks it, calls Create in Apply, and maps the model's
 * control 0 to the name edit.
 */
#include "dialogs/qt/associate_form.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/qt/text_qt.h"
#include "foundation/qt/window_utils.h"

namespace {

// A bold, word-wrapped label for the explanation at the top of each window.
QLabel* BoldLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  label->setWordWrap(true);
  return label;
}

}  // namespace

TAssociateForm::TAssociateForm(TAssociateModel& model, QWidget* parent) : TQuillmarForm(parent), Model_(model) {
  setWindowTitle(QStringLiteral("File Associations"));
  setFixedSize(372, 150);
  auto* text = BoldLabel(QStringLiteral("Please specify a file extension in the entry field, then press \"Associate\" "
                                        "to make Quillmar your default Word Processor for files with that extension."),
                         this);
  text->setGeometry(8, 8, 356, 48);
  auto* label = new QLabel(QStringLiteral("File &Extension:"), this);
  label->setGeometry(8, 68, 100, 21);
  FileExt_ = new QComboBox(this);
  FileExt_->setEditable(true);
  FileExt_->setCompleter(nullptr);  // "do" is associated as typed, not as the listed "doc"
  FileExt_->setGeometry(112, 66, 150, 23);
  for (const std::string& item : model.Items()) FileExt_->addItem(FromAnsi(item));
  // No item chosen at first, so the edit starts empty.
  FileExt_->setCurrentIndex(-1);
  label->setBuddy(FileExt_);
  Associate_ = new QPushButton(QStringLiteral("&Associate"), this);
  Associate_->setGeometry(196, 112, 80, 27);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setGeometry(284, 112, 80, 27);
  // Close is the default button, so Enter closes the window rather than associating.
  close->setDefault(true);
  connect(Associate_, &QPushButton::clicked, this, [this] {
    Model_.Extension = ToAnsi(FileExt_->currentText().trimmed());
    Model_.Associate();
    // Focus goes back to the edit with its text selected, so the next extension typed replaces it.
    FocusWithTextSelected(*FileExt_);
  });
  connect(close, &QPushButton::clicked, this, [this] { done(int(TModalResult::Cancel)); });
}

TPersonalSettingsForm::TPersonalSettingsForm(TPersonalSettingsModel& model, QWidget* parent)
    : TStandardDialogForm(parent), Model_(model) {
  setWindowTitle(QStringLiteral("Create Your Own Personal Settings"));
  setFixedSize(372, 170);
  auto* text = BoldLabel(QStringLiteral("Quillmar will save the current settings under the name you give and put a "
                                        "launcher on your desktop that starts Quillmar with exactly these settings."),
                         this);
  text->setGeometry(8, 8, 356, 48);
  auto* label = new QLabel(QStringLiteral("Shortcut &Name:"), this);
  label->setGeometry(8, 72, 100, 21);
  Name_ = new QLineEdit(this);
  // The edit's limit is the model's MaxNameLength, so no longer name can be typed.
  Name_->setMaxLength(int(TPersonalSettingsModel::MaxNameLength));
  Name_->setGeometry(112, 70, 252, 23);
  label->setBuddy(Name_);
}

TDlgError TPersonalSettingsForm::Validate() {
  Model_.Name = ToAnsi(Name_->text());
  return Model_.Validate();
}

void TPersonalSettingsForm::Apply() { Model_.Create(); }

// Only control 0, the name, has a widget; any other number gives none.
QWidget* TPersonalSettingsForm::ControlWidget(int control) const { return control == 0 ? Name_ : nullptr; }

void RunAssociateForm(TAssociateModel& model) {
  TAssociateForm form(model, QApplication::activeWindow());
  // The result is not used: Close is the only way out and always ends with Cancel.
  form.exec();
}

bool RunPersonalSettingsForm(TPersonalSettingsModel& model) {
  TPersonalSettingsForm form(model, QApplication::activeWindow());
  return form.exec() == int(TModalResult::Ok);
}
