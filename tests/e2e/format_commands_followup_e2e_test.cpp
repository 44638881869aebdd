// Character commands on a selection that starts where its format starts: the commands that
// toggle read the selection's own format, not the character before it.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "foundation/options.h"
#include "document/document.h"
#include "document/formats.h"
#include "editor/command_ids.h"
#include "shell/commands/command_manager.h"
#include "tests/e2e/app_harness.h"

namespace {

constexpr int VkRight = 0x27;
constexpr uint8_t ShiftCtrl = 1 | 4;

TEST(FormatCommandsFollowUpEndToEnd, ASecondPressOnTheSameSelectedWordTakesTheFormatOffAgain) {
  struct TCase {
    const char* Name;
    int32_t Command;
    int Slot;
    int32_t Applied;  // what the first press gives the word
  };
  const TCase cases[] = {
      {"bold", cmd::Bold, caBold, 1},
      {"font colour", cmd::ApplyFontColor, caColor, TOptions{}.Internal.Font_Color},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
    app.TypeText("one two three");
    app.SetCaret(0, 4);
    app.Key(VkRight, ShiftCtrl);  // "two " selected, as the user selects a word
    ASSERT_TRUE(app.ActiveDocument()->HasSelection());
    app.Execute(c.Command);
    ASSERT_TRUE(app.ActiveDocument()->HasSelection());
    EXPECT_EQ(app.CharFormatAt(0, 5)[c.Slot], c.Applied);
    EXPECT_EQ(app.ActiveDocument()->CurrentCharFormat[c.Slot], c.Applied) << "the selection shows its format";
    app.Execute(c.Command);
    EXPECT_EQ(app.CharFormatAt(0, 5)[c.Slot], 0) << "the second press takes it off";
    EXPECT_EQ(app.CharFormatAt(0, 3)[c.Slot], 0) << "the blank before the word is untouched";
  }
}

}  // namespace
