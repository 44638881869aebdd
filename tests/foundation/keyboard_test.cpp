#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/fake/keyboard_fake.h"
#include "foundation/keyboard_layouts.h"

namespace {

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { SetKeyboardLayouts(&Fake); }
  void TearDown() override { SetKeyboardLayouts(nullptr); }

  // Converts a UTF-8 word typed on Source into what Target gives, in the target's code page.
  std::string Convert(const std::string& utf8, int source, int target) {
    TLayout& s = Manager.GetLayout(source);
    TLayout& t = Manager.GetLayout(target);
    std::string out;
    for (char c : codepage::FromUtf8(utf8, s.CodePage))
      out.push_back(char(TLayoutManager::TranslateChar(uint8_t(c), s, t)));
    return codepage::ToUtf8(out, t.CodePage);
  }

  TFakeKeyboardLayouts Fake;
  TLayoutManager Manager;
};

TEST_F(KeyboardTest, CyrillicWordsThroughTwoLayouts) {
  Manager.Refresh();
  ASSERT_EQ(Manager.GetCount(), 2);
  EXPECT_EQ(Manager.GetLayout(1).LanguageName, "Russian");
  EXPECT_EQ(Manager.GetLayout(1).Charset, RUSSIAN_CHARSET);
  EXPECT_EQ(Manager.GetLayout(1).CodePage, 1251);
  EXPECT_EQ(Manager.GetLayout(0).LangId(), 0x0409);

  EXPECT_EQ(Convert("ghbdtn", 0, 1), "привет");
  EXPECT_EQ(Convert("Ghbdtn, vbh!", 0, 1), "Приветб мир!");  // Shift carries over; "," is the key of "б"
  EXPECT_EQ(Convert("руддщ", 1, 0), "hello");
  EXPECT_EQ(Convert("Ёжик?", 1, 0), "~;br&");
  EXPECT_EQ(Convert("a\tb\r\n", 0, 1), "ф\tи\r\n");  // tabs and line ends are kept
}

TEST_F(KeyboardTest, UntypeableCharactersAndControlResults) {
  Fake.SetInstalled({{"us", ""}, {"xx", ""}});
  // A layout whose Q key types a control character and whose W key types nothing.
  Fake.SetKeys({"xx", ""}, {{'Q', 0, U'\a'}, {'E', 0, U'é'}});
  Manager.Refresh();
  const TLayout& us = Manager.GetLayout(0);
  const TLayout& xx = Manager.GetLayout(1);
  EXPECT_EQ(TLayoutManager::TranslateChar(0xE9, us, xx), 0xE9);  // no US key types é
  EXPECT_EQ(TLayoutManager::TranslateChar('q', us, xx), ' ');    // a control result becomes a space
  EXPECT_EQ(TLayoutManager::TranslateChar('w', us, xx), 'w');    // the target's key types nothing
  EXPECT_EQ(TLayoutManager::TranslateChar('e', us, xx), 0xE9);
  EXPECT_EQ(TLayoutManager::TranslateChar(0xE9, xx, us), 'e');
  EXPECT_EQ(us.KeyScan['Q'], 'Q' | KeyScanShift);
  EXPECT_EQ(us.KeyScan['\t'], -1);
  EXPECT_EQ(xx.LanguageName, "xx");  // a layout of no known language is shown by its name
}

TEST_F(KeyboardTest, FindByLanguageAndRefresh) {
  Fake.SetInstalled({{"us", ""}, {"ru", ""}, {"us", "dvorak"}});
  Fake.SetActive(1);
  Manager.Refresh();
  EXPECT_EQ(Manager.GetCurrentIndex(), 1);
  EXPECT_EQ(Manager.FindByLanguage(0x0409), 2);  // two English layouts: the later one
  EXPECT_EQ(Manager.FindByLanguage(0x0419), 1);
  EXPECT_EQ(Manager.FindByLanguage(0x0407), 1);  // no German layout: the current one
  EXPECT_NE(Manager.GetLayout(0).Handle, Manager.GetLayout(2).Handle);
  EXPECT_EQ(Manager.GetActiveLayout(), Manager.GetLayout(1).Handle);

  Fake.SetInstalled({{"us", ""}, {"de", ""}});
  Fake.SetActive(5);
  Manager.Refresh();
  EXPECT_EQ(Manager.GetCount(), 2);
  EXPECT_EQ(Manager.GetCurrentIndex(), 0);  // an active index the desktop got wrong: the first
  Fake.SetInstalled({{"ru", ""}, {"us", ""}, {"de", ""}});
  Fake.SetActive(0);
  Manager.Refresh();
  EXPECT_EQ(Manager.GetCurrentIndex(), 0);
  Fake.SetActive(2);
  Manager.Refresh();
  EXPECT_EQ(Manager.GetCurrentIndex(), 2);
  EXPECT_EQ(Manager.GetLayout(2).LanguageName, "German (Germany)");
}

TEST_F(KeyboardTest, NoBackendMeansNoLayouts) {
  SetKeyboardLayouts(nullptr);
  Manager.Refresh();
  EXPECT_EQ(Manager.GetCount(), 0);
  EXPECT_EQ(Manager.FindByLanguage(0x0409), 0);
  EXPECT_EQ(Manager.GetActiveLayout(), 0u);
}

TEST(XkbLanguages, LayoutNamesGiveLanguages) {
  const std::pair<TKeyboardLayoutName, TLangId> cases[] = {
      {{"us", ""}, 0x0409},   {{"ru", "phonetic"}, 0x0419}, {{"ch", "fr"}, 0x100C}, {{"ch", "de"}, 0x0807},
      {{"rs", "latin"}, 0x081A}, {{"es", "cat"}, 0x0403},  {{"es", ""}, 0x0C0A},    {{"zz", ""}, 0},
  };
  for (const auto& [name, lang] : cases) {
    EXPECT_EQ(LangIdOfXkbLayout(name), lang) << name.Layout << "(" << name.Variant << ")";
    EXPECT_EQ(LayoutHandle(name) & 0xFFFF, lang);
    EXPECT_NE(LayoutHandle(name) >> 16, 0u);
  }
}

}  // namespace
