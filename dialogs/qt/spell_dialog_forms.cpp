/*
 * Holds the Qt windows of the spelling dialog and of the spell-check systems editor, both thin
 * views over models. The spelling form is built once and kept in g_spellForm. Each
 * ShowSpellCheckQtForm call reloads it from a model and places it by the main window when the
 * services can give that window's geometry. It then runs the form until a button's click gives an
 * answer. The buttons' tips wait longer and stay longer than Qt's usual tips. The systems editor
 * runs each model action at once and redraws through Sync. Both forms raise Updating_ while they
 * write to their controls, so the signals this causes are not sent back to the model.
 */
#include "dialogs/qt/spell_dialog_forms.h"

#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "platform/qt/text_qt.h"
#include "foundation/languages.h"
#include "foundation/qt/window_utils.h"

namespace {

// Qt's own display time of a tool tip of that length.
int NormalHintDisplayMs(const QString& text) { return 10000 + 40 * std::max(0, int(text.size()) - 100); }

// The spelling dialog's buttons wait longer before their hints show.
class TSlowHintStyle : public QProxyStyle {
 public:
  // The tool-tip wake-up and fall-asleep delays are Qt's usual values multiplied by
  // SpellHintPauseFactor; every other hint keeps Qt's value.
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    const int normal = QProxyStyle::styleHint(hint, option, widget, returnData);
    if (hint == SH_ToolTip_WakeUpDelay || hint == SH_ToolTip_FallAsleepDelay) return normal * SpellHintPauseFactor;
    return normal;
  }
};

// Pairs each spelling button with its caption; the order of kButtons is the order in which the
// buttons stand in the column.
struct TDialogButton {
  TSpellButton Button;
  const char* Text;
};
// Every loop over the buttons walks this table, so each TSpellButton listed here gets one
// QPushButton in Buttons_; any other slot stays null.
const TDialogButton kButtons[] = {
    {sbChange, "&Change"},
    {sbChangeAll, "C&hange All"},
    {sbIgnore, "&Ignore"},
    {sbIgnoreAll, "Ignore A&ll"},
    {sbAddWord, "&Add Document Word to Dictionary"},
    {sbAddReplacement, "Add R&eplacement Entry to Dictionary"},
    {sbAutocorrectAll, "A&utocorrect All"},
    {sbCancel, "Cancel"},
};

// The one spelling form, kept between checks so that it is built only once; FreeSpellCheckForm
// destroys it.
std::unique_ptr<TSpellCheckForm> g_spellForm;

// Replaces all of the list's items and sets the current row; a current of -1 leaves no row
// current. Only Sync calls this, under Updating_, so the row signals it fires are ignored.
void FillList(QListWidget* list, const std::vector<std::string>& items, int current) {
  list->clear();
  for (const std::string& item : items) list->addItem(FromAnsi(item));
  list->setCurrentRow(current);
}

}  // namespace

// The spelling dialog.

TSpellCheckForm::TSpellCheckForm(QWidget* parent) : TQuillmarForm(parent) {
  setObjectName(QStringLiteral("SpellCheckForm"));
  SetHelpTopic(20000);
  Label_ = new QLabel(this);
  Word_ = new QLineEdit(this);
  Word_->setReadOnly(true);
  // Both edits take at most SpellEditMaxLength characters.
  Word_->setMaxLength(int(SpellEditMaxLength));
  // The read-only word gets the button colour as its background, so it does not look like an
  // input.
  QPalette face = Word_->palette();
  face.setColor(QPalette::Base, face.color(QPalette::Button));
  Word_->setPalette(face);
  Label_->setBuddy(Word_);
  auto* replaceLabel = new QLabel(QStringLiteral("&Replace With:"), this);
  Replace_ = new QLineEdit(this);
  Replace_->setMaxLength(int(SpellEditMaxLength));
  replaceLabel->setBuddy(Replace_);
  Suggestions_ = new QListWidget(this);
  Lex_ = new QComboBox(this);

  // One style object serves every button; it is parented to the form so that it is deleted with
  // the form, because setStyle does not take ownership.
  auto* hintStyle = new TSlowHintStyle;
  hintStyle->setParent(this);
  auto* buttons = new QVBoxLayout;
  for (const TDialogButton& button : kButtons) {
    auto* b = new QPushButton(QString::fromLatin1(button.Text), this);
    b->setProperty("Tag", int(button.Button));
    b->setStyle(hintStyle);
    // The form filters each button's events, so that eventFilter can keep its tip on screen
    // longer.
    b->installEventFilter(this);
    // Without auto-default, Enter presses only the default Change button, not whichever button has
    // focus.
    b->setAutoDefault(false);
    // The id is copied into each lambda, so each button reports its own id.
    connect(b, &QPushButton::clicked, this, [this, id = button.Button] { ButtonClicked(id); });
    Buttons_[button.Button] = b;
    buttons->addWidget(b);
  }
  // This relies on kButtons listing sbChange; Enter then means Change.
  Buttons_[sbChange]->setDefault(true);
  buttons->addWidget(Lex_);
  buttons->addStretch();

  auto* left = new QVBoxLayout;
  left->addWidget(Label_);
  left->addWidget(Word_);
  left->addWidget(replaceLabel);
  left->addWidget(Replace_);
  left->addWidget(Suggestions_, 1);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(buttons);
  resize(520, 300);

  // Typed text goes to the model in the word's code page, and the hints are refreshed because they
  // quote the replacement.
  connect(Replace_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (Updating_ || !Model_) return;
    Model_->SetReplaceWith(ToAnsi(text, Model_->WordCodePage()));
    RefreshHints();
  });
  // Index changes made while Load fills the combo box are ignored.
  connect(Lex_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (Updating_ || !Model_) return;
    Model_->SetLexIndex(index);
    RefreshHints();
  });
  // A row below 0 comes from clearing the list and is ignored. A picked suggestion lets the model
  // set the replacement, which is then written back under Updating_.
  connect(Suggestions_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (Updating_ || !Model_ || row < 0) return;
    Model_->ClickSuggestion(row);
    Updating_ = true;
    Replace_->setText(FromAnsi(Model_->ReplaceWith(), Model_->WordCodePage()));
    Updating_ = false;
    RefreshHints();
  });
  // A double-clicked suggestion acts as the Change button.
  connect(Suggestions_, &QListWidget::itemDoubleClicked, this, [this] { ButtonClicked(sbChange); });
}

// Each call points the form at a new model and resets Answer_ to scaStop, so a form closed by its
// close box answers stop. The model must stay alive while the form runs.
void TSpellCheckForm::Load(TSpellCheckDialogModel& model) {
  Model_ = &model;
  Answer_ = scaStop;
  // Every control is filled under Updating_, so their change signals do not reach the model.
  Updating_ = true;
  setWindowTitle(FromAnsi(model.Caption));
  Label_->setText(FromAnsi(model.Label));
  const int page = model.WordCodePage();
  Word_->setText(FromAnsi(model.MisspelledWord, page));
  Replace_->setText(FromAnsi(model.ReplaceWith(), page));
  Suggestions_->clear();
  for (const std::string& s : model.Suggestions) Suggestions_->addItem(FromAnsi(s, page));
  Lex_->clear();
  for (const std::string& name : model.LexNames) Lex_->addItem(FromAnsi(name));
  Lex_->setCurrentIndex(model.LexIndex);
  Lex_->setEnabled(model.LexListEnabled());
  // Each button's enabled state comes from the model for this word.
  for (const TDialogButton& button : kButtons) Buttons_[button.Button]->setEnabled(model.Enabled(button.Button));
  Updating_ = false;
  RefreshHints();
}

void TSpellCheckForm::RefreshHints() {
  // Before the first Load there is nothing to quote.
  if (!Model_) return;
  // The hints quote the word and the replacement.
  const int page = Model_->WordCodePage();
  for (const TDialogButton& button : kButtons)
    Buttons_[button.Button]->setToolTip(FromAnsi(Model_->Hint(button.Button), page));
}

// The model decides what a click does. FocusReplace moves focus to the replacement with its text
// selected, and only an answered click closes the form. An answer of scaStop closes it with
// Cancel; any other answer closes it with OK.
void TSpellCheckForm::ButtonClicked(TSpellButton button) {
  if (!Model_) return;
  const TSpellCheckDialogModel::TClickResult r = Model_->Click(button);
  if (r.FocusReplace) FocusWithTextSelected(*Replace_);
  if (!r.Answered) return;
  Answer_ = Model_->Answer();
  done(Answer_ == scaStop ? int(TModalResult::Cancel) : int(TModalResult::Ok));
}

// For a button with a tip, Qt's own tip is replaced by one shown at the pointer for
// NormalHintDisplayMs times SpellHintDisplayFactor. Example: a 150-character tip gets 10000 + 40 ×
// 50 = 12000 ms before the factor is applied. Returning true stops Qt from showing its own tip;
// other events and empty tips go to the base filter.
bool TSpellCheckForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && !widget->toolTip().isEmpty()) {
      const auto* help = static_cast<QHelpEvent*>(event);
      const QString text = widget->toolTip();
      QToolTip::showText(help->globalPos(), text, widget, QRect(), NormalHintDisplayMs(text) * SpellHintDisplayFactor);
      return true;
    }
  }
  return TQuillmarForm::eventFilter(watched, event);
}

// Reuses or creates the one form and loads the model into it. The form is moved only when
// MainWindowGeometry is set and returns true; otherwise it is not moved.
int ShowSpellCheckQtForm(TSpellCheckDialogModel& model) {
  if (!g_spellForm) g_spellForm = std::make_unique<TSpellCheckForm>();
  TSpellCheckForm& form = *g_spellForm;
  form.Load(model);
  TFormRect main;
  int statusBar = 0;
  const auto& geometry = SpellDialogServices().MainWindowGeometry;
  if (geometry && geometry(main, statusBar)) {
    const QSize frame = form.frameGeometry().size();
    const TFormRect place = PlaceSpellCheckForm(main, frame.width(), frame.height(), statusBar);
    form.move(place.Left, place.Top);
  }
  const QRect frame = form.frameGeometry();
  // QRect's right() and bottom() are inclusive, so 1 is added to report exclusive edges. Example:
  // left 100 and width 400 give right() 499, which is reported as 500.
  model.Placed({frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1});
  // Focus starts in Replace With with its text selected, so typing replaces the proposed word.
  FocusWithTextSelected(*form.ReplaceWithEdit());
  form.exec();
  // ButtonClicked set Answer_, or it is still scaStop if the form was closed another way.
  return form.Answer();
}

// The next ShowSpellCheckQtForm builds a new form.
void FreeSpellCheckForm() { g_spellForm.reset(); }

// The systems editor.

TSpellCheckSystemsForm::TSpellCheckSystemsForm(TSpellCheckSystemsModel& model, QWidget* parent)
    : TQuillmarForm(parent), Model_(model) {
  setObjectName(QStringLiteral("SpellCheckSystemsForm"));
  setWindowTitle(QStringLiteral("Spellcheck Systems & Dictionaries"));
  SetHelpTopic(30000);

  auto* warning = new QLabel(
      QStringLiteral("Be careful! Changes made in this window will apply immediately.\nDirect cancellation will not be possible."),
      this);
  QFont bold = warning->font();
  bold.setBold(true);
  warning->setFont(bold);
  warning->setAlignment(Qt::AlignCenter);

  auto label = [this](const char* text, QWidget* buddy) {
    auto* l = new QLabel(QString::fromLatin1(text), this);
    l->setBuddy(buddy);
    return l;
  };
  // Each button made here runs its model action through Run. The member pointer is copied into the
  // lambda.
  auto button = [this](const char* text, void (TSpellCheckSystemsModel::*action)()) {
    auto* b = new QPushButton(QString::fromLatin1(text), this);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, action] { Run(action); });
    return b;
  };

  Systems_ = new QListWidget(this);
  Description_ = new QPlainTextEdit(this);
  Description_->setReadOnly(true);
  Description_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette face = Description_->palette();
  face.setColor(QPalette::Base, face.color(QPalette::Button));
  Description_->setPalette(face);
  AddSystemButton = button("&Add...", &TSpellCheckSystemsModel::AddSystem);
  RemoveSystemButton = button("&Remove", &TSpellCheckSystemsModel::RemoveSystem);
  UserLex_ = new QListWidget(this);
  AddUserLexButton = button("A&dd...", &TSpellCheckSystemsModel::AddUserLex);
  RemoveUserLexButton = button("R&emove", &TSpellCheckSystemsModel::RemoveUserLex);
  NewUserLexButton = button("&New...", &TSpellCheckSystemsModel::NewUserLex);
  Words_ = new QListWidget(this);
  // Several words can be selected at once for Delete.
  Words_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  AddWordButton = button("Add W&ord...", &TSpellCheckSystemsModel::AddWord);
  WordToAdd_ = new QLineEdit(this);
  WordToAdd_->setMaxLength(int(SpellEditMaxLength));
  DeleteWordsButton = button("De&lete", &TSpellCheckSystemsModel::DeleteWords);
  MainLex_ = new QListWidget(this);
  AddMainLexButton = button("Add D&ictionary...", &TSpellCheckSystemsModel::AddMainLex);
  RemoveMainLexButton = button("Remo&ve", &TSpellCheckSystemsModel::RemoveMainLex);
  CloseButton = new QPushButton(QStringLiteral("Close"), this);
  // Close is the default button and always closes with Cancel; changes the model has already made
  // are not undone here.
  CloseButton->setDefault(true);
  connect(CloseButton, &QPushButton::clicked, this, [this] { done(int(TModalResult::Cancel)); });

  auto* grid = new QGridLayout(this);
  // Columns 0 to 2 hold the user dictionaries, the words and the main dictionaries; the warning
  // spans all three.
  grid->addWidget(warning, 0, 0, 1, 3);
  grid->addWidget(label("Spellcheck &Systems:", Systems_), 1, 0);
  grid->addWidget(label("Des&cription:", Description_), 1, 1, 1, 2);
  grid->addWidget(Systems_, 2, 0);
  grid->addWidget(Description_, 2, 1, 1, 2);
  auto* systemButtons = new QHBoxLayout;
  systemButtons->addWidget(AddSystemButton);
  systemButtons->addWidget(RemoveSystemButton);
  grid->addLayout(systemButtons, 3, 0);
  grid->addWidget(label("&User Dictionaries:", UserLex_), 4, 0);
  grid->addWidget(label("&Words:", Words_), 4, 1);
  grid->addWidget(label("&Main Dictionaries:", MainLex_), 4, 2);
  grid->addWidget(UserLex_, 5, 0);
  grid->addWidget(Words_, 5, 1);
  grid->addWidget(MainLex_, 5, 2);
  auto* userButtons = new QHBoxLayout;
  userButtons->addWidget(AddUserLexButton);
  userButtons->addWidget(RemoveUserLexButton);
  userButtons->addWidget(NewUserLexButton);
  grid->addLayout(userButtons, 6, 0);
  auto* wordButtons = new QHBoxLayout;
  wordButtons->addWidget(AddWordButton);
  wordButtons->addWidget(DeleteWordsButton);
  grid->addLayout(wordButtons, 6, 1);
  auto* mainButtons = new QHBoxLayout;
  mainButtons->addWidget(AddMainLexButton);
  mainButtons->addWidget(RemoveMainLexButton);
  grid->addLayout(mainButtons, 6, 2);
  grid->addWidget(WordToAdd_, 7, 1);
  grid->addWidget(CloseButton, 8, 2, Qt::AlignRight);

  connect(Systems_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (Updating_) return;
    Model_.SelectSystem(row);
    Sync();
  });
  connect(MainLex_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (Updating_) return;
    Model_.SelectMainLex(row);
    Sync();
  });
  connect(UserLex_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (Updating_) return;
    Model_.SelectUserLex(row);
    Sync();
  });
  // The selected rows go to the model as a set. Sync is not called, so the list keeps the user's
  // selection as it is.
  connect(Words_, &QListWidget::itemSelectionChanged, this, [this] {
    if (Updating_) return;
    std::set<int> rows;
    for (QListWidgetItem* item : Words_->selectedItems()) rows.insert(Words_->row(item));
    Model_.SelectWords(std::move(rows));
  });
  // Typing updates WordToAdd at once, and Run copies the edit again before each action, so both
  // paths agree.
  connect(WordToAdd_, &QLineEdit::textEdited, this,
          [this](const QString& text) { Model_.WordToAdd = ToAnsi(text, Model_.WordCodePage()); });
  resize(640, 460);
  Sync();
}

// The word box is copied into the model first, so actions such as AddWord see the current text.
// After Sync, the model may ask for focus back on the word box.
void TSpellCheckSystemsForm::Run(void (TSpellCheckSystemsModel::*action)()) {
  Model_.WordToAdd = ToAnsi(WordToAdd_->text(), Model_.WordCodePage());
  (Model_.*action)();
  Sync();
  if (Model_.Focus == TSpellCheckSystemsModel::fcWordToAdd) FocusWithTextSelected(*WordToAdd_);
}

// Every control is rebuilt from the model under Updating_, so the list signals fired by clear and
// setCurrentRow return early.
void TSpellCheckSystemsForm::Sync() {
  Updating_ = true;
  FillList(Systems_, Model_.SystemNames, Model_.SystemIndex);
  Description_->setPlainText(FromAnsi(Model_.Description));
  Description_->setEnabled(Model_.DescriptionEnabled());
  RemoveSystemButton->setEnabled(Model_.RemoveSystemEnabled());
  FillList(MainLex_, Model_.MainLexNames, Model_.MainLexIndex);
  AddMainLexButton->setEnabled(Model_.AddMainLexEnabled());
  RemoveMainLexButton->setEnabled(Model_.RemoveMainLexEnabled());
  FillList(UserLex_, Model_.UserLexNames, Model_.UserLexIndex);
  AddUserLexButton->setEnabled(Model_.AddUserLexEnabled());
  RemoveUserLexButton->setEnabled(Model_.RemoveUserLexEnabled());
  NewUserLexButton->setEnabled(Model_.NewUserLexEnabled());
  Words_->clear();
  const int page = Model_.WordCodePage();
  for (const std::string& word : Model_.Words) Words_->addItem(FromAnsi(word, page));
  // Rows past the end of the word list are skipped, because item() returns null for them.
  for (int row : Model_.SelectedWords)
    if (QListWidgetItem* item = Words_->item(row)) item->setSelected(true);
  // The words list, the Add Word button and its edit are all enabled or disabled together by
  // AddWordEnabled.
  Words_->setEnabled(Model_.AddWordEnabled());
  AddWordButton->setEnabled(Model_.AddWordEnabled());
  WordToAdd_->setEnabled(Model_.AddWordEnabled());
  WordToAdd_->setText(FromAnsi(Model_.WordToAdd, page));
  DeleteWordsButton->setEnabled(Model_.DeleteWordsEnabled());
  Updating_ = false;
}

// The model's changes take effect at once, so the form's close result is not checked.
void ShowSpellCheckSystemsQtForm(TSpellCheckSystemsModel& model) {
  TSpellCheckSystemsForm form(model, QApplication::activeWindow());
  form.exec();
}
