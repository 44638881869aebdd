/*
 * Drives the page format and page numbering dialog models without a window. The page format model
 * shows TPageParams in twips as text in the unit that the MeasurementSystem hook returns. It
 * matches the paper against the predefined sizes, swaps sides on orientation, and checks each edit
 * at OK, reporting the control and the tab. Typed text that is invalid or out of range stays shown
 * while the other controls change, and the last valid value is kept. The page numbering tests
 * cover the same rule for its two number edits, the number forms, and the EditPageNumbering flow
 * through its service hooks.
 */
#include "dialogs/page_format.h"

#include <gtest/gtest.h>

#include "foundation/measurements.h"
#include "foundation/services.h"
#include "document/painting.h"
#include "dialogs/page_numbering.h"

namespace {

// Points: whole hundredths for every twip count that is a multiple of 20.
class PageFormatTest : public ::testing::Test {
 protected:
  // Each test sees points from the measurement hook, and a point is 20 twips, for example 612 pt =
  // 12240 twips.
  TScopedOverride<std::function<int()>> Unit{MeasurementsServices().MeasurementSystem, [] { return int(msPoints); }};
  TMeasurementsManager Units;
  TPredefinedPageInfos Sizes;
  // A default TPageParams is Letter in portrait, 612 by 792 pt with a 90 pt left margin, as the
  // first test reads back.
  static TPageParams Letter() { return TPageParams{}; }
  // The list entry at SizeIndex, which is where the list shows the paper currently matched.
  std::string Name(const TPageFormatModel& m) const { return m.SizeNames()[size_t(m.SizeIndex())]; }
};

TEST_F(PageFormatTest, TheEditsShowTheParametersInTheUnitAndTheListTheMatchingPaper) {
  TPageFormatModel m(Letter(), Units, Sizes);
  EXPECT_EQ(m.Edit(TPageFormatModel::eWidth).Text(), "612 pt");
  EXPECT_EQ(m.Edit(TPageFormatModel::eLeft).Text(), "90 pt");
  EXPECT_EQ(Name(m), "Letter, 8 1/2- by 11-inches");
  // The list has 34 entries, and the last one is "custom".
  EXPECT_EQ(m.SizeNames().size(), 34u);
  EXPECT_EQ(m.SizeNames().back(), "custom");
}

TEST_F(PageFormatTest, OrientationAndPaperChoicesSwapAndKeepTheName) {
  TPageFormatModel m(Letter(), Units, Sizes);
  // Landscape swaps width and height. The swapped Letter still matches, so its name stays.
  m.ChooseOrientation(true);
  EXPECT_EQ(m.Result().PaperWidth, 15840);
  EXPECT_EQ(m.Result().PaperHeight, 12240);
  EXPECT_EQ(Name(m), "Letter, 8 1/2- by 11-inches");
  m.ChooseSize(2);  // A4, laid on its side
  EXPECT_EQ(m.Result().PaperWidth, 16838);
  EXPECT_EQ(m.Result().PaperHeight, 11905);
  EXPECT_EQ(m.SizeIndex(), 2);
  // A size of its own shows "custom"; choosing "custom" changes nothing.
  m.Type(TPageFormatModel::eWidth, "700 pt");
  EXPECT_EQ(m.Result().PaperWidth, 14000);
  EXPECT_EQ(Name(m), "custom");
  m.ChooseSize(int(m.SizeNames().size()) - 1);
  EXPECT_EQ(m.Result().PaperWidth, 14000);
  EXPECT_EQ(m.Result().PaperHeight, 11905);
  // Going back to portrait swaps the custom size again.
  m.ChooseOrientation(false);
  EXPECT_EQ(m.Result().PaperWidth, 11905);
  EXPECT_EQ(m.Result().PaperHeight, 14000);
}

TEST_F(PageFormatTest, OkRefusesTheFirstBadEditOnItsPage) {
  struct TCase {
    int Edit;
    std::string Text;
    int32_t Message;  // 0: accepted
    int Page;
  };
  // Letter: width 612 pt (a left margin up to 244.8 pt), height 792 pt.
  const TCase cases[] = {
      {TPageFormatModel::eLeft, "244 pt", 0, 0},
      {TPageFormatModel::eLeft, "245 pt", MsgValueRange, TPageFormatModel::pgMargins},
      {TPageFormatModel::eTop, "316 pt", 0, 0},
      {TPageFormatModel::eBottom, "317 pt", MsgValueRange, TPageFormatModel::pgMargins},
      {TPageFormatModel::eRight, "wide", MsgInvalidValue, TPageFormatModel::pgMargins},
      {TPageFormatModel::eWidth, "71 pt", MsgValueRange, TPageFormatModel::pgPageSize},
      {TPageFormatModel::eHeight, "1585 pt", MsgValueRange, TPageFormatModel::pgPageSize},
      {TPageFormatModel::eHeight, "1584 pt", 0, 0},
  };
  for (const TCase& c : cases) {
    // A fresh model for each case means only the one typed edit can be wrong. An accepted case
    // gives MessageId 0.
    TPageFormatModel m(Letter(), Units, Sizes);
    m.Type(c.Edit, c.Text);
    const TDlgError error = m.Validate();
    EXPECT_EQ(error.MessageId, c.Message) << c.Text;
    if (c.Message) {
      EXPECT_EQ(error.Control, c.Edit);
      EXPECT_EQ(error.Page, c.Page);
    }
  }
}

TEST_F(PageFormatTest, AnInvalidTextStaysWhileOtherControlsChange) {
  TPageFormatModel m(Letter(), Units, Sizes);
  m.Type(TPageFormatModel::eLeft, "9x");
  m.ChooseOrientation(true);
  EXPECT_EQ(m.Edit(TPageFormatModel::eLeft).Text(), "9x");
  // The margin keeps the 1800 twips (90 pt) it had before "9x" was typed.
  EXPECT_EQ(m.Result().MarginLeft, 1800);
  // A margin that fits the narrower paper no more is shown as it is and refused at OK.
  TPageFormatModel n(Letter(), Units, Sizes);
  // 300 pt fits the 792 pt height but not the 612 pt height in landscape. Turning back to portrait
  // makes it valid again, and Validate then reports control -1.
  n.Type(TPageFormatModel::eTop, "300 pt");
  EXPECT_FALSE(n.Validate());
  n.ChooseOrientation(true);
  EXPECT_EQ(n.Edit(TPageFormatModel::eTop).Text(), "300 pt");
  EXPECT_EQ(n.Validate().Control, TPageFormatModel::eTop);
  n.ChooseOrientation(false);
  EXPECT_EQ(n.Validate().Control, -1);
}

TEST_F(PageFormatTest, AHalfTypedEditKeepsItsTextWhileTheOthersFollowAndUntouchedValuesComeBackExactly) {
  constexpr int Landscape = -1;
  struct TStep {
    int Edit;  // or Landscape
    const char* Text;
  };
  struct TCase {
    const char* Name;
    int Unit;
    std::vector<TStep> Steps;
    std::vector<std::pair<int, std::string>> Shown;  // edit, text
    TPageParams Result;                             // the fields compared below
    int Refused;                                    // the edit OK refuses, -1 none
  };
  // The expected results: turned is Letter in landscape, wide is 700 pt, narrow is 500 pt with the
  // refused 240 pt left margin stored, and metric is a typed 20 cm.
  TPageParams turned = Letter();
  std::swap(turned.PaperWidth, turned.PaperHeight);
  turned.Orientation = 1;
  TPageParams wide = Letter();
  wide.PaperWidth = 14000;
  TPageParams narrow = Letter();
  narrow.PaperWidth = 10000;
  // 240 pt is 4800 twips. It is stored even though OK refuses it on the narrower paper.
  narrow.MarginLeft = 4800;
  TPageParams metric = Letter();
  // 20 cm is 20 / 2.54 × 1440 ≈ 11338.6 twips, rounded to 11339. The margins nobody typed must
  // come back at their exact twips, even though the centimetre text rounds them.
  metric.PaperWidth = 11339;  // 20 cm
  const TCase cases[] = {
      {"the paper turns under a half-typed margin", msPoints, {{TPageFormatModel::eLeft, "9x"}, {Landscape, ""}},
       {{TPageFormatModel::eLeft, "9x"}, {TPageFormatModel::eWidth, "792 pt"}, {TPageFormatModel::eHeight, "612 pt"}},
       turned, TPageFormatModel::eLeft},
      {"a typed width leaves a half-typed margin and shows the others", msPoints,
       {{TPageFormatModel::eTop, "4x"}, {TPageFormatModel::eWidth, "700 pt"}},
       {{TPageFormatModel::eTop, "4x"}, {TPageFormatModel::eWidth, "700 pt"}, {TPageFormatModel::eLeft, "90 pt"}}, wide,
       TPageFormatModel::eTop},
      {"a margin the narrower paper cannot take keeps its text", msPoints,
       {{TPageFormatModel::eLeft, "240 pt"}, {TPageFormatModel::eWidth, "500 pt"}},
       {{TPageFormatModel::eLeft, "240 pt"}, {TPageFormatModel::eWidth, "500 pt"}}, narrow, TPageFormatModel::eLeft},
      {"margins the unit rounds come back as they were", msCentimeters, {{TPageFormatModel::eWidth, "20"}}, {}, metric, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // This override nests inside the fixture's points override and sets the unit for this case
    // only.
    TScopedOverride<std::function<int()>> unit{MeasurementsServices().MeasurementSystem, [&c] { return c.Unit; }};
    TPageFormatModel m(Letter(), Units, Sizes);
    for (const TStep& step : c.Steps) {
      if (step.Edit == Landscape) m.ChooseOrientation(true);
      else m.Type(step.Edit, step.Text);
    }
    for (const auto& [edit, text] : c.Shown) EXPECT_EQ(m.Edit(edit).Text(), text) << edit;
    const TPageParams& r = m.Result();
    EXPECT_EQ(r.PaperWidth, c.Result.PaperWidth);
    EXPECT_EQ(r.PaperHeight, c.Result.PaperHeight);
    EXPECT_EQ(r.Orientation, c.Result.Orientation);
    EXPECT_EQ(std::vector<int32_t>({r.MarginTop, r.MarginBottom, r.MarginLeft, r.MarginRight}),
              std::vector<int32_t>({c.Result.MarginTop, c.Result.MarginBottom, c.Result.MarginLeft, c.Result.MarginRight}));
    EXPECT_EQ(m.Validate().Control, c.Refused);
  }
}

// The defaults start at 5 and 2. Invalid text, a value out of range or an empty edit keeps the
// last valid value and its text, while a valid text typed in the other edit takes effect.
TEST(PageNumberingTest, AHalfTypedNumberStaysWhileTheOtherIsTyped) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<int, std::string>> Typed;
    std::string StartText, HideText;
    int32_t StartFrom, HideNums;
  };
  const TCase cases[] = {
      {"letters in the first number", {{TPageNumberingModel::eStartFrom, "4x"}, {TPageNumberingModel::eHideNums, "3"}},
       "4x", "3", 5, 3},
      {"a number out of range", {{TPageNumberingModel::eHideNums, "-2"}, {TPageNumberingModel::eStartFrom, "7"}}, "7",
       "-2", 7, 2},
      {"an emptied edit", {{TPageNumberingModel::eStartFrom, ""}, {TPageNumberingModel::eHideNums, "1"}}, "", "1", 5, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPageNumDefaults settings;
    settings.StartFrom = 5;
    settings.HideNums = 2;
    TPageNumberingModel m(settings);
    for (const auto& [edit, text] : c.Typed) m.Type(edit, text);
    EXPECT_EQ(m.Edit(TPageNumberingModel::eStartFrom).Text(), c.StartText);
    EXPECT_EQ(m.Edit(TPageNumberingModel::eHideNums).Text(), c.HideText);
    EXPECT_EQ(m.Settings().StartFrom, c.StartFrom);
    EXPECT_EQ(m.Settings().HideNums, c.HideNums);
  }
}

TEST(PageNumberingTest, NumberFormsAndTheirListItems) {
  struct TCase {
    int32_t Number, Format;
    std::string Text;
  };
  // Format 0 is decimal, 1 lower-case Roman, 2 upper-case Roman, 3 lower-case letters and 4
  // upper-case letters. After z the letters double, so 27 gives "aa" and 28 gives "BB". Zero has
  // no Roman form and gives an empty text.
  const TCase cases[] = {{28, 4, "BB"}, {4, 1, "iv"}, {0, 2, ""}, {27, 3, "aa"}, {12, 0, "12"}, {1994, 2, "MCMXCIV"}};
  for (const TCase& c : cases) EXPECT_EQ(FormatPageNumber(c.Number, c.Format), c.Text) << c.Number << "/" << c.Format;
  const std::vector<std::string> items = TPageNumberingModel::FormatItems();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0], "1, 2, 3, 4, 5, 6, 7, \x85");
  EXPECT_EQ(items[2], "I, II, III, IV, V, VI, VII, \x85");
  EXPECT_EQ(items[3], "a, b, c, d, e, f, g, \x85");
}

TEST(PageNumberingTest, OkCopiesTheValuesMarksThemChangedAndRefreshesTheWindows) {
  TOptions options;
  int refreshed = 0;
  TPageNumberingDialogServices& s = PageNumberingDialogServices();
  // The global page numbering hooks are replaced for this test, and the Show hook acts as the
  // user.
  TScopedOverride<TPageNumberingDialogServices> hooks{s, TPageNumberingDialogServices{}};
  s.RefreshAllDocuments = [&] { ++refreshed; };
  s.Show = [](TPageNumberingModel& m) {
    // Unchecked, the details are off but keep their values.
    EXPECT_FALSE(m.DetailsEnabled());
    m.SetProvideNum(true);
    m.ChoosePosition(1);
    m.ChooseAlignment(4);
    m.ChooseFormat(2);
    m.Type(TPageNumberingModel::eStartFrom, "3");
    m.Type(TPageNumberingModel::eHideNums, "-1");
    const TDlgError error = m.Validate();
    EXPECT_EQ(error.Control, TPageNumberingModel::eHideNums);
    EXPECT_EQ(error.MessageId, MsgValueRange);
    m.Type(TPageNumberingModel::eHideNums, "2");
    return m.Validate().Ok();
  };
  ASSERT_TRUE(EditPageNumbering(options));
  // The fields come in the order the Show hook set them: on, position 1, alignment 4, format 2,
  // start 3, hide 2.
  const TPageNumDefaults expected{true, 1, 4, 2, 3, 2};
  EXPECT_EQ(options.PageNum, expected);
  EXPECT_TRUE(options.PageNumChanged);
  EXPECT_EQ(refreshed, 1);
  // Cancel leaves everything.
  s.Show = [](TPageNumberingModel& m) {
    m.SetProvideNum(false);
    return false;
  };
  options.PageNumChanged = false;
  // Cancel drops the model's changes, leaves PageNumChanged false and refreshes nothing.
  EXPECT_FALSE(EditPageNumbering(options));
  EXPECT_EQ(options.PageNum, expected);
  EXPECT_FALSE(options.PageNumChanged);
  EXPECT_EQ(refreshed, 1);
}

}  // namespace
