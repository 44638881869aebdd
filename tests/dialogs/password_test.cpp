/*
 * Tests the checks of the password dialogs' models and how they feed the entropy pool. The
 * new-password model checks its fields in a fixed order and reports a message number and the field
 * it belongs to. The password is checked first: empty, then too short, with length counted in
 * characters rather than bytes. The retyped copy is checked next: missing, then different,
 * compared case-sensitively. The open-document model only asks for a non-empty password. A second
 * test fixes the tick count at zero and checks that mouse moves and key presses change the entropy
 * pool.
 */
#include "dialogs/password.h"

#include <string>

#include <gtest/gtest.h>

#include "foundation/services.h"
#include "formats/encryption.h"

namespace {

TEST(PasswordDialogs, TheNewPasswordRulesInOrder) {
  struct Case {
    const char* name;
    std::string password, retyped;
    int message;
    int field;
  };
  const Case cases[] = {
      {"empty", "", "", 2940, pfPassword},
      {"seven characters", "1234567", "1234567", 2960, pfPassword},
      {"eight characters", "12345678", "12345678", 0, pfPassword},
      {"eight Cyrillic letters are eight characters", "\xd0\xb0\xd0\xb1\xd0\xb2\xd0\xb3\xd0\xb4\xd0\xb5\xd0\xb6\xd0\xb7",
       "\xd0\xb0\xd0\xb1\xd0\xb2\xd0\xb3\xd0\xb4\xd0\xb5\xd0\xb6\xd0\xb7", 0, pfPassword},
      {"sixty-four characters", std::string(64, 'p'), std::string(64, 'p'), 0, pfPassword},
      {"not retyped", "12345678", "", 2980, pfRetyped},
      {"retyped differently", "12345678", "12345679", 3000, pfRetyped},
      {"case counts", "Password", "password", 3000, pfRetyped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TNewPasswordModel m;
    m.Password = c.password;
    m.Retyped = c.retyped;
    const TDlgError check = m.Validate();
    EXPECT_EQ(check.MessageId, c.message);
    // The field is compared only when a message is expected.
    if (c.message != 0) {
      EXPECT_EQ(check.Control, c.field);
    }
  }
  TNewPasswordModel shortOne;
  shortOne.Password = "1234567";
  EXPECT_EQ(PasswordCheckText(shortOne.Validate()), "The password cannot be shorter than 8 characters");
  TDocumentPasswordModel open;
  EXPECT_EQ(open.Validate().MessageId, 2940);
  open.Password = "x";
  EXPECT_EQ(open.Validate().MessageId, 0);
  // The warning does not promise what the cipher cannot keep.
  EXPECT_EQ(std::string(NewPasswordWarningText).find("cannot be cracked"), std::string::npos);
}

TEST(PasswordDialogs, MovesAndKeysFeedTheEntropyPool) {
  TScopedOverride services{EncryptionServices(), TEncryptionServices{}};
  EncryptionServices().TickCount = [] { return 0u; };
  const auto before = GetEncryptionManager().EntropyPool();
  TNewPasswordModel m;
  m.MouseMoved(3, 5);
  m.KeyPressed(100);
  m.KeyPressed(137);
  EXPECT_NE(GetEncryptionManager().EntropyPool(), before);
}

}  // namespace
