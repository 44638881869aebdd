#include "shell/application.h"

#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "tests/shell/scripted_boxes.h"

namespace {

TEST(Application, EscapedExceptionShowsMessage430ExceptTheSilentAbort) {
  TScriptedBoxes boxes;
  SetMessageBoxService(&boxes);
  TQuillmarApplication::HandleException(std::make_exception_ptr(EAbort()));
  EXPECT_TRUE(boxes.Texts.empty());
  TQuillmarApplication::HandleException(std::make_exception_ptr(EQuillmarError("bad thing")));
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_NE(boxes.Texts[0].find("bad thing"), std::string::npos);
  SetMessageBoxService(nullptr);
}

}  // namespace
