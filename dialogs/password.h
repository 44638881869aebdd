// The password dialogs of encrypted documents: asking a new password when saving and the password
// of a document when opening. Each model checks the fields without widgets and feeds the
// encryption's entropy pool; the Qt views with masked entry are dialogs/qt/password_form.h, which
// answer EncryptionServices().AskNewPassword and AskDocumentPassword (formats/encryption.h).
#pragma once
#include <cstdint>
#include <string>

#include "platform/message_box.h"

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
