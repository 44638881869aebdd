/*
 * Builds the page-numbering dialog over a TPageNumberingModel: a check box that turns numbering
 * on, three drop-down lists for position, alignment and format, and two number edits for the first
 * numbered page and how many leading pages hide their number. The check box and the edits pass
 * their changes to the model under the Updating_ guard. ShowModel writes the model's settings back
 * and enables the details only when the model allows them.
 */
#include "dialogs/qt/page_numbering_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "platform/qt/text_qt.h"
#include "dialogs/format_controls.h"

TPageNumberingForm::TPageNumberingForm(TPageNumberingModel& model, QWidget* parent)
    : TStandardDialogForm(parent), Model_(model) {
  setWindowTitle(QStringLiteral("Page Numbering"));
  SetHelpTopic(HelpPageNumbering);
  setFixedSize(380, 240);
  Number_ = new QCheckBox(QStringLiteral("Page &Number"), this);
  Number_->setGeometry(12, 10, 200, 20);
  auto addList = [&](const char* caption, int y, const std::vector<std::string>& items) {
    auto* label = new QLabel(QString::fromLatin1(caption), this);
    label->setGeometry(28, y + 3, 180, 18);
    auto* box = new QComboBox(this);
    box->setGeometry(212, y, 156, 22);
    for (const std::string& item : items) box->addItem(FromAnsi(item));
    label->setBuddy(box);
    return box;
  };
  Position_ = addList("&Position:", 38, TPageNumberingModel::PositionItems());
  Alignment_ = addList("&Alignment:", 66, TPageNumberingModel::AlignmentItems());
  Format_ = addList("Fo&rmat:", 94, TPageNumberingModel::FormatItems());
  Edits_.resize(TPageNumberingModel::EditCount);
  auto addEdit = [&](int edit, const char* caption, int y) {
    auto* label = new QLabel(QString::fromLatin1(caption), this);
    label->setGeometry(28, y + 3, 180, 18);
    auto* line = new QLineEdit(this);
    line->setGeometry(212, y, 64, 22);
    label->setBuddy(line);
    Edits_[size_t(edit)] = line;
    // Typed text only goes to the model. Unlike the check box, no ShowModel follows, so the other
    // controls are not refreshed from it.
    Bindings_.push_back(std::make_unique<TValueEditBinding>(line, Model_.Edit(edit), [this, edit](const std::string& text) {
      if (Updating_) return;
      Model_.Type(edit, text);
    }));
    Bindings_.back()->AddUpDown(Model_.Edit(edit));
  };
  addEdit(TPageNumberingModel::eStartFrom, "Page to &Start Numbering From:", 122);
  addEdit(TPageNumberingModel::eHideNums, "&Hide First", 150);
  auto* tail = new QLabel(QStringLiteral("Number(s)"), this);
  tail->setGeometry(298, 153, 70, 18);

  connect(Number_, &QCheckBox::toggled, this, [this](bool on) {
    if (Updating_) return;
    Model_.SetProvideNum(on);
    ShowModel();
  });
  // activated fires only on the user's choice, not on ShowModel's setCurrentIndex, which is why
  // these three handlers need no Updating_ guard.
  connect(Position_, &QComboBox::activated, this, [this](int i) { Model_.ChoosePosition(i); });
  connect(Alignment_, &QComboBox::activated, this, [this](int i) { Model_.ChooseAlignment(i); });
  connect(Format_, &QComboBox::activated, this, [this](int i) { Model_.ChooseFormat(i); });
  ShowModel();
  CentreSmallDialog(*this);
}

TPageNumberingForm::~TPageNumberingForm() = default;

void TPageNumberingForm::ShowModel() {
  Updating_ = true;
  const TPageNumDefaults& s = Model_.Settings();
  Number_->setChecked(s.ProvideNum);
  Position_->setCurrentIndex(s.PageNumPos);
  Alignment_->setCurrentIndex(s.PageNumAlign);
  Format_->setCurrentIndex(s.PageNumFmt);
  // Indexing Edits_[0] and Edits_[1] needs EditCount to be at least two; the three lists and both
  // edits follow the model's DetailsEnabled together.
  for (QWidget* w : std::initializer_list<QWidget*>{Position_, Alignment_, Format_, Edits_[0], Edits_[1]})
    w->setEnabled(Model_.DetailsEnabled());
  Updating_ = false;
}

QWidget* TPageNumberingForm::ControlWidget(int edit) const {
  return edit >= 0 && edit < int(Edits_.size()) ? Edits_[size_t(edit)] : nullptr;
}

bool ShowPageNumberingForm(TPageNumberingModel& model) {
  TPageNumberingForm form(model, QApplication::activeWindow());
  return RunSmallDialog(form);
}
