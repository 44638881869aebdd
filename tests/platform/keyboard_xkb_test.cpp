/*
 * Checks how XKB keymaps become per-key characters and how the list of configured layouts is
 * found. One test reads keymaps for a few layouts and looks characters up by virtual key and shift
 * level. A fixture clears the XKB_DEFAULT_* variables and points at a temporary keyboard file, so
 * the order environment, then file, then a plain "us" can be checked. A last test parses X server
 * rule-name records into layouts in group order.
 */
#include "platform/qt/keyboard_xkb.h"

#include <cstdlib>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace {

// Returns the first entry matching both virtual key and level, or nullopt when none does, so a
// missing key compares unequal to any expected character.
std::optional<char32_t> CharOf(const std::vector<TKeyCharacter>& keys, int vk, int level) {
  for (const auto& k : keys)
    if (k.VirtualKey == vk && k.Level == level) return k.Char;
  return std::nullopt;
}

TEST(XkbKeyboard, KeymapsFromTheKeymapDatabase) {
  // The keyboard file does not exist, so only the keymap database decides the results here.
  TXkbKeyboardLayouts xkb("/nonexistent");
  const auto us = xkb.KeyCharacters({"us", ""});
  // An empty list for "us" means the machine has no keymap data at all, so the test is skipped
  // rather than failed.
  if (us.empty()) GTEST_SKIP() << "no xkb-data keymaps";
  struct Case {
    const char* layout;
    const char* variant;
    // Level 0 is the unshifted character and level 1 the shifted one, as the us pair 'q' and 'Q'
    // shows.
    int vk, level;
    char32_t ch;
  };
  const Case cases[] = {
      {"us", "", 'Q', 0, U'q'},  {"us", "", 'Q', 1, U'Q'},  {"us", "", '2', 1, U'@'},  {"us", "", 0xBA, 0, U';'},
      {"ru", "", 'Q', 0, U'й'},  {"ru", "", 'Q', 1, U'Й'},  {"ru", "", 0xC0, 0, U'ё'}, {"ru", "", '3', 1, U'№'},
      {"de", "", 'Y', 0, U'z'},  {"de", "", 0xBA, 0, U'ö'}, {"us", "dvorak", 'Q', 0, U'\''},
      {"us", "", 0x20, 0, U' '},
  };
  for (const auto& c : cases) {
    const auto keys = xkb.KeyCharacters({c.layout, c.variant});
    EXPECT_EQ(CharOf(keys, c.vk, c.level), c.ch) << c.layout << "(" << c.variant << ") " << c.vk << "/" << c.level;
  }
  // An unknown layout gives an empty list rather than an error.
  EXPECT_TRUE(xkb.KeyCharacters({"no-such-layout", ""}).empty());
}

class ConfiguredLayouts : public ::testing::Test {
 protected:
  // Saves and unsets both variables so that each test starts from the file and the default alone.
  // TearDown sets each saved value back, or unsets the variable again.
  void SetUp() override {
    for (const char* v : {"XKB_DEFAULT_LAYOUT", "XKB_DEFAULT_VARIANT"}) {
      const char* old = std::getenv(v);
      Saved.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
      unsetenv(v);
    }
    // Only a path inside a fresh temporary folder; the file exists only once Write is called.
    File = qmtest::MakeTempSubdir("keyboard") + "/keyboard";
  }
  void TearDown() override {
    for (const auto& [name, value] : Saved)
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
  }
  // Replaces the whole content. The temporary stream is closed at the end of the statement, so the
  // text is on disk before the next read.
  void Write(const std::string& text) { std::ofstream(File) << text; }

  std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
  std::string File;
};

TEST_F(ConfiguredLayouts, EnvironmentThenKeyboardFileThenUs) {
  using V = std::vector<TKeyboardLayoutName>;
  // With no file and no variables, the result is the single us layout with no variant.
  EXPECT_EQ(ConfiguredKeyboardLayouts(File), (V{{"us", ""}}));

  Write("# keyboard configuration\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"de,ru\"\nXKBVARIANT=\"nodeadkeys,\"\nXKBOPTIONS=\"\"\n");
  // Layouts and variants pair by position in their comma lists, and the trailing empty variant
  // leaves ru without one. Quotes and other keys are ignored.
  EXPECT_EQ(ConfiguredKeyboardLayouts(File), (V{{"de", "nodeadkeys"}, {"ru", ""}}));

  // Names become keymap file names: anything but a plain name is dropped.
  Write("XKBLAYOUT=us,../../etc/passwd,fr\nXKBVARIANT=,,oss\n");
  // The path-like middle name is dropped together with its variant slot, so fr still gets the
  // third variant, oss.
  EXPECT_EQ(ConfiguredKeyboardLayouts(File), (V{{"us", ""}, {"fr", "oss"}}));

  setenv("XKB_DEFAULT_LAYOUT", "ua,us", 1);
  setenv("XKB_DEFAULT_VARIANT", "phonetic", 1);
  // The environment replaces the file entirely. The one variant given goes to the first layout
  // only.
  EXPECT_EQ(ConfiguredKeyboardLayouts(File), (V{{"ua", "phonetic"}, {"us", ""}}));

  TXkbKeyboardLayouts xkb(File);
  EXPECT_EQ(xkb.InstalledLayouts(), (V{{"ua", "phonetic"}, {"us", ""}}));
  EXPECT_EQ(xkb.ActiveLayout(), 0);  // no desktop to ask: the first
}

// The X server's rule names give the layouts in group order; a record the groups could not be
// matched to gives none, so that the configured layouts stand in.
TEST(XkbRuleNames, LayoutsInGroupOrder) {
  using V = std::vector<TKeyboardLayoutName>;
  using namespace std::string_literals;
  struct TCase {
    const char* Name;
    std::string Record;
    V Layouts;
  };
  const TCase cases[] = {
      {"two layouts", "evdev\0pc105\0ru,us\0\0grp:alt_shift_toggle\0"s, V{{"ru", ""}, {"us", ""}}},
      {"variants by place", "evdev\0pc105\0us,de,fr\0,nodeadkeys\0\0"s,
       V{{"us", ""}, {"de", "nodeadkeys"}, {"fr", ""}}},
      {"no zero after the last field", "evdev\0pc105\0us"s, V{{"us", ""}}},
      {"no layouts field", "evdev\0pc105"s, V{}},
      {"an empty layout list", "evdev\0pc105\0\0\0\0"s, V{}},
      {"a gap in the list", "evdev\0pc105\0us,,ru\0\0\0"s, V{}},
      {"a name that is no keymap's", "evdev\0pc105\0us,../x\0\0\0"s, V{}},
  };
  // In each record the third zero-separated field lists the layouts and the fourth the variants by
  // position. A gap or a bad name empties the whole result, unlike the file reading above, which
  // drops only the bad entry.
  for (const TCase& c : cases) EXPECT_EQ(LayoutsOfXkbRuleNames(c.Record), c.Layouts) << c.Name;
}

}  // namespace
