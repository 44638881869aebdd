// The password dialogs' Qt views over the models of dialogs/password.h, with masked entry; they feed
// the encryption's entropy pool from the moves and keys they see.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/qt/base_forms.h"
#include "dialogs/password.h"

class QLineEdit;

// The Qt views. OK runs the model's check; a failed check shows its message through the message
// box service and keeps the dialog open with the focus on the field at fault.
class TEncPswdForSavingForm : public TQuillmarForm {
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

class TEncPswdForOpeningForm : public TQuillmarForm {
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

// The dialogs run modally: true with the password on OK, false on Cancel. The views of
// EncryptionServices().AskNewPassword and AskDocumentPassword.
bool AskNewPassword(std::string& password);
bool AskDocumentPassword(std::string& password);
