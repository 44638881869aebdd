/*
 * Checks the toolbar settings store: the hex text each command list is kept as, the built-in
 * defaults, saving to and loading from a sectioned text file, copying between settings, loading at
 * start-up with its restore question, where the file lives, and the tables behind the button
 * images. Each test builds TToolbarSettings objects, writes or reads real files in a temporary
 * folder, and compares them field by field. A freshly built default object serves as the reference
 * for anything a file lacks. Two helpers write and read whole files as bytes, so line endings and
 * embedded zero bytes reach the loader unchanged.
 */
#include "shell/toolbars/toolbar_settings.h"

#include <climits>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "foundation/services.h"
#include "shell/toolbars/toolbar_commands.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"

namespace {

// Returns the path so a call can be passed straight to LoadFromFile. The temporary stream is
// closed at the end of the statement, so the file is complete before the path is returned.
std::string WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Reads the whole file in binary mode, so CR LF endings stay as written for the text searches
// below.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each group of eight hex digits is one 32-bit id, most significant digit first: "00000064" is 100
// and "00000078" is 120. "000000b4" and "00000c80" give 180 and 3200, and the last two digits do
// not make a full group. "80000000" and "FFFFFFFF" read as INT32_MIN and -1, the two's complement
// values.
TEST(ToolbarSettings, CommandListsReadFromHex) {
  struct {
    const char* Text;
    std::vector<int32_t> Ids;
  } cases[] = {
      {"000000640000007800000000", {100, 120, 0}},  // 0 is no command this version knows: kept
      {"0000006400000078", {100, 120}},
      {"000000b400000c8000", {180, 3200}},   // lower case; a trailing partial group is ignored
      {"7FFFFFFF7fffffff00000064", {ToolbarSeparator, ToolbarSeparator, 100}},
      {"0000006", {}},
      {"", {}},
      {"0000006G00000078", {120}},          // a group that is not hex is dropped
      {"8000000000000001FFFFFFFF", {INT32_MIN, 1, -1}},  // ids a newer version may have
      {"000032320003ACD2", {12850, 240850}},  // kept, though they stand on no toolbar of ours
  };
  // Streaming the case text into the failure message names the failing row.
  for (const auto& c : cases) EXPECT_EQ(CommandListFromHex(c.Text), c.Ids) << c.Text;
  // Writing uses upper-case digits, 8 per id: ToolbarSeparator becomes 7FFFFFFF and 212300 becomes
  // 00033D4C.
  EXPECT_EQ(CommandListToHex({100, 120, ToolbarSeparator, 212300}), "00000064000000787FFFFFFF00033D4C");
}

// 5000 copies of id 100 are more than a list may hold, so reading stops once MaxToolbarCommands
// ids are read.
TEST(ToolbarSettings, AHandMadeListIsCapped) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "00000064";
  EXPECT_EQ(CommandListFromHex(text).size(), MaxToolbarCommands);
}

TEST(ToolbarSettings, DefaultsHoldOnlyToolbarCommandsWithinTheLimit) {
  const TToolbarSettings s;
  EXPECT_EQ(s.CommandSet_Version, CurrentCommandSetVersion);
  EXPECT_TRUE(s.FlatButtons);
  EXPECT_FALSE(s.LargeButtons);
  EXPECT_TRUE(s.DropDownMenus);
  EXPECT_TRUE(s.ComboBoxHints);
  for (const TSingleToolbarSettings& t : s.Toolbars)
    for (const auto* list : {&t.Commands, &t.AlternativeCommands}) {
      // Every default list, main or alternative, holds at most 33 ids, and each one must pass
      // IsToolbarCommand.
      EXPECT_LE(list->size(), 33u);
      for (int32_t id : *list) EXPECT_TRUE(IsToolbarCommand(id)) << id;
    }
  EXPECT_EQ(s.Toolbars[tbStandard].Commands.front(), 100);
  EXPECT_EQ(s.Toolbars[tbStandard].Commands.back(), 6263);
  // By default the preview toolbar shows the same buttons in both of its lists.
  EXPECT_EQ(s.Toolbars[tbPreview].Commands, s.Toolbars[tbPreview].AlternativeCommands);
  // With false, three default toolbars count as visible; with true, only one does.
  EXPECT_EQ(s.VisibleCount(false), 3);
  EXPECT_EQ(s.VisibleCount(true), 1);
}

// SetDefaults restores the button options and the command lists but leaves ImagePlugins as they
// were.
TEST(ToolbarSettings, SetDefaultsKeepsTheImageSets) {
  TToolbarSettings s;
  s.ImagePlugins = {"a.qti"};
  s.LargeButtons = true;
  s.Toolbars[tbFormatting].Commands.clear();
  s.SetDefaults();
  EXPECT_EQ(s.ImagePlugins, std::vector<std::string>{"a.qti"});
  EXPECT_FALSE(s.LargeButtons);
  EXPECT_EQ(s.Toolbars[tbFormatting].Commands, TToolbarSettings().Toolbars[tbFormatting].Commands);
}

TEST(ToolbarSettings, SaveAndLoadRoundTrip) {
  const std::string dir = qmtest::MakeTempSubdir("qts_round");
  TToolbarSettings s;
  s.FlatButtons = false;
  s.LargeButtons = true;
  s.DropDownMenus = false;
  s.ComboBoxHints = false;
  // The names include a path and a leading blank, and both must come back unchanged.
  s.ImagePlugins = {"/sets/one.qti", " spaced name.qti", "two.qti"};
  s.Toolbars[tbExtended].Visible = false;
  s.Toolbars[tbPreview].Visible_Preview = false;
  s.Toolbars[tbStandard].AlternativeCommands = {ToolbarSeparator, 12120, 212300};
  s.Toolbars[tbFormatting].Commands.clear();
  // The path runs through a sub folder that no step of this test makes.
  ASSERT_TRUE(s.SaveToFile(dir + "/sub/t.qts"));
  const std::string text = ReadText(dir + "/sub/t.qts");
  EXPECT_NE(text.find("[General Settings]"), std::string::npos);
  // The alternative list {ToolbarSeparator, 12120, 212300} is written as 7FFFFFFF, 00002F58 and
  // 00033D4C run together.
  EXPECT_NE(text.find("AlternativeCommands=7FFFFFFF00002F5800033D4C"), std::string::npos);

  TToolbarSettings r;
  ASSERT_TRUE(r.LoadFromFile(dir + "/sub/t.qts"));
  EXPECT_EQ(r.CommandSet_Version, CurrentCommandSetVersion);
  EXPECT_FALSE(r.FlatButtons);
  EXPECT_TRUE(r.LargeButtons);
  EXPECT_FALSE(r.DropDownMenus);
  EXPECT_FALSE(r.ComboBoxHints);
  EXPECT_EQ(r.ImagePlugins, s.ImagePlugins);
  for (size_t i = 0; i < s.Toolbars.size(); ++i) EXPECT_EQ(r.Toolbars[i], s.Toolbars[i]) << i;
}

// Section names are matched without case, lines end in CR LF, and Count=3 limits the image sets to
// keys A, B and C. So the empty B is dropped, D past the count is ignored, and two names remain.
TEST(ToolbarSettings, LoadReadsKeysAsWritten) {
  const std::string dir = qmtest::MakeTempSubdir("qts_keys");
  const std::string path = WriteText(dir + "/t.qts",
                                     "[general settings]\r\nCommandSet_Version=67111\r\nLargeButtons=1\r\n"
                                     "[Image Plugins]\r\nCount=3\r\nA=first.qti\r\nB=\r\nC=third.qti\r\nD=beyond.qti\r\n"
                                     "[STANDARD]\r\nVisible=0\r\nCommands=000000640000007800000000\r\n");
  TToolbarSettings s;
  ASSERT_TRUE(s.LoadFromFile(path));
  EXPECT_TRUE(s.LargeButtons);
  EXPECT_TRUE(s.FlatButtons);  // missing: default
  EXPECT_EQ(s.ImagePlugins, (std::vector<std::string>{"first.qti", "third.qti"}));
  EXPECT_FALSE(s.Toolbars[tbStandard].Visible);
  EXPECT_TRUE(s.Toolbars[tbStandard].Visible_Preview);
  // The trailing 0 is kept even though no command has that id.
  EXPECT_EQ(s.Toolbars[tbStandard].Commands, (std::vector<int32_t>{100, 120, 0}));
  // Lists the file does not hold are the built-in ones.
  const TToolbarSettings defaults;
  EXPECT_EQ(s.Toolbars[tbStandard].AlternativeCommands, defaults.Toolbars[tbStandard].AlternativeCommands);
  EXPECT_EQ(s.Toolbars[tbFormatting].Commands, defaults.Toolbars[tbFormatting].Commands);
}

// Files that end early, as a full disk or a killed program leaves them: what the file holds is
// read, every list it does not hold is the built-in one, and a list written empty stays empty.
TEST(ToolbarSettings, AFileCutShortKeepsTheBuiltInListsItLacks) {
  const std::string dir = qmtest::MakeTempSubdir("qts_cut");
  TToolbarSettings mine;
  for (TSingleToolbarSettings& t : mine.Toolbars) {
    t.Commands = {100, ToolbarSeparator, 120};
    t.AlternativeCommands = {};
  }
  ASSERT_TRUE(mine.SaveToFile(dir + "/whole.qts"));
  const std::string whole = ReadText(dir + "/whole.qts");
  const TToolbarSettings defaults;
  // The cut points fall after the general section, just after a section header, right after an
  // empty key value, and at the headers of later sections. Each cut leaves a different mix of held
  // and missing lists.
  for (const char* cutAfter : {"ComboBoxHints=1", "[STANDARD]", "AlternativeCommands=", "[FORMATTING]", "[PREVIEW]"}) {
    SCOPED_TRACE(cutAfter);
    const size_t at = whole.find(cutAfter);
    ASSERT_NE(at, std::string::npos);
    // The cut text ends just after the marker, with no line break after it.
    const std::string cut = whole.substr(0, at + std::strlen(cutAfter));
    TToolbarSettings s;
    ASSERT_TRUE(s.LoadFromFile(WriteText(dir + "/cut.qts", cut)));
    for (int32_t i = 0; i < ToolbarCount; ++i) {
      SCOPED_TRACE(ToolbarSectionName(i));
      const std::string section = std::string("[") + ToolbarSectionName(i) + "]";
      const size_t begins = cut.find(section);
      const bool held = begins != std::string::npos;
      // The key must start a line inside this toolbar's section, before the next '['. Looking for
      // "\n" before the key keeps "Commands=" from matching inside "AlternativeCommands=".
      const auto holds = [&](const char* key) {
        const size_t next = held ? cut.find('[', begins + 1) : std::string::npos;
        const size_t found = held ? cut.find(std::string("\n") + key + "=", begins) : std::string::npos;
        return found != std::string::npos && (next == std::string::npos || found < next);
      };
      EXPECT_EQ(s.Toolbars[size_t(i)].Commands,
                holds("Commands") ? mine.Toolbars[size_t(i)].Commands : defaults.Toolbars[size_t(i)].Commands);
      EXPECT_EQ(s.Toolbars[size_t(i)].AlternativeCommands, holds("AlternativeCommands")
                                                               ? mine.Toolbars[size_t(i)].AlternativeCommands
                                                               : defaults.Toolbars[size_t(i)].AlternativeCommands);
      // Whichever source the lists came from, the main command set must still see a non-empty
      // list.
      EXPECT_FALSE(s.Toolbars[size_t(i)].CurrentCommands(TCommandSet::cstMain).empty());
    }
  }
}

// The keys of the image sets stay distinct up to the most sets a file keeps, also when keys are
// compared without case as the settings store does.
TEST(ToolbarSettings, EveryImageSetUpToTheMostKeepsItsPlace) {
  const std::string dir = qmtest::MakeTempSubdir("qts_sets");
  // The counts start at 26, the number of single letters A to Z used as keys in the hand-written
  // file above, and go past it up to 64.
  for (int count : {26, 33, 40, 64}) {
    SCOPED_TRACE(count);
    TToolbarSettings s;
    for (int i = 0; i < count; ++i) s.ImagePlugins.push_back("/sets/set" + std::to_string(i + 1) + ".qti");
    ASSERT_TRUE(s.SaveToFile(dir + "/sets.qts"));
    TToolbarSettings r;
    ASSERT_TRUE(r.LoadFromFile(dir + "/sets.qts"));
    EXPECT_EQ(r.ImagePlugins, s.ImagePlugins);
  }
}

// An id this version does not know (a newer version's command) survives reading and saving.
TEST(ToolbarSettings, UnknownCommandsAreKeptThroughReadAndSave) {
  const std::string dir = qmtest::MakeTempSubdir("qts_unknown");
  const std::string path = WriteText(dir + "/t.qts",
                                     "[General Settings]\nCommandSet_Version=67111\n"
                                     "[STANDARD]\nCommands=000000640001E2400000007800000000\n");
  TToolbarSettings s;
  ASSERT_TRUE(s.LoadFromFile(path));
  // 123456 is the group 0001E240 and is kept among the known ids.
  EXPECT_EQ(s.Toolbars[tbStandard].Commands, (std::vector<int32_t>{100, 123456, 120, 0}));
  ASSERT_TRUE(s.SaveToFile(path));
  // Saving writes the same hex text back, unknown id included.
  EXPECT_NE(ReadText(path).find("Commands=000000640001E2400000007800000000"), std::string::npos);
}

// Assign copies everything except CommandSet_Version, so b keeps its current version rather than
// a's 5.
TEST(ToolbarSettings, AssignCopiesAllButTheVersion) {
  TToolbarSettings a, b;
  a.CommandSet_Version = 5;
  a.LargeButtons = true;
  a.ComboBoxHints = false;
  a.ImagePlugins = {"x.qti"};
  a.Toolbars[tbPreview].Visible = true;
  a.Toolbars[tbPreview].Commands = {290};
  b.Assign(a);
  EXPECT_EQ(b.CommandSet_Version, CurrentCommandSetVersion);
  EXPECT_TRUE(b.LargeButtons);
  EXPECT_FALSE(b.ComboBoxHints);
  EXPECT_EQ(b.ImagePlugins, a.ImagePlugins);
  for (size_t i = 0; i < a.Toolbars.size(); ++i) EXPECT_EQ(b.Toolbars[i], a.Toolbars[i]) << i;
}

// Loading at start-up: which file, what question, what is kept.
TEST(ToolbarSettings, LoadingAtStart) {
  const std::string dir = qmtest::MakeTempSubdir("qts_start");
  const std::string old = WriteText(dir + "/old.qts",
                                    "[General Settings]\nCommandSet_Version=67000\n[STANDARD]\nCommands=00000064\n");
  const std::string noVersion = WriteText(dir + "/none.qts", "[STANDARD]\nCommands=00000064\n");
  const std::string current = WriteText(dir + "/cur.qts",
                                        "[General Settings]\nCommandSet_Version=67111\n[STANDARD]\nCommands=00000064\n");
  // The explicit length keeps the leading zero byte from ending the string.
  const std::string corrupt = WriteText(dir + "/bad.qts", std::string("\0\xff\x01garbage\n[[[", 13));
  const std::vector<int32_t> mine{100};
  const std::vector<int32_t> defaults = TToolbarSettings().Toolbars[tbStandard].Commands;
  struct {
    const char* Name;
    std::string File;
    bool DontLoad;
    TMsgAnswer Answer;
    std::vector<int32_t> Mine;  // the standard toolbar afterwards
    bool Asked, Modified;
  } cases[] = {
      {"older, keep", old, false, TMsgAnswer::No, mine, true, true},
      {"older, defaults", old, false, TMsgAnswer::Yes, defaults, true, true},
      {"no version counts as older", noVersion, false, TMsgAnswer::No, mine, true, true},
      {"current", current, false, TMsgAnswer::Yes, mine, false, false},
      {"missing file", dir + "/missing.qts", false, TMsgAnswer::Yes, defaults, false, false},
      {"not loaded", current, true, TMsgAnswer::Yes, defaults, false, false},
      {"corrupt file gives defaults silently", corrupt, false, TMsgAnswer::No, defaults, false, false},
  };
  for (const auto& c : cases) {
    TScriptedDialogs dialogs;
    // The scripted dialog gives this answer to the first question and records the number of every
    // message shown, which Numbers() returns.
    dialogs.Answers = {c.Answer};
    TToolbarSettings s;
    // AskRestoreDefaultToolbars is passed in as the function that asks the question.
    LoadToolbarSettingsAtStart(s, c.File, c.DontLoad, AskRestoreDefaultToolbars);
    EXPECT_EQ(s.Toolbars[tbStandard].Commands, c.Mine) << c.Name;
    EXPECT_EQ(s.CommandSet_Version, CurrentCommandSetVersion) << c.Name;
    EXPECT_EQ(s.Modified, c.Modified) << c.Name;
    EXPECT_EQ(dialogs.Numbers(), c.Asked ? std::vector<int32_t>{7550} : std::vector<int32_t>{}) << c.Name;
  }
}

TEST(ToolbarSettings, FileLivesBesideAPortableProgramElseWithTheUser) {
  const std::string dir = qmtest::MakeTempSubdir("qts_place");
  // Points the program folder at the temporary folder until the override goes out of scope.
  TScopedOverride programFolder(sysfiles::PlatformServices().ProgramFolder, dir + "/");
  const std::string user = sysfiles::ConfigHomeFolder() + "quillmar/";
  EXPECT_EQ(ToolbarSettingsFilePath(""), user + "Quillmar.qts");
  // With no Quillmar.ini beside the program, only the file name of the argument is kept, placed in
  // the user's config folder. "" and ".." give the default name.
  EXPECT_EQ(ToolbarSettingsFilePath("../../etc/My.qts"), user + "My.qts");
  EXPECT_EQ(ToolbarSettingsFilePath(".."), user + "Quillmar.qts");
  WriteText(dir + "/Quillmar.ini", "");
  // Once Quillmar.ini exists in the program folder, the file goes there. Backslashes also count as
  // folder separators, so "a\b\Other.qts" keeps only Other.qts.
  EXPECT_EQ(ToolbarSettingsFilePath("a\\b\\Other.qts"), dir + "/Other.qts");
}

// One row per button: the command list of the images is the table's, row for row, and every row
// brings a drawing of its own.
TEST(ToolbarCommands, EveryImageRowGivesItsCommandAndADrawingOfItsOwn) {
  const auto sources = ToolbarImageSources();
  const auto ids = ToolbarImageCommands();
  ASSERT_EQ(sources.size(), ids.size());
  std::set<std::string> drawings;
  for (size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(sources[i].Command, ids[i]) << i;
    ASSERT_NE(sources[i].Drawing, nullptr) << ids[i];
    // Each Drawing is copied into a std::string, so two rows clash when their drawings have the
    // same text, not only when they are the same pointer.
    EXPECT_TRUE(drawings.insert(sources[i].Drawing).second) << sources[i].Drawing;
  }
}

TEST(ToolbarCommands, ImageListIsAscendingAndCoversEveryButton) {
  const auto images = ToolbarImageCommands();
  EXPECT_EQ(images.size(), 118u);
  EXPECT_TRUE(std::is_sorted(images.begin(), images.end()));
  // Sorted with no equal neighbours means strictly ascending, which binary_search below needs.
  EXPECT_EQ(std::adjacent_find(images.begin(), images.end()), images.end());
  for (int32_t c = 0; c < ToolbarCategoryCount; ++c) {
    const auto list = ToolbarCategoryCommands(c);
    EXPECT_LE(list.size(), 45u);
    EXPECT_EQ(list.back(), 6263);
    for (int32_t id : list)
      if (!IsToolbarComboBox(id)) {
        EXPECT_TRUE(std::binary_search(images.begin(), images.end(), id)) << id;
      }
  }
}

}  // namespace
