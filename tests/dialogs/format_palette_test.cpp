/*
 * Tests the format palette: the sixteen default formats when no file exists, names for new formats
 * and custom palette files, sample sizes and colours, the editor's selection rules, adding a
 * picked format, saving and reading back, writing at exit, and where the palette file lives. Each
 * test builds a palette from a file path. NoFile gives a path in a fresh temporary folder where
 * nothing is written, so the constructor falls back to the defaults. The exit test swaps the
 * shared services and restores them afterwards.
 */
#include "dialogs/format_palette.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "foundation/file_utils.h"
#include "document/document.h"
#include "document/styles.h"
#include "tests/support/test_env.h"

namespace {

// Collects the names in index order so a whole list can be checked in one comparison.
std::vector<std::string> Names(const TFormatPalette& palette) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < palette.Count(); ++i) names.push_back(palette.Name(i));
  return names;
}

// The file is never created, so a palette built on this path starts from the defaults.
std::string NoFile() { return qmtest::MakeTempSubdir("palette-none") + "/absent.fpl"; }

TEST(FormatPaletteTest, AMissingFileGivesTheDefaultFormatsInOrderWithTheirAttributes) {
  TFormatPalette palette(NoFile());
  EXPECT_EQ(Names(palette),
            (std::vector<std::string>{"Bold", "Italic", "Bold Italic", "Bold Red", "Underline", "Strikethrough", "Arial",
                                      "Verdana", "Times New Roman", "Font Size 8pt", "Font Size 10pt", "Font Size 12pt",
                                      "Font Size 14pt", "Condensed", "Expanded", "Internet Address"}));
  struct TCase {
    int32_t Index;
    int Slot;
    int32_t Value;
  };
  // Sizes are in half points: "Font Size 8pt" at index 9 holds 16 and "Font Size 14pt" at index 12
  // holds 28. The two spacing formats differ only in sign.
  const TCase cases[] = {
      {0, caBold, 1},  {2, caItalic, 1}, {3, caColor, 6},   {4, caUnderline, 1}, {5, caStrike, 1},
      {9, caSize, 16}, {12, caSize, 28}, {13, caSpacing, -25}, {14, caSpacing, 25}, {15, caColor, 2},
  };
  for (const TCase& c : cases) EXPECT_EQ(palette.CharFormat(c.Index)[c.Slot], c.Value) << palette.Name(c.Index);
  // A format leaves the slots it does not name open.
  EXPECT_EQ(palette.CharFormat(0)[caItalic], ValueNotSet);
  // A freshly read palette is not marked used. The editor test shows that an edit sets the flag.
  EXPECT_FALSE(palette.Used);
}

TEST(FormatPaletteTest, ANewFormatTakesTheSmallestFreeNumber) {
  struct TCase {
    std::vector<std::string> Present;
    std::string Expected;
  };
  // Only names of the form "Format n" take a number. "Bold" is ignored, and the lowest missing n
  // wins, even below an existing one.
  const TCase cases[] = {
      {{}, "Format 1"},
      {{"Format 1", "Format 3"}, "Format 2"},
      {{"Format 2", "Bold"}, "Format 1"},
      {{"Format 1", "Format 2"}, "Format 3"},
  };
  for (const TCase& c : cases) EXPECT_EQ(NextFormatName(c.Present), c.Expected);
  const std::string folder = qmtest::MakeTempSubdir("palette-custom") + "/";
  std::ofstream(folder + "My Palette 1.fpl") << "x";
  std::ofstream(folder + "My Palette 2.fpl") << "x";
  // The existence check is passed in, so the real filesystem is used here. With "My Palette 1" and
  // "My Palette 2" present, 3 is next.
  EXPECT_EQ(NextCustomPaletteName(folder, [](const std::string& f) { return std::filesystem::exists(f); }),
            folder + "My Palette 3.fpl");
}

TEST(FormatPaletteTest, SamplesAreDrawnBetweenFourAndFourteenPoints) {
  struct TCase {
    int32_t Size;
    int32_t Expected;
  };
  // Sizes are clamped into 8..28 half points. Unset gives 22, 144 drops to 28, 6 rises to 8, and
  // 20 and 28 stay as they are.
  const TCase cases[] = {{ValueNotSet, 22}, {144, 28}, {6, 8}, {20, 20}, {28, 28}};
  for (const TCase& c : cases) EXPECT_EQ(SampleHalfPoints(c.Size), c.Expected) << c.Size;
  TFormatPalette palette(NoFile());
  const TPaletteSample red = palette.Sample(3);
  EXPECT_EQ(red.Name, "Bold Red");
  EXPECT_TRUE(red.Bold);
  EXPECT_FALSE(red.AutoColor);
  // The sample carries a resolved colour rather than the format's index 6, with AutoColor off.
  EXPECT_EQ(red.Color, 0x0000FFu);
  // "Bold" names no size, so its sample gets the default of 22 half points.
  EXPECT_EQ(palette.Sample(0).HalfPoints, 22);
}

TEST(FormatPaletteTest, TheEditorKeepsASelectionThatTheButtonsFollow) {
  TFormatPalette palette(NoFile());
  TFormatPaletteEditor editor(palette);
  EXPECT_EQ(editor.Selected(), 0);
  EXPECT_FALSE(editor.CanMoveUp());
  // MoveDown swaps the selected format with the next one, the selection follows it, and the
  // palette becomes used.
  editor.MoveDown();
  EXPECT_EQ(editor.Selected(), 1);
  EXPECT_EQ(palette.Name(1), "Bold");
  EXPECT_EQ(palette.Name(0), "Italic");
  EXPECT_EQ(palette.CharFormat(1)[caBold], 1);
  EXPECT_TRUE(palette.Used);
  // Deleting the last selects the one before it.
  editor.Select(palette.Count() - 1);
  editor.DeleteSelected();
  // Deleting "Internet Address" leaves 15 formats, and the selection moves to the new last one.
  EXPECT_EQ(editor.Selected(), palette.Count() - 1);
  EXPECT_EQ(editor.SelectedName(), "Expanded");
  EXPECT_FALSE(editor.CanMoveDown());
  // Deleting a middle one keeps the place.
  editor.Select(2);
  // Index 2 is "Bold Italic" after the earlier swap, so "Bold Red" slides into its place.
  editor.DeleteSelected();
  EXPECT_EQ(editor.Selected(), 2);
  EXPECT_EQ(editor.SelectedName(), "Bold Red");
  // Down to none: nothing selected and the buttons that need one are off.
  while (palette.Count() > 0) editor.DeleteSelected();
  EXPECT_EQ(editor.Selected(), -1);
  EXPECT_FALSE(editor.CanDelete() || editor.CanMoveUp() || editor.CanMoveDown() || editor.CanSave());
  editor.AddNew();
  EXPECT_EQ(editor.SelectedName(), "Format 1");
  // An empty name is ignored and the old one is kept.
  editor.Rename("");
  EXPECT_EQ(editor.SelectedName(), "Format 1");
  editor.Rename("Mine");
  EXPECT_EQ(editor.SelectedName(), "Mine");
  // Reset brings back all 16 defaults and selects the first.
  editor.ResetToDefault();
  EXPECT_EQ(palette.Count(), 16);
  EXPECT_EQ(editor.Selected(), 0);
}

TEST(FormatPaletteTest, APickedFormatIsAddedWithoutItsHighlight) {
  TFormatPalette palette(NoFile());
  TCharFormatAttrs picked;
  ClearCharFormatAttrs(picked);
  picked[caItalic] = 1;
  picked[caHighlight] = 7;
  // The picked format is appended after the 16 defaults and named by NextFormatName. Its highlight
  // is dropped and its other slots are kept.
  const int32_t index = palette.AddFormat(picked);
  EXPECT_EQ(index, 16);
  EXPECT_EQ(palette.Name(index), "Format 1");
  EXPECT_EQ(palette.CharFormat(index)[caItalic], 1);
  EXPECT_EQ(palette.CharFormat(index)[caHighlight], ValueNotSet);
}

TEST(FormatPaletteTest, APaletteWrittenAndReadBackKeepsItsFormats) {
  // The "sub" folder does not exist yet, and the save below must still succeed.
  const std::string file = qmtest::MakeTempSubdir("palette-save") + "/sub/p.fpl";
  {
    TFormatPalette palette(file);
    TFormatPaletteEditor editor(palette);
    editor.AddNew();
    editor.Rename("Big Blue");
    TCharFormatAttrs f;
    ClearCharFormatAttrs(f);
    f[caSize] = 48;
    f[caColor] = 2;
    // The format goes to the editor's selection, which is the new entry at index 16.
    palette.SetCharFormat(editor.Selected(), f);
    ASSERT_TRUE(palette.SaveTo(file));
  }
  TFormatPalette again(file);
  // 16 defaults plus the added one.
  ASSERT_EQ(again.Count(), 17);
  EXPECT_EQ(again.Name(16), "Big Blue");
  EXPECT_EQ(again.CharFormat(16)[caSize], 48);
  EXPECT_EQ(again.CharFormat(16)[caColor], 2);
  // The defaults survive the round trip with their attributes.
  EXPECT_EQ(again.CharFormat(3)[caColor], 6);
  // A file that is no palette reads as the default palette at start, and as an empty one when loaded.
  std::ofstream(file, std::ios::trunc) << "not rich text";
  // The constructor falls back to the defaults. An explicit LoadFrom instead fails and leaves the
  // palette empty.
  EXPECT_EQ(TFormatPalette(file).Count(), 16);
  EXPECT_FALSE(again.LoadFrom(file));
  EXPECT_EQ(again.Count(), 0);
}

TEST(FormatPaletteTest, ThePaletteIsWrittenAtExitOnlyWhenUsedAndAllowed) {
  struct TCase {
    bool Show;
    bool DontSave;
    bool Written;
  };
  // A file is written only when the palette was shown and saving is allowed. A palette that was
  // made but never shown writes nothing.
  const TCase cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
  for (const TCase& c : cases) {
    const std::string file = qmtest::MakeTempSubdir("palette-exit") + "/exit.fpl";
    TFormatPaletteServices& s = FormatPaletteServices();
    // The services are copied so they can be restored for later tests. Clearing ShowWindow keeps a
    // real window from opening.
    const TFormatPaletteServices saved = s;
    s.FileName = [&] { return file; };
    s.DontSaveSettings = [&] { return c.DontSave; };
    s.ShowWindow = nullptr;
    GetFormatPalette();
    if (c.Show) ShowFormatPalette();
    // Freeing the palette is where the exit write happens. Afterwards no palette remains made.
    FreeFormatPalette();
    s = saved;
    EXPECT_EQ(std::filesystem::exists(file), c.Written) << c.Show << c.DontSave;
    EXPECT_EQ(FormatPaletteIfMade(), nullptr);
  }
}

TEST(FormatPaletteTest, TheFileStaysInThePerUserFolderWhateverTheSwitchSays) {
  const std::string folder = sysfiles::DataHomeFolder() + "Quillmar/";
  struct TCase {
    std::string Switch;
    std::string Expected;
  };
  // Only the last name part of the switch is kept, inside the per-user folder. An empty switch, or
  // one whose last part is "..", gives the default file name.
  const TCase cases[] = {
      {"", folder + "Format Palette.fpl"},
      {"mine.fpl", folder + "mine.fpl"},
      {"/etc/passwd", folder + "passwd"},
      {"../../x.fpl", folder + "x.fpl"},
      {"dir/..", folder + "Format Palette.fpl"},
  };
  for (const TCase& c : cases) EXPECT_EQ(PaletteFilePath(c.Switch), c.Expected) << c.Switch;
}

}  // namespace
