/*
 * Lays out the picture-size dialog as a fixed single tab with a Size group and a Scale group, each
 * holding two labelled line edits. Each edit is tied to the model's value for it by a
 * TValueEditBinding, and typed text goes back through the model's Type. The bindings live in the
 * form for as long as it does. Checking is left to the model: Validate asks it, and ControlWidget
 * maps a model edit number to its line edit.
 */
#include "dialogs/qt/picture_size_form.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include "platform/qt/text_qt.h"
#include "dialogs/format_controls.h"

TObjectFormatForm::TObjectFormatForm(TPictureSizeModel& model, QWidget* parent)
    : TStandardDialogForm(parent), Model_(model) {
  setWindowTitle(QStringLiteral("Picture"));
  SetHelpTopic(HelpPictureSize);
  setFixedSize(330, 230);
  auto* pages = new QTabWidget(this);
  pages->setGeometry(8, 8, 314, 180);
  auto* page = new QWidget;
  pages->addTab(page, QStringLiteral("Picture Size"));
  auto* size = new QGroupBox(QStringLiteral("Size"), page);
  size->setGeometry(8, 8, 145, 90);
  auto* scale = new QGroupBox(QStringLiteral("Scale"), page);
  scale->setGeometry(158, 8, 145, 90);
  // Sized to the model's edit count first, so addEdit can store each line edit at its edit number.
  Edits_.resize(TPictureSizeModel::EditCount);
  auto addEdit = [&](QWidget* group, int edit, const char* caption, int y) {
    auto* label = new QLabel(QString::fromLatin1(caption), group);
    label->setGeometry(8, y + 3, 55, 18);
    auto* line = new QLineEdit(group);
    line->setGeometry(64, y, 74, 22);
    label->setBuddy(line);
    Edits_[size_t(edit)] = line;
    Bindings_.push_back(std::make_unique<TValueEditBinding>(
        line, Model_.Edit(edit), [this, edit](const std::string& text) { Model_.Type(edit, text); }));
    // Only edits numbered up to eHeight take their enabled state from the model; the others stay
    // enabled.
    if (edit <= TPictureSizeModel::eHeight) line->setEnabled(Model_.SizeEditEnabled(edit));
  };
  addEdit(size, TPictureSizeModel::eWidth, "&Width:", 24);
  addEdit(size, TPictureSizeModel::eHeight, "&Height:", 54);
  addEdit(scale, TPictureSizeModel::eScaleX, "On W&idth:", 24);
  addEdit(scale, TPictureSizeModel::eScaleY, "On H&eight:", 54);
  Original_ = new QLabel(FromAnsi(Model_.OriginalSizeText()), page);
  Original_->setGeometry(8, 110, 296, 36);
  Original_->setWordWrap(true);
  CentreSmallDialog(*this);
}

TObjectFormatForm::~TObjectFormatForm() = default;

QWidget* TObjectFormatForm::ControlWidget(int edit) const {
  // A number outside the stored edits gives null instead of indexing past the vector.
  return edit >= 0 && edit < int(Edits_.size()) ? Edits_[size_t(edit)] : nullptr;
}

bool ShowObjectFormatForm(TPictureSizeModel& model) {
  TObjectFormatForm form(model, QApplication::activeWindow());
  return RunSmallDialog(form);
}
