/*
 * Lays out the Paragraph Format dialog over a TParFormatModel in two tabs: indents and spacing in
 * grid layouts, then four keep-and-break check boxes. Controls_ creates each edit, list and check
 * box keyed by its TParControl and keeps them in step with the model, so ShowModel is mostly
 * Controls_.Show plus the Paste button and the active tab. The model calls back through OnRefresh
 * and OnError, which the constructor sets and the destructor clears. The open tab is kept in
 * Model_.ActivePage in both directions.
 */
#include "dialogs/qt/par_format_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/qt/text_qt.h"

namespace {

using C = TParControl;

// Fills a new drop-down with the given Latin-1 captions in order, so an item's index is its
// position in the list.
QComboBox* MakeList(QWidget* parent, std::initializer_list<const char*> items) {
  auto* list = new QComboBox(parent);
  for (const char* item : items) list->addItem(QString::fromLatin1(item));
  return list;
}

}  // namespace

TParFormatForm::TParFormatForm(TParFormatModel& model, int32_t helpContext, QWidget* parent)
    : TStandardDialogForm(parent), Model_(model), Controls_(model) {
  setWindowTitle(QStringLiteral("Paragraph Format"));
  SetHelpTopic(helpContext);
  resize(480, 340);
  Pages_ = new QTabWidget(this);
  Pages_->setGeometry(8, 8, 464, 284);

  auto edit = [this](C c, QWidget* parent) { return Controls_.AddEdit(c, parent); };
  // The order of the captions fixes each item's index; for Alignment, Left is 0 and Justified is
  // 3.
  auto list = [this](C c, QWidget* parent, std::initializer_list<const char*> items) {
    return Controls_.AddList(c, MakeList(parent, items));
  };
  auto label = [](const char* text, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setBuddy(buddy);
    return l;
  };

  // "Indents && Intervals".
  auto* first = new QWidget;
  auto* firstLayout = new QGridLayout(first);
  QComboBox* alignment = list(C::Alignment, first, {"Left", "Centered", "Right", "Justified"});
  firstLayout->addWidget(label("&Alignment:", alignment, first), 0, 0);
  firstLayout->addWidget(alignment, 0, 1);
  auto* indents = new QGroupBox(QStringLiteral("Indents"), first);
  auto* indentLayout = new QGridLayout(indents);
  // Column 0 holds the labels and column 1 the edits and lists; columns 2 and 3 hold the label and
  // edit of the first-line amount.
  indentLayout->setHorizontalSpacing(24);
  indentLayout->setVerticalSpacing(2);
  indentLayout->setColumnMinimumWidth(4, 16);  // the last edit's up-down button
  TUpDownEdit* left = edit(C::LeftIndent, indents);
  TUpDownEdit* right = edit(C::RightIndent, indents);
  QComboBox* firstKind = list(C::FirstLineKind, indents, {"(none)", "Indent", "Outdent"});
  TUpDownEdit* at = edit(C::FirstLineValue, indents);
  indentLayout->addWidget(label("&Left:", left, indents), 0, 0);
  indentLayout->addWidget(left, 0, 1);
  indentLayout->addWidget(label("&Right:", right, indents), 1, 0);
  indentLayout->addWidget(right, 1, 1);
  indentLayout->addWidget(label("&First Line:", firstKind, indents), 2, 0);
  indentLayout->addWidget(firstKind, 2, 1);
  indentLayout->addWidget(label("a&t:", at, indents), 2, 2);
  indentLayout->addWidget(at, 2, 3);
  auto* spacing = new QGroupBox(QStringLiteral("Spacing"), first);
  auto* spacingLayout = new QGridLayout(spacing);
  spacingLayout->setHorizontalSpacing(24);
  spacingLayout->setVerticalSpacing(2);
  spacingLayout->setColumnMinimumWidth(4, 16);
  TUpDownEdit* before = edit(C::SpaceBefore, spacing);
  TUpDownEdit* after = edit(C::SpaceAfter, spacing);
  QComboBox* lineKind = list(C::LineSpacingKind, spacing, {"Single", "1.5 lines", "Double", "At least", "Exactly", "Multiple"});
  TUpDownEdit* line = edit(C::LineSpacingValue, spacing);
  spacingLayout->addWidget(label("&Before:", before, spacing), 0, 0);
  spacingLayout->addWidget(before, 0, 1);
  spacingLayout->addWidget(label("Aft&er:", after, spacing), 1, 0);
  spacingLayout->addWidget(after, 1, 1);
  spacingLayout->addWidget(label("Line &Spacing:", lineKind, spacing), 2, 0);
  spacingLayout->addWidget(lineKind, 2, 1);
  // The line-spacing amount goes in column 3, below the first-line amount, with no label of its
  // own.
  spacingLayout->addWidget(line, 2, 3);
  firstLayout->addWidget(indents, 1, 0, 1, 2);
  firstLayout->addWidget(spacing, 2, 0, 1, 2);
  Pages_->addTab(first, QStringLiteral("Indents && Intervals"));

  // "Location on Page".
  auto* second = new QWidget;
  auto* secondLayout = new QVBoxLayout(second);
  const std::pair<C, const char*> boxes[] = {{C::KeepWithNext, "Keep With &Next Paragraph"},
                                             {C::KeepIntact, "Keep &Intact"},
                                             {C::PageBreakBefore, "Page &Break Before"},
                                             {C::WidowControl, "&Widow / Orphan Control"}};
  // Controls_ creates each check box, and they are added in the array's order, top to bottom.
  for (const auto& [c, text] : boxes) secondLayout->addWidget(Controls_.AddCheck(c, QString::fromLatin1(text), second));
  secondLayout->addStretch();
  Pages_->addTab(second, QStringLiteral("Location on Page"));

  Copy_ = new QPushButton(QStringLiteral("&Copy"), this);
  Paste_ = new QPushButton(QStringLiteral("&Paste"), this);
  Copy_->setGeometry(8, 306, 75, 25);
  Paste_->setGeometry(88, 306, 75, 25);
  connect(Copy_, &QPushButton::clicked, this, [this] { Model_.Copy(); });
  connect(Paste_, &QPushButton::clicked, this, [this] { Model_.Paste(); });

  // Only for a partial model, and before the first ShowModel, every one of the ParControlCount
  // controls gets AttachUndefined.
  if (Model_.Partial())
    for (int i = 0; i < ParControlCount; ++i) Controls_.AttachUndefined(C(i));

  // These callbacks capture this, so they are set only once the widgets exist and are cleared
  // again in the destructor.
  Model_.OnRefresh = [this] { ShowModel(); };
  Model_.OnError = [this](const TDlgError& error) { ShowError(error); };
  Pages_->setCurrentIndex(Model_.ActivePage);
  // Connected after the initial setCurrentIndex; from then on it keeps the model's ActivePage
  // equal to the tab the user picks.
  connect(Pages_, &QTabWidget::currentChanged, this, [this](int page) { Model_.ActivePage = page; });
  ShowModel();
}

TParFormatForm::~TParFormatForm() {
  // The model outlives the form, and without these resets a later refresh or error would call into
  // a destroyed form.
  Model_.OnRefresh = nullptr;
  Model_.OnError = nullptr;
}

QWidget* TParFormatForm::ControlWidget(int control) const {
  return control >= 0 && control < ParControlCount ? EditOf(C(control)) : nullptr;
}

void TParFormatForm::ShowModel() {
  Controls_.Show();
  Paste_->setEnabled(Model_.PasteEnabled());
  // Moves the tab only when the model's page differs; the resulting currentChanged writes the same
  // value back.
  if (Pages_->currentIndex() != Model_.ActivePage) Pages_->setCurrentIndex(Model_.ActivePage);
}

bool RunParFormatForm(TParFormatModel& model, int32_t helpContext) {
  TParFormatForm form(model, helpContext, QApplication::activeWindow());
  // Any result other than TModalResult::Ok, such as Cancel or a closed window, gives false.
  return form.exec() == int(TModalResult::Ok);
}
