// The password dialogs of encrypted documents: asking a new password when saving and the password
// of a document when opening. Each has a model that checks the fields without widgets and a thin
// Qt view with masked entry; both feed the encryption's entropy pool.
#pragma once
#include <cstdint>
#include <string>

#include <QDialog>

#include "platform/message_box.h"

class QLineEdit;
class TStartupRegistry;

enum TPasswordField { pfPassword = 0, pfRetyped = 1 };

// The result of a check: message 0 when the fields may be taken, else the message to show, its
// kind and the field that gets the focus.
struct TPasswordCheck {
  int Message = 0;
  TMsgKind Kind = TMsgKind::Information;
  int Field = pfPassword;
};

// Feeds the entropy pool from what the user does in a password dialog.
class TPasswordEntropy {
 public:
  // Both coordinates of every mouse move.
  void MouseMoved(int x, int y);
  // The time since the previous key press, at each key press.
  void KeyPressed(uint32_t nowMs);

 private:
  bool HadKey_ = false;
  uint32_t LastKey_ = 0;
};

// "Specify Password" when saving. Fields hold UTF-8 as typed.
class TNewPasswordModel : public TPasswordEntropy {
 public:
  std::string Password;
  std::string Retyped;
  TPasswordCheck Validate() const;
};

// "Specify Password" when opening.
class TDocumentPasswordModel : public TPasswordEntropy {
 public:
  std::string Password;
  TPasswordCheck Validate() const;
};

// The text of a failed check's message (2960 with the least length).
std::string PasswordCheckText(const TPasswordCheck& check);
// The dialogs' texts.
extern const char* const NewPasswordPromptText;
extern const char* const NewPasswordWarningText;
extern const char* const DocumentPasswordPromptText;

// The Qt views. OK runs the model's check; a failed check shows its message through the message
// box service and keeps the dialog open with the focus on the field at fault.
class TEncPswdForSavingForm : public QDialog {
 public:
  explicit TEncPswdForSavingForm(QWidget* parent = nullptr);
  ~TEncPswdForSavingForm() override;
  QLineEdit* PasswordEdit() const { return Password_; }
  QLineEdit* RetypedEdit() const { return Retyped_; }
  // What OK does: true (and the dialog accepted) when the check passed.
  bool TryAccept();
  // The password taken on OK (UTF-8, in the clear); wiped with the form.
  std::string& Result() { return Model_.Password; }
  TNewPasswordModel& Model() { return Model_; }

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  QLineEdit* Password_;
  QLineEdit* Retyped_;
  TNewPasswordModel Model_;
};

class TEncPswdForOpeningForm : public QDialog {
 public:
  explicit TEncPswdForOpeningForm(QWidget* parent = nullptr);
  ~TEncPswdForOpeningForm() override;
  QLineEdit* PasswordEdit() const { return Password_; }
  bool TryAccept();
  std::string& Result() { return Model_.Password; }
  TDocumentPasswordModel& Model() { return Model_; }

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  QLineEdit* Password_;
  TDocumentPasswordModel Model_;
};

// The dialogs run modally: true with the password on OK, false on Cancel.
bool AskNewPassword(std::string& password);
bool AskDocumentPassword(std::string& password);

// Start-up: the encrypted format and the dialogs plugged in; at exit the manager freed.
void RegisterEncryptionSteps(TStartupRegistry& registry);
