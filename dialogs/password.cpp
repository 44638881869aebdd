/*
 * TPasswordEntropy passes mouse coordinates and the gaps between key presses to the encryption
 * manager's entropy pool, and both password models inherit it. Each model's Validate checks its
 * fields in a fixed order and returns the first failure as a TDlgError whose Control is the field
 * to focus. PasswordCheckText turns such an error into its message text.
 */
#include "dialogs/password.h"

#include <span>
#include <variant>
#include <vector>

#include "foundation/messages.h"
#include "formats/encryption.h"

const char* const NewPasswordPromptText =
    "Please specify the password you would like to use to open this document in future (Quillmar passwords are "
    "case sensitive).";
// The format's cipher is old and weak: the warning must not promise more than it gives.
const char* const NewPasswordWarningText =
    "Attention! This encryption keeps casual readers out, but it is an old design and not strong protection: "
    "someone who has the file and the skill may be able to break it. Do not rely on it for information that "
    "must stay secret. If you lose a document password, you will not be able to open that document and access "
    "the information inside. Please be cautious!";
const char* const DocumentPasswordPromptText = "This document is Password-protected. Specify password:";

// Each coordinate is cut to its low byte, so a move adds two bytes whatever the window size.
void TPasswordEntropy::MouseMoved(int x, int y) {
  TEncryptionManager& m = GetEncryptionManager();
  m.AddEntropy(static_cast<uint8_t>(x));
  m.AddEntropy(static_cast<uint8_t>(y));
}

// The first press only records its time; each later one adds the low byte of the gap. Presses at
// 1000 and 1300 add 300 mod 256, that is 44, and the unsigned subtraction still gives the right
// gap when the clock wraps.
void TPasswordEntropy::KeyPressed(uint32_t nowMs) {
  if (HadKey_) GetEncryptionManager().AddEntropy(static_cast<uint8_t>(nowMs - LastKey_));
  HadKey_ = true;
  LastKey_ = nowMs;
}

namespace {

TDlgError PasswordError(int32_t message, TMsgKind kind, TPasswordField field) {
  TDlgError error;
  error.MessageId = message;
  error.Kind = kind;
  error.Control = field;
  // The one message with an argument names the least length.
  if (message == msgPasswordCannotBeShorter) error.Args = {int32_t(PasswordMinLength)};
  return error;
}

}  // namespace

// The length is measured by Utf8Length rather than by the byte count, and a short password is
// reported before any problem with the retyped field.
TDlgError TNewPasswordModel::Validate() const {
  if (Password.empty()) return PasswordError(msgPleaseSpecifyNonBlank, TMsgKind::Information, pfPassword);
  if (Utf8Length(Password) < PasswordMinLength) return PasswordError(msgPasswordCannotBeShorter, TMsgKind::Warning, pfPassword);
  if (Retyped.empty()) return PasswordError(msgPleaseRetypePassword, TMsgKind::Information, pfRetyped);
  if (Retyped != Password) return PasswordError(msgPasswordAndRetypedPassword, TMsgKind::Warning, pfRetyped);
  return {};
}

TDlgError TDocumentPasswordModel::Validate() const {
  if (Password.empty()) return PasswordError(msgPleaseSpecifyNonBlank, TMsgKind::Information, pfPassword);
  return {};
}

// Each argument is turned from its variant into a TFormatArg before FormatMsg builds the message.
std::string PasswordCheckText(const TDlgError& check) {
  if (check.Args.empty()) return LoadMsg(check.MessageId);
  std::vector<TFormatArg> args;
  for (const TDlgError::TArg& arg : check.Args) std::visit([&](const auto& v) { args.emplace_back(v); }, arg);
  return FormatMsg(check.MessageId, std::span<const TFormatArg>(args.data(), args.size()));
}
