/*
 * Tests colour schemes and TColorManager against a fake desktop, installed for each test through a
 * scoped override of the system colour service. A scheme's text is a name, an underscore and one
 * 8-digit hex group per colour slot; slots left at clDefault resolve through system colours or
 * fixed values. The manager builds built-in schemes from a message lookup or from
 * BuiltInColorSchemeTexts and maps colours to the nearest standard index. It keeps a screen
 * palette and a preview palette, and UpdatePalette refreshes them.
 */
#include "foundation/colors.h"

#include <map>

#include <gtest/gtest.h>

#include "platform/fake/system_colors_fake.h"
#include "foundation/color_schemes.h"
#include "foundation/options.h"
#include "foundation/services.h"

namespace {

class ColorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A desktop that differs from every fixed default, so a mix-up shows.
    System.Set(8, MakeRGB(10, 20, 30));
    System.Set(5, MakeRGB(250, 240, 230));
    System.Set(12, MakeRGB(1, 2, 3));
  }
  TFakeSystemColors System;
  // The fake stays installed for the fixture's lifetime and is restored when the fixture is
  // destroyed.
  TScopedOverride<const ISystemColors*> SystemInstalled{SystemColorServices().Colors, &System};
};

TEST_F(ColorsTest, StandardSchemeIsAllDefaults) {
  TColorScheme s;
  s.LoadFromText("Standard_");
  EXPECT_EQ(s.Name, "Standard");
  for (TColor c : s.Colors) EXPECT_EQ(c, clDefault);
  EXPECT_EQ(s.SaveToText(), "");
  EXPECT_EQ(s.GetColor(ceAutoText), MakeRGB(10, 20, 30));          // system colour 8
  EXPECT_EQ(s.GetColor(cePageBackground), MakeRGB(250, 240, 230));  // system colour 5
  EXPECT_EQ(s.GetColor(ceInterpageSpace), MakeRGB(1, 2, 3));        // system colour 12
  EXPECT_EQ(s.GetColor(ceRulerNewTabPosition), MakeRGB(255, 0, 0));
  EXPECT_EQ(s.GetColor(ceInfoDlgBackground), MakeRGB(0, 208, 0));
  EXPECT_EQ(s.GetColor(ceCustomDlgTextBorder), MakeRGB(0, 0, 255));
}

TEST_F(ColorsTest, TextFormRoundTrip) {
  const std::string tomato = BuiltInColorSchemeTexts[3];
  TColorScheme s;
  s.LoadFromText(tomato);
  EXPECT_EQ(s.Name, "Tomato Rhapsody");
  for (TColor c : s.Colors) EXPECT_NE(c, clDefault);
  const std::string saved = s.SaveToText();
  // Saving writes only the digits, without the name and underscore.
  EXPECT_EQ(saved, tomato.substr(tomato.find('_') + 1));  // no name part
  TColorScheme back;
  back.LoadFromText(saved);
  EXPECT_EQ(back.Name, "");
  EXPECT_TRUE(TColorManager::SameColors(s, back));
  EXPECT_EQ(back.Colors[26], s.Colors[26]);
  EXPECT_EQ(back.Colors[27], s.Colors[27]);

  TColorScheme desert;
  desert.LoadFromText("Desert Soul_00455EA5001313D700D1F8FC006800D000A4AA55FFFFFFFF00B7C0E100788CC700C9F3F5");
  // A group reads as 00BBGGRR: "00455EA5" gives red A5, green 5E, blue 45, and "FFFFFFFF" in slot
  // 5 stands for the default.
  EXPECT_EQ(desert.Colors[0], MakeRGB(0xA5, 0x5E, 0x45));
  EXPECT_EQ(desert.Colors[5], clDefault);
  EXPECT_EQ(desert.Colors[8], MakeRGB(0xF5, 0xF3, 0xC9));
  // Nine groups were given, so slot 9 onward keeps the default.
  EXPECT_EQ(desert.Colors[9], clDefault);
  // Trailing defaults are left out, inner ones are written.
  EXPECT_EQ(desert.SaveToText(), "00455EA5001313D700D1F8FC006800D000A4AA55FFFFFFFF00B7C0E100788CC700C9F3F5");
}

TEST_F(ColorsTest, MalformedSchemeTexts) {
  struct Case {
    const char* text;
    const char* name;
    std::map<int, TColor> set;  // every other slot is the default
  };
  // "000000FF1234" loads red into slot 0 and ignores the 4 leftover digits; in "Bad_" the damaged
  // first group leaves slot 0 default while the next group still fills slot 1; lowercase hex is
  // accepted.
  const Case cases[] = {
      {"000000FF1234", "", {{0, MakeRGB(255, 0, 0)}}},                      // 4 digits left over
      {"0000FF00", "", {{0, MakeRGB(0, 255, 0)}}},                          // no name part
      {"A_B_0000FF00", "A", {}},                                            // the digits hold a "_"
      {"Bad_0000GG00000000FF", "Bad", {{1, MakeRGB(255, 0, 0)}}},           // a damaged group stays default
      {"Lower_00ff00ff", "Lower", {{0, MakeRGB(255, 0, 255)}}},
      {"_", "", {}},
      {"", "", {}},
  };
  for (const auto& c : cases) {
    TColorScheme s;
    // Every slot is set to 0 and the name to "old" first, so the checks show that loading resets
    // both even for empty text.
    s.Colors.fill(0);  // loading starts from the defaults
    s.Name = "old";
    s.LoadFromText(c.text);
    EXPECT_EQ(s.Name, c.name) << c.text;
    for (int i = 0; i < ColorElementCount; ++i) {
      const auto it = c.set.find(i);
      EXPECT_EQ(s.Colors[size_t(i)], it == c.set.end() ? clDefault : it->second) << c.text << " slot " << i;
    }
  }
  // More than 28 colours: the rest is ignored.
  TColorScheme many;
  // Thirty groups of zeros: the first 28 load as black, not as the default.
  many.LoadFromText(std::string(30 * 8, '0'));
  for (TColor c : many.Colors) EXPECT_EQ(c, 0);
}

TEST_F(ColorsTest, BuiltInSchemesComeFromTheMessagesOrTheProgram) {
  // An empty lookup makes the manager fall back to the program's own 17 scheme texts.
  TColorManager fromProgram([](int) { return std::string(); });
  ASSERT_EQ(fromProgram.GetSchemeCount(), 17);
  const char* names[] = {"Standard", "Deep Blue", "Mustard Mood", "Tomato Rhapsody", "Cucumber Paradise",
                         "Titanic Silence", "Lilac Mist", "Boreal Wind", "Sleepwalker's Fantasy", "Arctic Kiss",
                         "Desert Soul", "Shark Mouth", "Green Dream", "Coconut Nature", "Last Day of Pompeii",
                         "Simply Pink", "Plum Aroma"};
  for (int i = 0; i < 17; ++i) {
    const std::string text = BuiltInColorSchemeTexts[i];
    EXPECT_EQ(fromProgram.GetScheme(i).Name, names[i]);
    const size_t digits = text.size() - text.find('_') - 1;
    EXPECT_EQ(digits % 8, 0u) << names[i];
    if (i > 0) {
      // Every scheme after Standard carries between 8 and 28 colour groups.
      EXPECT_TRUE(digits / 8 >= 8 && digits / 8 <= 28) << names[i];
    }
  }

  // Id 3100 holds the scheme count and the scheme texts follow from 3120, so "2" yields exactly
  // two schemes.
  const std::map<int, std::string> table = {{3100, "2"}, {3120, "One_000000FF"}, {3121, "Two_"}};
  TColorManager fromTable([&](int id) { auto it = table.find(id); return it == table.end() ? "" : it->second; });
  ASSERT_EQ(fromTable.GetSchemeCount(), 2);
  EXPECT_EQ(fromTable.GetScheme(0).Colors[0], MakeRGB(255, 0, 0));
  EXPECT_EQ(fromTable.GetScheme(1).Name, "Two");
}

TEST_F(ColorsTest, NearestStandardColor) {
  struct Case {
    int r, g, b, index;
  };
  const Case cases[] = {
      {128, 128, 128, 15}, {1, 1, 1, 1},     {0, 0, 64, 1},  // Black and Navy tie: the lower index
      {255, 255, 255, 8},  {200, 190, 195, 16}, {130, 0, 0, 13}, {0, 250, 240, 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TColorManager::NearestStandardColor(MakeRGB(c.r, c.g, c.b)), c.index) << c.r << "," << c.g << "," << c.b;

  // The entry marked true maps to 0 whatever its colour; the others map to their nearest standard
  // index, so black gives 1 as in the cases above.
  std::vector<TDocColorInfo> table = {{true, MakeRGB(255, 0, 0), 9}, {false, MakeRGB(250, 5, 5), 0}, {false, 0, 7}};
  TColorManager::MapColorTable(table);
  EXPECT_EQ(table[0].MappedIndex, 0);
  EXPECT_EQ(table[1].MappedIndex, 6);
  EXPECT_EQ(table[2].MappedIndex, 1);
}

TEST_F(ColorsTest, PalettesFollowTheSchemeAndThePreviewPrintsBlackText) {
  TColorScheme user;
  // Slot 0 gets green, slot 1 stays default and slot 2 gets blue, which the checks below read as
  // auto text, special symbol and page background.
  user.LoadFromText("Mine_0000FF00FFFFFFFF00FF0000");
  TScopedOverride scheme(ColorManagerServices().OptionsScheme,
                         [&]() -> const TColorScheme& { return user; });
  int repaints = 0;
  TScopedOverride repaint(ColorManagerServices().PaletteChanged, [&] { ++repaints; });

  TColorManager manager([](int) { return std::string(); });
  // Before any update the current palette is the screen palette, built from desktop colours.
  EXPECT_EQ(&manager.GetCurrentPalette(), &manager.GetScreenPalette());
  EXPECT_EQ(manager.GetScreenPalette()[ceAutoText], MakeRGB(10, 20, 30));
  // The update reads the OptionsScheme hook and calls PaletteChanged once.
  manager.UpdatePalette();
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(manager.GetScreenPalette()[ceAutoText], MakeRGB(0, 255, 0));
  EXPECT_EQ(manager.GetScreenPalette()[ceSpecialSymbol], MakeRGB(10, 20, 30));
  EXPECT_EQ(manager.GetScreenPalette()[cePageBackground], MakeRGB(0, 0, 255));

  manager.UsePreviewPalette();
  // The preview palette forces black text but takes the page background from system colour 5.
  EXPECT_EQ(manager.GetCurrentPalette()[ceAutoText], MakeRGB(0, 0, 0));
  EXPECT_EQ(manager.GetCurrentPalette()[cePageBackground], MakeRGB(250, 240, 230));
  // A changed desktop reaches the preview palette on the next update.
  System.Set(5, MakeRGB(9, 9, 9));
  manager.UpdatePalette();
  EXPECT_EQ(manager.GetCurrentPalette()[cePageBackground], MakeRGB(9, 9, 9));
  manager.UseScreenPalette();
  EXPECT_EQ(&manager.GetCurrentPalette(), &manager.GetScreenPalette());
}

// No OptionsScheme hook is overridden here, so the scheme comes from the installed options
// holder's ColorScheme text, whose single group makes slot 0 red.
TEST_F(ColorsTest, WithoutASourceAnUpdateKeepsTheOptionsScheme) {
  // A change of the desktop's colours must not throw the user's own scheme away.
  TOptionsHolder holder;
  holder.Options.ColorScheme = "Mine_000000FF";
  TScopedOverride installed(OptionsHolder, &holder);
  TColorManager manager([](int) { return std::string(); });
  System.Set(8, MakeRGB(7, 7, 7));
  manager.UpdatePalette();
  EXPECT_EQ(manager.GetScreenPalette()[ceAutoText], MakeRGB(255, 0, 0));
  // The default slot follows the changed system colour 8, while the user's red slot is kept.
  EXPECT_EQ(manager.GetScreenPalette()[ceSpecialSymbol], MakeRGB(7, 7, 7));
}

}  // namespace
