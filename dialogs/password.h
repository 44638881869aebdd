// The password dialogs of encrypted documents: asking a new password when saving and the password
// of a document when opening. Each model checks the fields without widgets and feeds the
// encryption's entropy pool; the Qt views with masked entry are dialogs/qt/password_form.h, which
// answer EncryptionServices().AskNewPassword and AskDocumentPassword (formats/encryption.h).
#pragma once
#include <cstdint>
#include <string>

#include "foundation/dialog_controls.h"

// The fields, as the control numbers of a check's error: the one that gets the focus.
enum TPasswordField { pfPassword = 0, pfRetyped = 1 };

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
  TDlgError Validate() const;
};

// "Specify Password" when opening.
class TDocumentPasswordModel : public TPasswordEntropy {
 public:
  std::string Password;
  TDlgError Validate() const;
};

// The text of a failed check's message (2960 with the least length).
std::string PasswordCheckText(const TDlgError& check);
// The dialogs' texts.
extern const char* const NewPasswordPromptText;
extern const char* const NewPasswordWarningText;
extern const char* const DocumentPasswordPromptText;
