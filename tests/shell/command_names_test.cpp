// Command names and hints.
#include "shell/commands/command_names.h"

#include <cstring>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "editor/command_ids.h"
#include "editor/editor_host.h"
#include "shell/commands/date_time_format.h"
#include "shell/toolbars/toolbar_settings.h"

namespace {

// Installs the key-text function for one scope and clears it on destruction, so one test's keys do
// not reach the next.
class KeyHook {
 public:
  explicit KeyHook(std::function<std::string(int32_t)> f) { CommandKeyTextHook() = std::move(f); }
  ~KeyHook() { CommandKeyTextHook() = nullptr; }
};

// The name table must be in strictly increasing strcmp order. Each name must be found again by
// FindCommandByName, also when written in lower case.
TEST(CommandNames, EveryNameRoundTripsInAnyCase) {
  const auto names = CommandNames();
  ASSERT_FALSE(names.empty());
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      EXPECT_LT(std::strcmp(names[i - 1].Name, names[i].Name), 0) << names[i].Name;
    }
    EXPECT_EQ(FindCommandByName(names[i].Name), names[i].Id) << names[i].Name;
    std::string lower = names[i].Name;
    // Casting to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(FindCommandByName(lower), names[i].Id) << lower;
  }
}

// A command of a run stands for one entry and the entry has that command; the ids just outside a
// run, and the entries past its ends, have none.
TEST(CommandRanges, CommandsAndEntriesMapBothWaysWithinTheirBounds) {
  struct TCase {
    const char* Name;
    cmd::TCommandRange Range;
    int32_t Command, Index;  // a command of the run and its entry
    int32_t Count;
  };
  const TCase cases[] = {
      {"new document by format", cmd::NewDocFormatCommands, 1003, 3, 100},
      {"show document", cmd::ShowDocumentCommands, 90105, 0, 9},
      {"show document", cmd::ShowDocumentCommands, 90113, 8, 9},
      {"window state", cmd::WindowStateCommands, 90162, 2, 3},
      {"web page", cmd::WebPageCommands, 101120, 0, 81},
      {"mouse tool", cmd::MouseToolCommands, cmd::FormatByTemplate, mtFormatByTemplate, 7},
      {"special character", cmd::SpecialCharCommands, 3001, 1, 21},
      {"date-time format", cmd::DateTimeFormatCommands, 4287, DateTimeFormatCount - 1, DateTimeFormatCount},
      {"toolbar", cmd::ToolbarCommands, 6041, tbFormatting, ToolbarCount},
      {"document-bar alignment", cmd::DocBarAlignCommands, 6120, 0, 6},
      {"zoom preset", cmd::ZoomPresetCommands, cmd::Zoom100, 5, 6},
      {"paragraph alignment", cmd::AlignmentCommands, cmd::RightAlign, 2, 4},
  };
  // Worked case: ShowDocumentCommands runs from 90105 to 90113, nine commands. So index 8 is
  // 90113, and 90104, 90114, index -1 and index 9 give nullopt.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const cmd::TCommandRange& r = c.Range;
    EXPECT_EQ(r.Count(), c.Count);
    EXPECT_EQ(r.IndexOf(c.Command), c.Index);
    EXPECT_EQ(r.CommandOf(c.Index), c.Command);
    EXPECT_EQ(r.IndexOf(r.First), 0);
    EXPECT_EQ(r.IndexOf(r.Last), c.Count - 1);
    EXPECT_EQ(r.CommandOf(c.Count - 1), r.Last);
    EXPECT_EQ(r.IndexOf(r.First - 1), std::nullopt);
    EXPECT_EQ(r.IndexOf(r.Last + 1), std::nullopt);
    EXPECT_EQ(r.CommandOf(-1), std::nullopt);
    EXPECT_EQ(r.CommandOf(c.Count), std::nullopt);
  }
  // Address messages run from 6800 for BrowseUrl to 6880 for WebPageLast: 81 messages, one per
  // web-page command. The ids just outside have none.
  EXPECT_EQ(cmd::WebPageAddressMessage(cmd::BrowseUrl), 6800);
  EXPECT_EQ(cmd::WebPageAddressMessage(cmd::WebPageLast), 6880);
  EXPECT_EQ(cmd::WebPageAddressMessage(cmd::BrowseUrl - 1), std::nullopt);
  EXPECT_EQ(cmd::WebPageAddressMessage(cmd::WebPageLast + 1), std::nullopt);
}

// Lookup ignores case but nothing else: leading or trailing blanks, a prefix, a longer word, an
// empty name and unlisted names give -1.
TEST(CommandNames, UnknownAndNearMissNames) {
  EXPECT_EQ(FindCommandByName("bold"), 12120);
  EXPECT_EQ(FindCommandByName("Sort_za"), 3931);
  for (const char* name : {"BOLD ", " BOLD", "", "BOL", "BOLDER", "ZZZ", "AAA"}) EXPECT_EQ(FindCommandByName(name), -1) << name;
}

// A key is appended in parentheses only when it is asked for and the hook returns text. A hintless
// id, a huge id and a negative id all give "Unknown command".
TEST(CommandHints, HintsWithAndWithoutTheirKeys) {
  KeyHook keys([](int32_t id) -> std::string {
    if (id == 100) return "Ctrl+N";
    if (id == 600) return "Ctrl+K, W";
    return "";
  });
  struct {
    int32_t Id;
    bool WithKey;
    const char* Hint;
  } cases[] = {
      {100, false, "Create a new document"},
      {100, true, "Create a new document (Ctrl+N)"},
      {600, true, "Document statistics (Ctrl+K, W)"},
      {120, true, "Open an existing document"},  // no key
      {212300, true, "Font color"},              // the last entry
      {105, true, "Unknown command"},            // no hint, and no key added to the message
      {99999999, false, "Unknown command"},
      {-5, true, "Unknown command"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetHint(c.Id, c.WithKey), c.Hint) << c.Id;
}

// The caption gets the key after a tab only when the hook returns one; otherwise it is returned
// unchanged.
TEST(CommandHints, CaptionsTakeTheKeyAfterATab) {
  KeyHook keys([](int32_t id) { return id == 180 ? std::string("Ctrl+S") : std::string(); });
  EXPECT_EQ(AddHotKeyToCaption("&Save", 180), "&Save\tCtrl+S");
  EXPECT_EQ(AddHotKeyToCaption("Save &As...", 200), "Save &As...");
}

}  // namespace
