/*
 * Drives the small dialogs' models directly, with no window shown: picture size, font scaling,
 * date and time formats, paste special, document properties and window activation. Where a
 * function would show a dialog, a TScopedOverride replaces its Show service with a lambda. The
 * lambda acts on the model as a user would and returns whether OK was pressed, and the override
 * puts the service back when it goes out of scope. The test then reads the result from the model
 * or from the variables the caller passed in.
 */
#include <gtest/gtest.h>

#include "foundation/measurements.h"
#include "foundation/services.h"
#include "document/document.h"
#include "dialogs/activate_window.h"
#include "dialogs/date_time.h"
#include "dialogs/doc_properties.h"
#include "dialogs/paste_special.h"
#include "dialogs/picture_size.h"
#include "dialogs/scale_font.h"

namespace {

// Shared by the picture size tests so that every size reads and converts in points.
class PictureSizeTest : public ::testing::Test {
 protected:
  // Declared before Units, so the point system is already in force while Units is built and is
  // undone only after Units is destroyed.
  TScopedOverride<std::function<int()>> Unit{MeasurementsServices().MeasurementSystem, [] { return int(msPoints); }};
  TMeasurementsManager Units;
};

TEST_F(PictureSizeTest, SizesRangeFromFivePercentToTenTimesAndFollowTheScales) {
  // Sizes are in twips at 20 per point, so 2880 by 1440 is 144 by 72 pt, with both scales at 100%.
  TPictureSizeModel m({2880, 1440, 100, 100}, Units);
  const TUpDownValue& width = m.Edit(TPictureSizeModel::eWidth);
  // The width edit spans 5% to 1000% of the picture: 2880 * 5 / 100 = 144 and 2880 * 10 = 28800
  // twips.
  EXPECT_EQ(width.Min, Units.TwipsToUnits(144));
  EXPECT_EQ(width.Max, Units.TwipsToUnits(28800));
  EXPECT_EQ(m.OriginalSizeText(), "Original size: width = 144 pt, height = 72 pt");
  struct TStep {
    int Edit;
    std::string Text;
    TPictureSize Expected;
    std::string WidthText, HeightText;
  };
  // Each step starts from the state the previous one left. 72 pt of 144 pt makes ScaleX 50, and
  // ScaleY 250 makes 72 * 2.5 = 180 pt. 100 pt of 72 pt is 138.9%, rounded to 139. 1001 is above
  // the 1000 ceiling and leaves everything as it was.
  const TStep steps[] = {
      {TPictureSizeModel::eWidth, "72 pt", {2880, 1440, 50, 100}, "72 pt", "72 pt"},
      {TPictureSizeModel::eScaleY, "250", {2880, 1440, 50, 250}, "72 pt", "180 pt"},
      {TPictureSizeModel::eHeight, "100 pt", {2880, 1440, 50, 139}, "72 pt", "100 pt"},
      // A value out of range changes nothing and is refused at OK.
      {TPictureSizeModel::eScaleX, "1001", {2880, 1440, 50, 139}, "72 pt", "100 pt"},
  };
  for (const TStep& s : steps) {
    m.Type(s.Edit, s.Text);
    EXPECT_EQ(m.Result(), s.Expected) << s.Text;
    EXPECT_EQ(m.Edit(TPictureSizeModel::eWidth).Text(), s.WidthText) << s.Text;
    EXPECT_EQ(m.Edit(TPictureSizeModel::eHeight).Text(), s.HeightText) << s.Text;
  }
  // The refused scale is the control Validate points to.
  EXPECT_EQ(m.Validate().Control, TPictureSizeModel::eScaleX);
  m.Type(TPictureSizeModel::eScaleX, "33");
  EXPECT_TRUE(m.Validate().Ok());
  // 33% of 144 pt is 47.52 pt, shown to one decimal.
  EXPECT_EQ(m.Edit(TPictureSizeModel::eWidth).Text(), "47.5 pt");
}

TEST_F(PictureSizeTest, APictureWithoutSizeKeepsItsScalesAndNeverDivides) {
  // With no width or height there is nothing to take a percentage of. The size edits are off and
  // typed sizes leave the scales alone, while the scale edits still take effect.
  TPictureSizeModel m({0, 0, 120, 80}, Units);
  EXPECT_FALSE(m.SizeEditEnabled(TPictureSizeModel::eWidth));
  EXPECT_FALSE(m.SizeEditEnabled(TPictureSizeModel::eHeight));
  m.Type(TPictureSizeModel::eWidth, "0 pt");
  m.Type(TPictureSizeModel::eHeight, "10 pt");
  EXPECT_EQ(m.Result(), (TPictureSize{0, 0, 120, 80}));
  EXPECT_TRUE(m.Validate().Ok());
  m.Type(TPictureSizeModel::eScaleY, "300");
  EXPECT_EQ(m.Result().ScaleY, 300);
}

TEST_F(PictureSizeTest, AnUnfinishedTextStaysWhileTheOtherEditsFollow) {
  TPictureSizeModel m({2880, 1440, 100, 100}, Units);
  // "2x" does not parse as a scale, so the model keeps the text as typed and ScaleY stays at 100,
  // as the 72 pt height below shows.
  m.Type(TPictureSizeModel::eScaleY, "2x");
  m.Type(TPictureSizeModel::eScaleX, "50");
  EXPECT_EQ(m.Edit(TPictureSizeModel::eWidth).Text(), "72 pt");
  EXPECT_EQ(m.Edit(TPictureSizeModel::eScaleY).Text(), "2x") << "a refresh keeps the text being typed elsewhere";
  EXPECT_EQ(m.Edit(TPictureSizeModel::eHeight).Text(), "72 pt");
  // The unparsed text is what blocks OK.
  EXPECT_EQ(m.Validate().Control, TPictureSizeModel::eScaleY);
  m.Type(TPictureSizeModel::eScaleY, "25");
  // Height follows the now valid scale: 72 pt * 25% = 18 pt.
  EXPECT_EQ(m.Edit(TPictureSizeModel::eHeight).Text(), "18 pt");
  EXPECT_TRUE(m.Validate().Ok());
}

TEST(ScaleFontTest, OnlyAFactorOtherThanAHundredCounts) {
  struct TCase {
    std::string Typed;
    bool Ok;          // the user pressed OK
    bool Result;
    int32_t Percent;  // what the caller then holds
    int32_t Last;
  };
  // Every case starts with percent 200 and last 7, so a field left alone keeps its start value.
  // Only an accepted factor other than 100 returns true and updates percent. 100 updates only
  // last, and Cancel or 0 changes neither.
  const TCase cases[] = {
      {"150", true, true, 150, 150},
      {"100", true, false, 200, 100},
      {"150", false, false, 200, 7},
      {"0", true, false, 200, 7},
      {"1000", true, true, 1000, 1000},
  };
  for (const TCase& c : cases) {
    // Installed afresh for each case and restored at the end of the iteration. The lambda first
    // checks that the edit opens on the caller's percent.
    TScopedOverride<std::function<bool(TScaleFontModel&)>> show{ScaleFontDialogServices().Show,
                                                               [&](TScaleFontModel& m) {
                                                                 EXPECT_EQ(m.Edit().Text(), "200%");
                                                                 m.Type(c.Typed);
                                                                 return c.Ok;
                                                               }};
    int32_t percent = 200, last = 7;
    EXPECT_EQ(ShowScaleFontDialog(percent, last), c.Result) << c.Typed;
    EXPECT_EQ(percent, c.Percent) << c.Typed;
    EXPECT_EQ(last, c.Last) << c.Typed;
  }
}

// TDateTimeChoice reads as default date format, default time format and last selected row, as the
// checks below show.
TEST(DateTimeTest, TheButtonsMarkTheSelectedFormatAsADefault) {
  const std::vector<std::string> samples{"16/12/26", "16/12/2026", "Wed, 16 December 2026"};
  TDateTimeChoice choice{0, 2, 7};  // a last choice beyond the list starts at the first
  TScopedOverride<std::function<bool(TDateTimeModel&)>> show{DateTimeDialogServices().Show, [](TDateTimeModel& m) {
                                                               EXPECT_EQ(m.Selected(), 0);
                                                               m.Select(1);
                                                               m.MakeDefaultTime();
                                                               m.Select(2);
                                                               m.MakeDefaultDate();
                                                               EXPECT_TRUE(m.IsDefaultDate(2) && m.IsDefaultTime(1));
                                                               return true;
                                                             }};
  ASSERT_TRUE(ShowDateTimeDialog(samples, choice));
  // The buttons set default date 2 and default time 1, and the last row selected was 2.
  EXPECT_EQ(choice, (TDateTimeChoice{2, 1, 2}));
}

TEST(DateTimeTest, EveryFormatIsARowOfItsOwnEvenWhenTwoReadAlike) {
  // Formats 1 and 3 read as 0 does today, and 4 as 2 but for a blank: each is still a choice.
  const std::vector<std::string> samples{"16/12/26", "16/12/26", "Wed 16", "16/12/26", "Wed 16 ", "14:05"};
  // Stored is the choice the model starts from. The Chosen rows are selected in turn before the
  // optional default time button.
  struct TCase {
    const char* Name;
    TDateTimeChoice Stored;
    std::vector<int32_t> Chosen;  // rows the user picks, in order
    bool MakeDefaultTime;
    TDateTimeChoice Result;
  };
  // With six samples, -1, 99 and 6 all fall outside rows 0 to 5, and each becomes 0.
  const TCase cases[] = {
      {"the stored choices are kept", {3, 4, 1}, {}, false, {3, 4, 1}},
      {"a twin of an earlier row is chosen as itself", {0, 5, 0}, {3}, false, {0, 5, 3}},
      {"a twin becomes the default time format", {0, 5, 0}, {1, 4}, true, {0, 4, 4}},
      {"choices out of the table fall back to the first", {-1, 99, 6}, {}, false, {0, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDateTimeModel m(samples, c.Stored);
    EXPECT_EQ(m.Samples(), samples);
    EXPECT_EQ(m.Selected(), m.Choice().LastDateFmt);
    for (int32_t row : c.Chosen) m.Select(row);
    if (c.MakeDefaultTime) m.MakeDefaultTime();
    EXPECT_EQ(m.Choice(), c.Result);
    // Exactly one row answers to each default, found by index, so a twin that reads the same is
    // not marked with it.
    for (int32_t format = 0; format < int32_t(samples.size()); ++format) {
      EXPECT_EQ(m.IsDefaultDate(format), format == c.Result.DefDateFmt) << format;
      EXPECT_EQ(m.IsDefaultTime(format), format == c.Result.DefTimeFmt) << format;
    }
  }
}

TEST(PasteSpecialTest, TheListFollowsTheClipboardAndOkNeedsSomethingToPaste) {
  TClipboardOffer offer;
  // The model reads the offer through the callback, and the test calls Rebuild after each change
  // to it. The second argument is the format selected when the clipboard offers it, here the third
  // row.
  TPasteSpecialModel m([&] { return offer; }, 0xC100);
  EXPECT_TRUE(m.Items().empty());
  EXPECT_FALSE(m.OkEnabled());
  offer = {{{1, "Plain Text"}, {13, "Plain UNICODE Text"}, {0xC100, "Rich Text Format"}}, true};
  m.Rebuild();
  EXPECT_EQ(m.Selected(), 2);
  EXPECT_TRUE(m.OkEnabled());
  // Without the preferred format, the first row, format 1, is selected.
  offer = {{{1, "Plain Text"}, {13, "Plain UNICODE Text"}}, true};
  m.Rebuild();
  EXPECT_EQ(m.Selected(), 0);
  EXPECT_EQ(m.Format(), 1);
  // The false flag keeps OK off even though a row is listed.
  offer = {{{2, "Bitmap"}}, false};
  m.Rebuild();
  EXPECT_FALSE(m.OkEnabled());
  // OK is then refused by the check every dialog's OK runs, with no box to show.
  const TDlgError refused = m.Validate();
  // A TDlgError is true when OK is refused.
  EXPECT_TRUE(refused);
  EXPECT_TRUE(refused.Asked);
  offer = {{{1, "Plain Text"}}, true};
  m.Rebuild();
  EXPECT_FALSE(m.Validate());
}

TEST(DocPropertiesTest, OkStoresTheFieldsCutToTheirLengthAndCancelLeavesThem) {
  // Cancel must leave the caller's fields as they were even though the lambda wrote a new title.
  TDocumentProperties p{"Old", "", "", "", ""};
  {
    TScopedOverride<std::function<bool(TDocumentProperties&)>> show{DocPropertiesDialogServices().Show,
                                                                    [](TDocumentProperties& e) {
                                                                      e.Title = "New";
                                                                      return false;
                                                                    }};
    EXPECT_FALSE(EditDocumentProperties(p));
    EXPECT_EQ(p.Title, "Old");
  }
  TScopedOverride<std::function<bool(TDocumentProperties&)>> show{DocPropertiesDialogServices().Show,
                                                                  [](TDocumentProperties& e) {
                                                                    e.Title = "Annual report";
                                                                    e.Comments = "line one\r\nline two";
                                                                    // 2047 bytes plus two more is one over what is kept,
                                                                    // so the stored keywords end at 2048 bytes with the
                                                                    // last byte cut.
                                                                    e.Keywords = std::string(2047, 'k') + "\xA9\xA9";
                                                                    return true;
                                                                  }};
  ASSERT_TRUE(EditDocumentProperties(p));
  EXPECT_EQ(p.Title, "Annual report");
  // The CR LF pair becomes two spaces.
  EXPECT_EQ(p.Comments, "line one  line two");
  EXPECT_EQ(p.Keywords, std::string(2047, 'k') + "\xA9");
  TDocument doc(TDocumentKind::Headless);
  // Properties that differ from the document's make Set report true and mark the document
  // modified. Setting the same ones again reports false and leaves the flag clear.
  EXPECT_TRUE(SetDocumentProperties(doc, p));
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(GetDocumentProperties(doc), p);
  doc.SetModified(false);
  EXPECT_FALSE(SetDocumentProperties(doc, p));
  EXPECT_FALSE(doc.IsModified());
}

TEST(ActivateWindowTest, TheChoiceIsAlwaysOneOfTheWindows) {
  // Chosen is what the scripted list hands back. A cancel or an index outside the captions leaves
  // the start index, here 1, in place.
  struct TCase {
    std::vector<std::string> Captions;
    int Start;
    int Chosen;  // what the list reports
    bool Ok;
    int Expected;
  };
  const TCase cases[] = {
      {{"a.rtf", "b.rtf"}, 1, 0, true, 0},
      {{"a.rtf", "b.rtf"}, 1, 5, true, 1},
      {{"a.rtf", "b.rtf"}, 1, 0, false, 1},
      {{}, 0, 0, true, 0},
  };
  for (const TCase& c : cases) {
    TScopedOverride<std::function<bool(const std::vector<std::string>&, int&)>> show{
        ActivateWindowDialogServices().Show, [&](const std::vector<std::string>&, int& selected) {
          EXPECT_EQ(selected, c.Start);
          selected = c.Chosen;
          return c.Ok;
        }};
    int selected = c.Start;
    ActivateWindowDialog(c.Captions, selected);
    EXPECT_EQ(selected, c.Expected);
  }
}

}  // namespace
