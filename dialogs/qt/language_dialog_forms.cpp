/*
 * Provides three modal dialogs, each a thin view over a model the caller owns: a pair of
 * keyboard-layout lists, a choice between following the keyboard and a fixed language, and a
 * single language list. Each constructor fills its controls from the model and connects signals
 * that forward the user's choices to the model and then show the model's state again. A flag keeps
 * those re-shows from feeding back into the model. Each Show function builds its form over the
 * active window, runs it modally and returns true only for OK.
 */
#include "dialogs/qt/language_dialog_forms.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QScreen>

#include "platform/qt/text_qt.h"
#include "dialogs/qt/style_form_parts.h"

namespace {

// Any result other than Ok, such as Cancel or closing the window, gives false.
bool RunModal(TQuillmarForm& form) { return form.exec() == int(TModalResult::Ok); }

}  // namespace

// The keyboard-layout pair.

TChooseKeyLayoutForm::TChooseKeyLayoutForm(TChooseKeyLayoutModel& model, QWidget* parent)
    : TStandardDialogForm(parent), Model_(model) {
  setWindowTitle(QStringLiteral("Convert Between Keyboard Layouts"));
  setFixedSize(385, 158);
  auto* sourceLabel = new QLabel(QStringLiteral("Keyboard layout &wrongly used to type text:"), this);
  auto* targetLabel = new QLabel(QStringLiteral("Keyboard layout to be u&sed to type text:"), this);
  Source_ = new QListWidget(this);
  Destination_ = new QListWidget(this);
  sourceLabel->setGeometry(8, 8, 177, 30);
  sourceLabel->setWordWrap(true);
  targetLabel->setGeometry(200, 8, 177, 30);
  targetLabel->setWordWrap(true);
  sourceLabel->setBuddy(Source_);
  targetLabel->setBuddy(Destination_);
  Source_->setGeometry(8, 42, 177, 69);
  Destination_->setGeometry(200, 42, 177, 69);
  // Both lists get the same names in the same order, so a row number means the same layout in
  // either list.
  for (const std::string& name : model.Names()) {
    Source_->addItem(FromAnsi(name));
    Destination_->addItem(FromAnsi(name));
  }
  // The first selection is shown while Armed_ is still false, so it does not reach the model as a
  // click.
  ShowSelection();
  Armed_ = true;

  connect(Source_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!Armed_) return;
    Model_.ClickSource(row);
    // Both rows are shown again from the model after each click, so the lists show whatever the
    // model made of it.
    ShowSelection();
  });
  connect(Destination_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!Armed_) return;
    Model_.ClickTarget(row);
    ShowSelection();
  });
  // A double click is the OK button.
  connect(Source_, &QListWidget::itemDoubleClicked, this, [this] { DlgButtonsClick(Source_); });
  connect(Destination_, &QListWidget::itemDoubleClicked, this, [this] { DlgButtonsClick(Destination_); });
  styleforms::CentreOnScreen(*this);
}

void TChooseKeyLayoutForm::ShowSelection() {
  // Saves and restores Armed_ rather than setting it to true, so this works from the constructor,
  // where Armed_ is still false, as well as from the handlers.
  const bool armed = Armed_;
  Armed_ = false;
  Source_->setCurrentRow(Model_.Source());
  Destination_->setCurrentRow(Model_.Target());
  Armed_ = armed;
}

bool ShowChooseKeyLayoutForm(TChooseKeyLayoutModel& model) {
  // The parent is whatever window is active and may be null.
  TChooseKeyLayoutForm form(model, QApplication::activeWindow());
  return RunModal(form);
}

// The default language coding.

TDefLangForm::TDefLangForm(TDefLangModel& model, QWidget* parent) : TStandardDialogForm(parent), Model_(model) {
  setWindowTitle(QStringLiteral("Default Language Coding"));
  setFixedSize(420, 130);
  Keyboard_ =
      new QRadioButton(QStringLiteral("&Associate all typing with the language of the active keyboard layout"), this);
  Language_ = new QRadioButton(QStringLiteral("A&lways associate typed text with following language:"), this);
  Box_ = new QComboBox(this);
  Keyboard_->setGeometry(8, 8, 404, 20);
  Language_->setGeometry(8, 32, 404, 20);
  Box_->setGeometry(26, 56, 386, 24);
  // The combo items follow model.Items order, so SelectedIndex and SelectLanguage use the same
  // numbering.
  for (const TLanguageItem& item : model.Items()) Box_->addItem(FromAnsi(item.Name));
  ShowModel();

  connect(Keyboard_, &QRadioButton::toggled, this, [this](bool on) {
    // toggled fires for the button turning off as well as the one turning on. Acting only on "on"
    // makes one click one model call.
    if (Updating_ || !on) return;
    Model_.ChooseKeyboard();
    ShowModel();
  });
  connect(Language_, &QRadioButton::toggled, this, [this](bool on) {
    if (Updating_ || !on) return;
    Model_.ChooseLanguage();
    ShowModel();
  });
  connect(Box_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // currentIndexChanged also fires from ShowModel's setCurrentIndex, which the flag filters out.
    if (Updating_) return;
    Model_.SelectLanguage(index);
    ShowModel();
  });
  styleforms::CentreOnScreen(*this);
}

void TDefLangForm::ShowModel() {
  Updating_ = true;
  // Both radio buttons are set from the one FollowsKeyboard value, so they always disagree.
  Keyboard_->setChecked(Model_.FollowsKeyboard());
  Language_->setChecked(!Model_.FollowsKeyboard());
  Box_->setCurrentIndex(Model_.SelectedIndex());
  Box_->setEnabled(Model_.ListEnabled());
  Updating_ = false;
}

bool ShowDefLangForm(TDefLangModel& model) {
  TDefLangForm form(model, QApplication::activeWindow());
  return RunModal(form);
}

// The language chooser.

TChooseLangForm::TChooseLangForm(TChooseLangModel& model, const std::string& caption, int32_t helpContext,
                                 QWidget* parent)
    : TStandardDialogForm(parent), Model_(model) {
  setObjectName(QStringLiteral("ChooseLangForm"));
  setWindowTitle(FromAnsi(caption));
  SetHelpTopic(helpContext);
  setFixedSize(276, 260);
  List_ = new QListWidget(this);
  List_->setGeometry(8, 8, 260, 214);
  for (const TLanguageItem& item : model.Items()) List_->addItem(FromAnsi(item.Name));
  List_->setCurrentRow(model.SelectedIndex());
  // The preselected language is scrolled to the middle of the list. Nothing is scrolled when no
  // row is current.
  if (QListWidgetItem* current = List_->currentItem()) List_->scrollToItem(current, QAbstractItemView::PositionAtCenter);
  connect(List_, &QListWidget::itemDoubleClicked, this, [this] { DlgButtonsClick(List_); });
  styleforms::CentreOnScreen(*this);
}

TDlgError TChooseLangForm::Validate() {
  const QList<QListWidgetItem*> selected = List_->selectedItems();
  // The selection is read when OK is pressed. With nothing selected the model gets -1.
  Model_.Select(selected.isEmpty() ? -1 : List_->row(selected.first()));
  return {};
}

bool ShowChooseLangForm(TChooseLangModel& model, const std::string& caption, int32_t helpContext) {
  TChooseLangForm form(model, caption, helpContext, QApplication::activeWindow());
  return RunModal(form);
}
