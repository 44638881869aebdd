/*
 * Drives the two password forms offscreen. The saving form masks and limits both fields, refuses a
 * short password with a message box and stays open, then accepts a long matching pair, gives it
 * back and empties the field; the opening form refuses an empty password and accepts a non-ASCII
 * one.
 */
#include <string>

#include <QLineEdit>

#include <gtest/gtest.h>

#include "formats/encryption.h"
#include "dialogs/qt/password_form.h"
#include "tests/support/qt_app.h"
#include "tests/support/scripted_dialogs.h"

namespace {

TEST(PasswordDialogs, TheFormsMaskTheirFieldsAndKeepAsking) {
  qmtest::EnsureQtApp();
  // Message boxes from both forms are recorded here instead of shown.
  TScriptedDialogs boxes;
  {
    TEncPswdForSavingForm form;
    for (QLineEdit* e : {form.PasswordEdit(), form.RetypedEdit()}) {
      EXPECT_EQ(e->echoMode(), QLineEdit::Password);
      EXPECT_EQ(e->maxLength(), PasswordMaxLength);
    }
    form.PasswordEdit()->setText("short");
    EXPECT_FALSE(form.TryAccept());
    ASSERT_EQ(boxes.Numbers(), std::vector<int32_t>{2960});
    // The refusal box for the five-letter password carries "8" as its argument.
    EXPECT_EQ(boxes.Boxes[0].Args, std::vector<std::string>{"8"});
    EXPECT_NE(form.result(), QDialog::Accepted);
    form.PasswordEdit()->setText("long enough");
    form.RetypedEdit()->setText("long enough");
    EXPECT_TRUE(form.TryAccept());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Result(), "long enough");
    EXPECT_TRUE(form.PasswordEdit()->text().isEmpty());
  }
  {
    TEncPswdForOpeningForm form;
    EXPECT_EQ(form.PasswordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(form.TryAccept());
    EXPECT_EQ(boxes.Numbers().back(), 2940);
    form.PasswordEdit()->setText("\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c");
    EXPECT_TRUE(form.TryAccept());
    EXPECT_EQ(form.Result(), "\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c");
  }
}

}  // namespace
