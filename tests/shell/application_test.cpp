/*
 * Checks what happens to an exception that escapes to the application. By default, an abort passes
 * silently, while any other error shows message 430 with the error's text as its one argument;
 * once a handler is installed in the application services, it receives every exception, abort
 * included, and no box is shown.
 */
#include "shell/startup/application.h"

#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/services.h"
#include "tests/support/scripted_dialogs.h"

namespace {

// The abort leaves the recorded boxes empty, and the error then yields exactly one box whose only
// argument is its what() text.
TEST(Application, EscapedExceptionShowsMessage430ExceptTheSilentAbort) {
  TScriptedDialogs dialogs;
  TQuillmarApplication::HandleException(std::make_exception_ptr(EAbort()));
  EXPECT_TRUE(dialogs.Boxes.empty());
  TQuillmarApplication::HandleException(std::make_exception_ptr(EQuillmarError("bad thing")));
  ASSERT_EQ(dialogs.Numbers(), std::vector<int32_t>{430});
  EXPECT_EQ(dialogs.Boxes[0].Args, std::vector<std::string>{"bad thing"});
}

// The handler rethrows each exception to tell them apart, recording "abort" for EAbort and what()
// for the rest. Both arrive in order, which shows that the override also takes the abort the
// default path would silence.
TEST(Application, AnInstalledHandlerTakesEveryEscapedExceptionInsteadOfTheBox) {
  TScriptedDialogs dialogs;
  std::vector<std::string> handled;
  TScopedOverride handler(ApplicationServices().HandleException, [&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const EAbort&) {
      handled.push_back("abort");
    } catch (const std::exception& x) {
      handled.push_back(x.what());
    }
  });
  TQuillmarApplication::HandleException(std::make_exception_ptr(EAbort()));
  TQuillmarApplication::HandleException(std::make_exception_ptr(EQuillmarError("bad thing")));
  EXPECT_EQ(handled, (std::vector<std::string>{"abort", "bad thing"}));
  EXPECT_TRUE(dialogs.Boxes.empty());
}

}  // namespace
