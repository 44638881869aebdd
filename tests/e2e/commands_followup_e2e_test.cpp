// The break sound of Enter and Shift+Enter goes with the typing sounds: none while the user has
// turned them off.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "platform/key_input.h"
#include "foundation/events.h"
#include "foundation/sounds.h"
#include "tests/e2e/app_harness.h"

namespace {

TEST(CommandsFollowUpEndToEnd, BreaksSoundOnlyWhileTypingSoundsAreOn) {
  struct TCase {
    const char* Name;
    uint8_t Shift;
    bool TypingSounds;
  };
  const TCase cases[] = {
      {"Enter, typing sounds on", 0, true},
      {"Enter, typing sounds off", 0, false},
      {"Shift+Enter, typing sounds on", 1, true},
      {"Shift+Enter, typing sounds off", 1, false},
  };
  e2e::TAppHarness app(e2e::ArgsFor(""));
  ASSERT_NE(SoundManager, nullptr);
  std::vector<int32_t>& disabled = SoundManager->Settings.DisabledEvents;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every copy of the typing-key event is removed first, so each case starts with typing sounds
    // on and an "off" left by the previous case does not carry over.
    disabled.erase(std::remove(disabled.begin(), disabled.end(), evTypeDefaultKey), disabled.end());
    if (!c.TypingSounds) disabled.push_back(evTypeDefaultKey);
    // Only events fired by this one key press are counted: the log's length before it marks where
    // they start.
    const size_t before = app.Events().size();
    app.Key(vk::Return, c.Shift);
    const std::vector<int32_t> fired(app.Events().begin() + long(before), app.Events().end());
    // Exactly one break event with typing sounds on, none with them off.
    EXPECT_EQ(std::count(fired.begin(), fired.end(), evTypeBreak), c.TypingSounds ? 1 : 0);
  }
}

}  // namespace
