/*
 * Implements the two password dialogs: one asks for a new password twice, the other for a
 * document's password. On OK, TryAccept reads the fields as UTF-8 into the model and runs its
 * Validate. It then wipes whatever is no longer needed and either returns the focus to the field
 * at fault or clears the fields and accepts. Event filters on the dialog and its fields pass mouse
 * moves and key presses to the model as entropy, and construction adds a byte from the form's
 * address to the encryption manager. AskNewPassword and AskDocumentPassword run a form, copy out
 * Result and wipe the form's copy.
 */
#include "dialogs/qt/password_form.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/dialog_services.h"
#include "foundation/messages.h"
#include "foundation/qt/window_utils.h"
#include "formats/encryption.h"

namespace {

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// A masked field of at most 64 characters, showing '*' for each.
QLineEdit* MakePasswordEdit(QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setEchoMode(QLineEdit::Password);
  edit->setMaxLength(PasswordMaxLength);
  edit->setStyleSheet("lineedit-password-character: 42");
  edit->setMouseTracking(true);
  return edit;
}

// The field's text as UTF-8, at most 64 characters; the widget's copy is cleared by the caller.
std::string FieldText(const QLineEdit* edit) {
  // The full text is copied into s so that Utf8Prefix can cut it to PasswordMaxLength characters
  // and s can then be wiped; only the cut copy leaves.
  const QByteArray bytes = edit->text().toUtf8();
  std::string s(bytes.constData(), static_cast<size_t>(bytes.size()));
  std::string cut = Utf8Prefix(s, PasswordMaxLength);
  WipeString(s);
  return cut;
}

void ClearField(QLineEdit* edit) {
  edit->clear();
  edit->setText(QString());
}

uint32_t NowMs() {
  // The timer starts on the first call and all later calls share it, so times are milliseconds
  // since the first key press seen here.
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  // Truncated to 32 bits, the count wraps after about 49.7 days.
  return static_cast<uint32_t>(clock.elapsed());
}

bool FeedEntropy(TPasswordEntropy& entropy, QEvent* event) {
  if (event->type() == QEvent::MouseMove) {
    const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
    entropy.MouseMoved(p.x(), p.y());
  } else if (event->type() == QEvent::KeyPress) {
    entropy.KeyPressed(NowMs());
  }
  // Returning false lets every event reach its widget as usual; the filter only observes.
  return false;
}

QDialogButtonBox* AddButtons(QDialog* dialog, QVBoxLayout* layout) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  layout->addWidget(buttons);
  // Only Cancel is wired here. Each form connects accepted to its TryAccept, so OK closes the
  // dialog only after the check passes.
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

bool ShowCheck(const TDlgError& check, QLineEdit* field) {
  if (check.Ok()) return true;
  ShowDlgError(check);
  FocusWithTextSelected(*field);
  return false;
}

}  // namespace

TEncPswdForSavingForm::TEncPswdForSavingForm(QWidget* parent) : TQuillmarForm(parent) {
  setWindowTitle("Specify Password");
  setMouseTracking(true);
  auto* layout = new QVBoxLayout(this);
  auto* prompt = new QLabel(Utf8(NewPasswordPromptText), this);
  prompt->setWordWrap(true);
  layout->addWidget(prompt);
  Password_ = MakePasswordEdit(this);
  Retyped_ = MakePasswordEdit(this);
  auto* passwordLabel = new QLabel("&Password:", this);
  passwordLabel->setBuddy(Password_);
  auto* retypedLabel = new QLabel("&Retype Password:", this);
  retypedLabel->setBuddy(Retyped_);
  layout->addWidget(passwordLabel);
  layout->addWidget(Password_);
  layout->addWidget(retypedLabel);
  layout->addWidget(Retyped_);
  auto* warning = new QLabel(Utf8(NewPasswordWarningText), this);
  warning->setWordWrap(true);
  QFont bold = warning->font();
  bold.setBold(true);
  warning->setFont(bold);
  layout->addWidget(warning);
  QDialogButtonBox* buttons = AddButtons(this, layout);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { TryAccept(); });
  // Filtering the dialog and both fields catches moves and keys wherever they land in the window.
  for (QObject* o : {static_cast<QObject*>(this), static_cast<QObject*>(Password_), static_cast<QObject*>(Retyped_)})
    o->installEventFilter(this);
  GetEncryptionManager().AddEntropy(static_cast<uint8_t>(reinterpret_cast<uintptr_t>(this) >> 4));
}

TEncPswdForSavingForm::~TEncPswdForSavingForm() {
  WipeString(Model_.Password);
  WipeString(Model_.Retyped);
}

bool TEncPswdForSavingForm::TryAccept() {
  Model_.Password = FieldText(Password_);
  Model_.Retyped = FieldText(Retyped_);
  const TDlgError check = Model_.Validate();
  // The retyped copy is needed only for the check, so it is wiped whether or not the check passed.
  WipeString(Model_.Retyped);
  // An error naming pfRetyped puts the focus on the second field, and any other error puts it on
  // the first.
  if (!ShowCheck(check, check.Control == pfRetyped ? Retyped_ : Password_)) {
    WipeString(Model_.Password);
    return false;
  }
  // The widgets' text is dropped once the model holds the password, so only Result keeps it.
  ClearField(Password_);
  ClearField(Retyped_);
  accept();
  return true;
}

bool TEncPswdForSavingForm::eventFilter(QObject*, QEvent* event) { return FeedEntropy(Model_, event); }

TEncPswdForOpeningForm::TEncPswdForOpeningForm(QWidget* parent) : TQuillmarForm(parent) {
  setWindowTitle("Specify Password");
  setMouseTracking(true);
  auto* layout = new QVBoxLayout(this);
  Password_ = MakePasswordEdit(this);
  auto* prompt = new QLabel(Utf8(DocumentPasswordPromptText), this);
  prompt->setWordWrap(true);
  prompt->setBuddy(Password_);
  layout->addWidget(prompt);
  layout->addWidget(Password_);
  QDialogButtonBox* buttons = AddButtons(this, layout);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { TryAccept(); });
  for (QObject* o : {static_cast<QObject*>(this), static_cast<QObject*>(Password_)}) o->installEventFilter(this);
  GetEncryptionManager().AddEntropy(static_cast<uint8_t>(reinterpret_cast<uintptr_t>(this) >> 4));
}

TEncPswdForOpeningForm::~TEncPswdForOpeningForm() { WipeString(Model_.Password); }

bool TEncPswdForOpeningForm::TryAccept() {
  Model_.Password = FieldText(Password_);
  if (!ShowCheck(Model_.Validate(), Password_)) {
    WipeString(Model_.Password);
    return false;
  }
  ClearField(Password_);
  accept();
  return true;
}

bool TEncPswdForOpeningForm::eventFilter(QObject*, QEvent* event) { return FeedEntropy(Model_, event); }

bool AskNewPassword(std::string& password) {
  TEncPswdForSavingForm form;
  if (form.exec() != QDialog::Accepted) return false;
  password = form.Result();
  // The form's copy is wiped at once, and the destructor wipes it again when the form goes.
  WipeString(form.Result());
  return true;
}

bool AskDocumentPassword(std::string& password) {
  TEncPswdForOpeningForm form;
  if (form.exec() != QDialog::Accepted) return false;
  password = form.Result();
  WipeString(form.Result());
  return true;
}
