#include "shell/application.h"

#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/services.h"
#include "tests/shell/scripted_boxes.h"

namespace {

TEST(Application, EscapedExceptionShowsMessage430ExceptTheSilentAbort) {
  TScriptedBoxes boxes;
  TScopedOverride installed(MessageBoxServices().Installed, static_cast<IMessageBoxService*>(&boxes));
  TQuillmarApplication::HandleException(std::make_exception_ptr(EAbort()));
  EXPECT_TRUE(boxes.Texts.empty());
  TQuillmarApplication::HandleException(std::make_exception_ptr(EQuillmarError("bad thing")));
  EXPECT_EQ(boxes.Numbers, std::vector<int32_t>{430});
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_EQ(boxes.Texts[0], "Exception:\r\nbad thing");
}

}  // namespace
