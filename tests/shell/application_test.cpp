#include "shell/application.h"

#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/services.h"
#include "tests/support/scripted_dialogs.h"

namespace {

TEST(Application, EscapedExceptionShowsMessage430ExceptTheSilentAbort) {
  TScriptedDialogs dialogs;
  TQuillmarApplication::HandleException(std::make_exception_ptr(EAbort()));
  EXPECT_TRUE(dialogs.Boxes.empty());
  TQuillmarApplication::HandleException(std::make_exception_ptr(EQuillmarError("bad thing")));
  ASSERT_EQ(dialogs.Numbers(), std::vector<int32_t>{430});
  EXPECT_EQ(dialogs.Boxes[0].Args, std::vector<std::string>{"bad thing"});
}

}  // namespace
