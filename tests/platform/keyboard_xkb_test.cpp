#include "platform/qt/keyboard_xkb.h"

#include <cstdlib>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace {

std::optional<char32_t> CharOf(const std::vector<TKeyCharacter>& keys, int vk, int level) {
  for (const auto& k : keys)
    if (k.VirtualKey == vk && k.Level == level) return k.Char;
  return std::nullopt;
}

TEST(XkbKeyboard, KeymapsFromTheKeymapDatabase) {
  TXkbKeyboardLayouts xkb("/nonexistent");
  const auto us = xkb.KeyCharacters({"us", ""});
  if (us.empty()) GTEST_SKIP() << "no xkb-data keymaps";
  struct Case {
    const char* layout;
    const char* variant;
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
  EXPECT_TRUE(xkb.KeyCharacters({"no-such-layout", ""}).empty());
}

class ConfiguredLayouts : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"XKB_DEFAULT_LAYOUT", "XKB_DEFAULT_VARIANT"}) {
      const char* old = std::getenv(v);
      Saved.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
      unsetenv(v);
    }
    File = qmtest::MakeTempSubdir("keyboard") + "/keyboard";
  }
  void TearDown() override {
    for (const auto& [name, value] : Saved)
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
  }
  void Write(const std::string& text) { std::ofstream(File) << text; }

  std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
  std::string File;
};

TEST_F(ConfiguredLayouts, EnvironmentThenKeyboardFileThenUs) {
  using V = std::vector<TKeyboardLayoutName>;
  EXPECT_EQ(ConfiguredKeyboardLayouts(File), (V{{"us", ""}}));

  Write("# keyboard configuration\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"de,ru\"\nXKBVARIANT=\"nodeadkeys,\"\nXKBOPTIONS=\"\"\n");
  EXPECT_EQ(ConfiguredKeyboardLayouts(File), (V{{"de", "nodeadkeys"}, {"ru", ""}}));

  // Names become keymap file names: anything but a plain name is dropped.
  Write("XKBLAYOUT=us,../../etc/passwd,fr\nXKBVARIANT=,,oss\n");
  EXPECT_EQ(ConfiguredKeyboardLayouts(File), (V{{"us", ""}, {"fr", "oss"}}));

  setenv("XKB_DEFAULT_LAYOUT", "ua,us", 1);
  setenv("XKB_DEFAULT_VARIANT", "phonetic", 1);
  EXPECT_EQ(ConfiguredKeyboardLayouts(File), (V{{"ua", "phonetic"}, {"us", ""}}));

  TXkbKeyboardLayouts xkb(File);
  EXPECT_EQ(xkb.InstalledLayouts(), (V{{"ua", "phonetic"}, {"us", ""}}));
  EXPECT_EQ(xkb.ActiveLayout(), 0);  // no desktop to ask: the first
}

}  // namespace
