/*
 * Builds the modeless, stay-on-top find and replace window, which owns its TFindReplaceModel.
 * FillControls writes the model into the controls and TakeControls reads them back. Updating_
 * marks those writes, so the change signals they raise do not copy half-filled controls into the
 * model. Each edit and option toggle is taken into the model at once, and each button runs a model
 * action between a TakeControls and a FillControls. Through the Hooks set in the constructor, the
 * model can show a page, ask whether the window is visible and get its frame.
 */
#include "dialogs/qt/find_replace_form.h"

#include <iterator>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/qt/text_qt.h"
#include "foundation/languages.h"
#include "foundation/messages.h"

namespace {

constexpr int32_t HelpFindReplace = 6000;

// The boxes hold what the user typed, as the model does (in UTF-8): each search takes it into the
// code page of the text searched.
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Clearing an editable box also clears its text, so the text is set only after the history has
// been loaded.
void FillHistory(QComboBox* box, const std::vector<std::string>& history, const std::string& text) {
  box->clear();
  for (const std::string& entry : history) box->addItem(FromUtf8(entry));
  box->setEditText(FromUtf8(text));
}

}  // namespace

TFindReplaceForm::TFindReplaceForm(QWidget* parent) : TQuillmarForm(parent) {
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  setWindowTitle(QStringLiteral("Find / Replace"));
  SetHelpTopic(HelpFindReplace);
  setModal(false);

  Pages_ = new QTabBar(this);
  Pages_->addTab(QStringLiteral("Find"));
  Pages_->addTab(QStringLiteral("Replace"));

  // With no insertion, each list changes only when FillHistory reloads it from the model.
  // MaxHistory caps how many entries a box holds.
  auto makeBox = [this] {
    auto* box = new QComboBox(this);
    box->setEditable(true);
    // What is typed is what is searched for: the history stays in the list, never completes it.
    box->setCompleter(nullptr);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxCount(TFindReplaceModel::MaxHistory);
    box->setMinimumContentsLength(28);
    return box;
  };
  FindBox_ = makeBox();
  ReplaceBox_ = makeBox();
  auto* findLabel = new QLabel(QStringLiteral("&Find:"), this);
  findLabel->setBuddy(FindBox_);
  ReplaceLabel_ = new QLabel(QStringLiteral("&Replace With:"), this);
  ReplaceLabel_->setBuddy(ReplaceBox_);

  auto* boxes = new QGridLayout;
  boxes->addWidget(findLabel, 0, 0);
  boxes->addWidget(FindBox_, 0, 1);
  // Each symbol button sits beside its box and writes into it; the replace button offers only the
  // codes marked InReplace.
  FindSymbols_ = MakeSymbolButton(FindBox_, false);
  boxes->addWidget(FindSymbols_, 0, 2);
  boxes->addWidget(ReplaceLabel_, 1, 0);
  boxes->addWidget(ReplaceBox_, 1, 1);
  ReplaceSymbols_ = MakeSymbolButton(ReplaceBox_, true);
  boxes->addWidget(ReplaceSymbols_, 1, 2);

  auto* options = new QGroupBox(QStringLiteral("Options"), this);
  CaseBox_ = new QCheckBox(QStringLiteral("&Case Sensitive"), options);
  WholeWordsBox_ = new QCheckBox(QStringLiteral("&Whole Words Only"), options);
  Direction_ = new QComboBox(options);
  Direction_->addItems({QStringLiteral("Backward"), QStringLiteral("Forward")});
  auto* directionLabel = new QLabel(QStringLiteral("Search &Direction:"), options);
  directionLabel->setBuddy(Direction_);
  auto* optionsLayout = new QGridLayout(options);
  optionsLayout->addWidget(CaseBox_, 0, 0);
  optionsLayout->addWidget(WholeWordsBox_, 1, 0);
  optionsLayout->addWidget(directionLabel, 0, 1);
  optionsLayout->addWidget(Direction_, 1, 1);

  FindNextButton_ = new QPushButton(QStringLiteral("Find &Next"), this);
  FindNextButton_->setDefault(true);
  ReplaceButton_ = new QPushButton(QStringLiteral("Re&place"), this);
  ReplaceAllButton_ = new QPushButton(QStringLiteral("Replace &All"), this);
  CloseButton_ = new QPushButton(QStringLiteral("Close"), this);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {FindNextButton_, ReplaceButton_, ReplaceAllButton_, CloseButton_}) buttons->addWidget(b);
  buttons->addStretch();
  // Tab goes as the window reads: the pages, each row of boxes with its button, the options, the
  // buttons; not in the order the controls were made.
  const std::pair<QWidget*, const char*> chain[] = {
      {Pages_, "pages"},           {FindBox_, "findBox"},           {FindSymbols_, "findSymbols"},
      {ReplaceBox_, "replaceBox"}, {ReplaceSymbols_, "replaceSymbols"}, {CaseBox_, "caseSensitive"},
      {WholeWordsBox_, "wholeWords"}, {Direction_, "direction"},     {FindNextButton_, "findNext"},
      {ReplaceButton_, "replace"}, {ReplaceAllButton_, "replaceAll"}, {CloseButton_, "close"}};
  // The same table gives each control its object name, and each control is chained in the tab
  // order after the one before it.
  for (size_t i = 0; i < std::size(chain); ++i) {
    chain[i].first->setObjectName(QString::fromLatin1(chain[i].second));
    if (i > 0) setTabOrder(chain[i - 1].first, chain[i].first);
  }

  auto* left = new QVBoxLayout;
  left->addLayout(boxes);
  left->addWidget(options);
  auto* body = new QHBoxLayout;
  body->addLayout(left, 1);
  body->addLayout(buttons);
  auto* top = new QVBoxLayout(this);
  top->addWidget(Pages_);
  top->addLayout(body);

  // Switching pages keeps what was typed: the controls go into the model before the mode changes,
  // and then everything is refilled for the new page. A page change made by FillControls itself is
  // skipped through Updating_.
  connect(Pages_, &QTabBar::currentChanged, this, [this](int page) {
    if (Updating_) return;
    TakeControls();
    Model_.Mode = page == int(TFindReplacePage::Replace) ? TFindReplacePage::Replace : TFindReplacePage::Find;
    FillControls();
  });
  auto flagsChanged = [this] {
    if (!Updating_) TakeControls();
  };
  // The search commands of the main window read the boxes as they stand.
  connect(FindBox_, &QComboBox::editTextChanged, this, flagsChanged);
  connect(ReplaceBox_, &QComboBox::editTextChanged, this, flagsChanged);
  connect(CaseBox_, &QCheckBox::toggled, this, flagsChanged);
  connect(WholeWordsBox_, &QCheckBox::toggled, this, flagsChanged);
  connect(Direction_, &QComboBox::currentIndexChanged, this, flagsChanged);
  connect(FindNextButton_, &QPushButton::clicked, this, [this] { Run(&TFindReplaceModel::FindNext); });
  connect(ReplaceButton_, &QPushButton::clicked, this, [this] { Run(&TFindReplaceModel::ReplaceNext); });
  connect(ReplaceAllButton_, &QPushButton::clicked, this, [this] { Run(&TFindReplaceModel::ReplaceAll); });
  connect(CloseButton_, &QPushButton::clicked, this, &QWidget::hide);

  // The hooks capture this and are stored in the form's own Model_.
  Model_.Hooks.ShowWindow = [this](TFindReplacePage page) { ShowPage(page, parentWidget()); };
  Model_.Hooks.WindowVisible = [this] { return isVisible(); };
  // QRect's right() and bottom() are inclusive, hence the +1 that gives TRect an exclusive edge.
  // Example: left 100 and width 300 give right 400. A hidden window gives no frame.
  Model_.Hooks.WindowFrame = [this] {
    if (!isVisible()) return std::optional<TRect>{};
    const QRect f = frameGeometry();
    return std::optional<TRect>{TRect{f.left(), f.top(), f.right() + 1, f.bottom() + 1}};
  };
  FillControls();
}

QToolButton* TFindReplaceForm::MakeSymbolButton(QComboBox* box, bool replaceCodes) {
  auto* button = new QToolButton(this);
  button->setText(QStringLiteral("^"));
  button->setToolTip(QStringLiteral("Add Special Symbol"));
  auto* menu = new QMenu(button);
  for (const TSpecialSearchCode& code : SpecialSearchCodes) {
    if (replaceCodes && !code.InReplace) continue;
    // Upper-case ASCII letters are lowered, so 'T' inserts as ^t; other characters pass unchanged.
    const char letter = code.Letter >= 'A' && code.Letter <= 'Z' ? char(code.Letter + 32) : code.Letter;
    menu->addAction(FromAnsi(LoadMsg(code.Caption)), this, [this, box, letter] { InsertCode(box, letter); });
  }
  // The menu drops down to the right of the button, beside the box it writes into.
  connect(button, &QToolButton::clicked, menu, [button, menu] {
    button->setDown(true);
    menu->exec(button->mapToGlobal(QPoint(button->width(), 0)));
    button->setDown(false);
  });
  return button;
}

// A null image gives text-only buttons showing "^"; any other image gives icon-only buttons.
void TFindReplaceForm::UpdateGlyphs(const QImage& glyph) {
  for (QToolButton* button : {FindSymbols_, ReplaceSymbols_}) {
    button->setIcon(glyph.isNull() ? QIcon() : QIcon(QPixmap::fromImage(glyph)));
    button->setToolButtonStyle(glyph.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
  }
}

// Reloading the lists clears the typed texts, so they are saved first and put back. Updating_ is
// saved and restored, so the refill writes nothing into the model and any outer guard stays on.
void TFindReplaceForm::RefillHistories() {
  const bool wasUpdating = Updating_;
  Updating_ = true;
  const QString find = FindBox_->currentText(), replace = ReplaceBox_->currentText();
  FillHistory(FindBox_, Model_.FindHistory, find.toStdString());
  FillHistory(ReplaceBox_, Model_.ReplaceHistory, replace.toStdString());
  Updating_ = wasUpdating;
}

// The caret and the letter replace any selection at the cursor, and focus returns to the box. The
// edit signal this raises takes the new text into the model.
void TFindReplaceForm::InsertCode(QComboBox* box, char letter) {
  if (QLineEdit* edit = box->lineEdit()) {
    edit->insert(QStringLiteral("^") + QChar(letter));
    edit->setFocus();
  }
}

// FillControls ends with Updating_ false, whatever it was before the call.
void TFindReplaceForm::FillControls() {
  Updating_ = true;
  Pages_->setCurrentIndex(int(Model_.Mode));
  FillHistory(FindBox_, Model_.FindHistory, Model_.FindText);
  FillHistory(ReplaceBox_, Model_.ReplaceHistory, Model_.ReplaceText);
  const bool replace = Model_.Mode == TFindReplacePage::Replace;
  for (QWidget* w : {static_cast<QWidget*>(ReplaceLabel_), static_cast<QWidget*>(ReplaceBox_),
                     static_cast<QWidget*>(ReplaceSymbols_), static_cast<QWidget*>(ReplaceButton_),
                     static_cast<QWidget*>(ReplaceAllButton_)})
    w->setVisible(replace);
  CaseBox_->setChecked(Model_.SearchFlags & sfCaseSensitive);
  WholeWordsBox_->setChecked(Model_.SearchFlags & sfWholeWords);
  // Row 0 is Backward and row 1 is Forward, in the order the items were added; TakeControls reads
  // the rows the same way.
  Direction_->setCurrentIndex((Model_.SearchFlags & sfBackward) ? 0 : 1);
  Updating_ = false;
}

void TFindReplaceForm::TakeControls() {
  Model_.FindText = FindBox_->currentText().toStdString();
  Model_.ReplaceText = ReplaceBox_->currentText().toStdString();
  // SearchFlags is rebuilt from these three controls alone, so any other bits it held are cleared.
  uint8_t flags = 0;
  if (CaseBox_->isChecked()) flags |= sfCaseSensitive;
  if (WholeWordsBox_->isChecked()) flags |= sfWholeWords;
  if (Direction_->currentIndex() == 0) flags |= sfBackward;
  Model_.SearchFlags = flags;
}

void TFindReplaceForm::Run(void (TFindReplaceModel::*action)()) {
  // A QPointer is used, so a widget deleted during the action reads as null.
  const QPointer<QWidget> focused = QApplication::focusWidget();
  // ShowPage sets ShownInRun_ if the action asks for the window. Focus then goes to the find box
  // instead of the remembered widget.
  ShownInRun_ = false;
  TakeControls();
  (Model_.*action)();
  FillControls();  // the histories took the texts
  // A box the action showed (the count, "not found") took the keyboard, and the window system
  // hands it back to the main window: it comes back here, where the user was.
  if (!isVisible()) return;
  raise();
  activateWindow();
  QWidget* back = ShownInRun_ ? FindBox_ : focused.data();
  // Focus is restored only to a visible widget inside this window; a widget elsewhere, or one
  // hidden by the new page, is left alone.
  if (back && isAncestorOf(back) && back->isVisible()) back->setFocus();
}

void TFindReplaceForm::ShowPage(TFindReplacePage page, QWidget* anchor) {
  ShownInRun_ = true;
  Model_.Mode = page;
  FillControls();
  // Only the first showing is placed: centred across Anchor, with the window's bottom on Anchor's
  // bottom, and later showings keep the current position. Example: with an anchor 800 wide at x 0
  // and a window 400 wide, x is 200.
  if (!isVisible() && !Placed_) {
    adjustSize();
    if (anchor) {
      const QRect a = anchor->frameGeometry();
      move(a.left() + (a.width() - frameGeometry().width()) / 2, a.bottom() - frameGeometry().height());
    }
    Placed_ = true;
  }
  show();
  raise();
  activateWindow();
  FindBox_->setFocus();
  if (QLineEdit* edit = FindBox_->lineEdit()) edit->selectAll();
}

void TFindReplaceForm::keyPressEvent(QKeyEvent* event) {
  // Escape hides the window instead of closing it, so the window and its model remain for the next
  // ShowPage; other keys go to the base form.
  if (event->key() == Qt::Key_Escape) {
    hide();
    return;
  }
  TQuillmarForm::keyPressEvent(event);
}
