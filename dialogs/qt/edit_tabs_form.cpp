/*
 * Builds the Tabs dialog and the one-field Tab Position dialog over their models. In the Tabs
 * form, user actions go to the model, and the model calls OnRefresh; ShowModel answers by
 * rewriting every control from the model. Showing_ stops the signals that this rewriting raises
 * from being sent back to the model. The constructor sets OnRefresh and the destructor clears it,
 * so the model is not left holding a callback into a destroyed form.
 */
#include "dialogs/qt/edit_tabs_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/qt/text_qt.h"

TEditTabsForm::TEditTabsForm(TEditTabsModel& model, QWidget* parent) : TStandardDialogForm(parent), Model_(model) {
  setWindowTitle(QStringLiteral("Tabs"));
  SetHelpTopic(11000);
  resize(370, 247);
  auto* stopsLabel = new QLabel(QStringLiteral("&Tab Positions:"), this);
  stopsLabel->setGeometry(8, 8, 120, 16);
  Stops_ = new QListWidget(this);
  Stops_->setGeometry(8, 26, 120, 130);
  stopsLabel->setBuddy(Stops_);
  // A text change reaches the model only outside ShowModel, so showing the model's interval does
  // not set it again.
  Interval_ = std::make_unique<TValueEditBinding>(this, [this](const std::string& text) {
    if (!Showing_) Model_.SetIntervalText(text);
  });
  auto* intervalLabel = new QLabel(QStringLiteral("De&fault Tab Positions:"), this);
  intervalLabel->setGeometry(8, 164, 140, 16);
  intervalLabel->setBuddy(Interval_->UpDownEdit());
  Interval_->UpDownEdit()->setGeometry(8, 182, 100, 21);
  // In style mode, the default interval edit and its label are hidden.
  intervalLabel->setVisible(!model.StyleMode());
  Interval_->UpDownEdit()->setVisible(!model.StyleMode());

  auto* alignment = new QGroupBox(QStringLiteral("Alignment"), this);
  alignment->setGeometry(140, 8, 110, 135);
  auto* alignmentLayout = new QVBoxLayout(alignment);
  // Button i stands for alignment kind i here and for leader i below. ShowModel checks the button
  // whose index equals the model's Alignment or Leader.
  const char* kinds[] = {"&left", "&center", "&right", "d&ecimal", "&bar"};
  for (int i = 0; i < 5; ++i) {
    Alignments_[size_t(i)] = new QRadioButton(QString::fromLatin1(kinds[i]), alignment);
    alignmentLayout->addWidget(Alignments_[size_t(i)]);
    connect(Alignments_[size_t(i)], &QRadioButton::clicked, this, [this, i] {
      if (!Showing_) Model_.SetAlignment(i);
    });
  }
  auto* leader = new QGroupBox(QStringLiteral("Leader"), this);
  leader->setGeometry(256, 8, 106, 135);
  auto* leaderLayout = new QVBoxLayout(leader);
  const char* leaders[] = {"&1 none", "&2 ..........", "&3 ----------", "&4 _____"};
  for (int i = 0; i < 4; ++i) {
    Leaders_[size_t(i)] = new QRadioButton(QString::fromLatin1(leaders[i]), leader);
    leaderLayout->addWidget(Leaders_[size_t(i)]);
    connect(Leaders_[size_t(i)], &QRadioButton::clicked, this, [this, i] {
      if (!Showing_) Model_.SetLeader(i);
    });
  }
  Add_ = new QPushButton(QStringLiteral("&Add..."), this);
  Modify_ = new QPushButton(QStringLiteral("&Modify..."), this);
  Delete_ = new QPushButton(QStringLiteral("&Delete"), this);
  Add_->setGeometry(140, 150, 70, 25);
  Modify_->setGeometry(216, 150, 70, 25);
  Delete_->setGeometry(292, 150, 70, 25);
  // Add, Modify and Delete are not guarded by Showing_. The form redraws only when the model calls
  // OnRefresh.
  connect(Add_, &QPushButton::clicked, this, [this] { Model_.Add(); });
  connect(Modify_, &QPushButton::clicked, this, [this] { Model_.Modify(); });
  connect(Delete_, &QPushButton::clicked, this, [this] { Model_.Delete(); });
  // clear and setCurrentRow in ShowModel emit currentRowChanged; Showing_ keeps those rows from
  // being selected in the model.
  connect(Stops_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!Showing_) Model_.Select(row);
  });
  connect(Stops_, &QListWidget::itemDoubleClicked, this, [this] { Model_.Modify(); });
  Model_.OnRefresh = [this] { ShowModel(); };
  ShowModel();
}

TEditTabsForm::~TEditTabsForm() { Model_.OnRefresh = nullptr; }

void TEditTabsForm::ShowModel() {
  // Showing_ is saved and restored rather than reset to false, so a nested call leaves an outer
  // call still guarded.
  const bool showing = Showing_;
  Showing_ = true;
  Stops_->clear();
  for (const std::string& line : Model_.Lines()) Stops_->addItem(FromAnsi(line));
  Stops_->setCurrentRow(Model_.Selected());
  Interval_->Show(Model_.IntervalEdit());
  for (int i = 0; i < 5; ++i) {
    Alignments_[size_t(i)]->setEnabled(Model_.AlignmentEnabled());
    // Auto-exclusivity is turned off while each check is set, so a button can be unchecked and a
    // model value matching no button leaves none checked. It is turned back on for user clicks.
    Alignments_[size_t(i)]->setAutoExclusive(false);
    Alignments_[size_t(i)]->setChecked(Model_.Alignment() == i);
    Alignments_[size_t(i)]->setAutoExclusive(true);
  }
  for (int i = 0; i < 4; ++i) {
    Leaders_[size_t(i)]->setEnabled(Model_.LeaderEnabled());
    Leaders_[size_t(i)]->setAutoExclusive(false);
    Leaders_[size_t(i)]->setChecked(Model_.Leader() == i);
    Leaders_[size_t(i)]->setAutoExclusive(true);
  }
  Modify_->setEnabled(Model_.ModifyEnabled());
  Delete_->setEnabled(Model_.DeleteEnabled());
  Showing_ = showing;
}

TTabPositionForm::TTabPositionForm(TTabPositionModel& model, QWidget* parent)
    : TStandardDialogForm(parent), Model_(model) {
  setWindowTitle(QStringLiteral("Tab Position"));
  resize(199, 80);
  auto* label = new QLabel(QStringLiteral("&Tab Position:"), this);
  label->setGeometry(8, 12, 80, 16);
  // This form has no refresh hook: the edit is filled once from the model, and every text change
  // goes to SetText.
  Edit_ = std::make_unique<TValueEditBinding>(this, [this](const std::string& text) { Model_.SetText(text); });
  Edit_->UpDownEdit()->setGeometry(92, 10, 80, 21);
  label->setBuddy(Edit_->UpDownEdit());
  Edit_->Show(Model_.Edit());
}

// Each Run function returns true only for the Ok result.
bool RunEditTabsForm(TEditTabsModel& model) {
  TEditTabsForm form(model, QApplication::activeWindow());
  return form.exec() == int(TModalResult::Ok);
}

bool RunTabPositionForm(TTabPositionModel& model) {
  TTabPositionForm form(model, QApplication::activeWindow());
  return form.exec() == int(TModalResult::Ok);
}
