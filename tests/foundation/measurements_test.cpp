/*
 * Checks integer rounding helpers, conversions between twips and hundredths of centimetres,
 * inches, points and picas, the eighths encoding, the measurements manager and the paper-size
 * list. Messages supplies the strings requested by id: unit suffixes from 3400, the paper count at
 * 3600, and one 'width;height;code;name' entry per id from 3620. The manager takes its system from
 * a scoped override of MeasurementsServices().MeasurementSystem when one is installed. Without one
 * it uses the options held by OptionsHolder, and without those it uses centimetres.
 */
#include "foundation/measurements.h"

#include <climits>
#include <functional>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "foundation/int_math.h"
#include "foundation/options.h"
#include "foundation/services.h"

namespace {

TEST(IntMath, RoundAndMulDivTreatTiesDifferently) {
  struct Case {
    long double value;  // RoundTiesToEven's argument, also a / c for MulDiv
    int32_t a, b, c;
    int64_t round;
    int32_t mulDiv;
  };
  // RoundTiesToEven sends halves to the even neighbour (2.5 to 2, -7.5 to -8), while MulDiv sends
  // them away from zero (5*1/2 to 3, 5*1/-2 to -3, 5*3/-2 to -8); non-ties such as 1.25 agree.
  const Case cases[] = {
      {0.5L, 1, 1, 2, 0, 1},     {1.5L, 3, 1, 2, 2, 2},     {2.5L, 5, 1, 2, 2, 3},     {3.5L, 7, 1, 2, 4, 4},
      {-0.5L, -1, 1, 2, 0, -1},  {-2.5L, 5, 1, -2, -2, -3}, {-2.5L, -5, 1, 2, -2, -3}, {1.25L, 5, 1, 4, 1, 1},
      {0.75L, 3, 1, 4, 1, 1},    {-7.5L, 5, 3, -2, -8, -8}, {2.0L / 3, 2, 1, 3, 1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundTiesToEven(c.value), c.round) << double(c.value);
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.mulDiv) << c.a << "*" << c.b << "/" << c.c;
  }
}

TEST(IntMath, MulDivKeepsTheWideProductAndReportsFailures) {
  EXPECT_EQ(MulDiv(INT_MAX, INT_MAX, INT_MAX), INT_MAX);  // the product needs 62 bits
  EXPECT_EQ(MulDiv(100000, 100000, 1000), 10000000);
  // Division by zero and a quotient beyond the int32 range both give -1.
  EXPECT_EQ(MulDiv(7, 1, 0), -1);
  EXPECT_EQ(MulDiv(INT_MAX, 2, 1), -1);
}

TEST(Measurements, ConversionsRoundTiesToEven) {
  struct Case {
    const char* name;
    int32_t (*convert)(int32_t);
    int32_t in, out;
  };
  // Results are in hundredths of the unit: 1440 twips is one inch, so 36 twips is 2.5 and rounds
  // to 2, 108 is 7.5 and rounds to 8, and 720 twips is 720*254/1440 = 127 hundredths of a
  // centimetre.
  const Case cases[] = {
      {"cm", TwipsToCentimeters, 567, 100},  {"cm", TwipsToCentimeters, 720, 127},
      {"in", TwipsToInches, 1440, 100},      {"in", TwipsToInches, 36, 2},      // 2.5
      {"in", TwipsToInches, 108, 8},         {"in", TwipsToInches, -36, -2},    // 7.5, -2.5
      {"in", TwipsToInches, -108, -8},       {"in", TwipsToInches, 7, 0},
      {"pt", TwipsToPoints, 1440, 7200},     {"pt", TwipsToPoints, -3, -15},
      {"pi", TwipsToPicas, 1440, 600},       {"pi", TwipsToPicas, 6, 2},        // 2.5
      {"pi", TwipsToPicas, 18, 8},           {"pi", TwipsToPicas, 30, 12},      // 7.5, 12.5
      {"cm->", CentimetersToTwips, 100, 567}, {"cm->", CentimetersToTwips, 254, 1440},
      {"in->", InchesToTwips, 100, 1440},    {"in->", InchesToTwips, -25, -360},
      {"pt->", PointsToTwips, 7200, 1440},   {"pt->", PointsToTwips, 1000, 200},
      {"pi->", PicasToTwips, 600, 1440},     {"pi->", PicasToTwips, 25, 60},
  };
  for (const auto& c : cases) EXPECT_EQ(c.convert(c.in), c.out) << c.name << " " << c.in;
}

TEST(Measurements, LargeTwipsDoNotOverflowTheProduct) {
  // 30000000*100/1440 is 2083333.3, which rounds to 2083333.
  EXPECT_EQ(TwipsToInches(30000000), 2083333);  // 30e6 x 100 exceeds 32 bits
  // One twip is 5 hundredths of a point, so the exact result would be five times INT_MAX.
  EXPECT_EQ(TwipsToPoints(INT_MAX), INT_MAX);    // clamped, not wrapped
}

TEST(Measurements, EighthsOfNegativeValuesCarryAnOffsetOfSeven) {
  // Negative values encode as n*8-7: -1 gives -15, -2 gives -23, -10 gives -87.
  const std::pair<int32_t, int32_t> to[] = {{0, 0}, {1, 8}, {5, 40}, {-1, -15}, {-2, -23}, {-10, -87}};
  for (auto [in, out] : to) EXPECT_EQ(ToEighths(in), out) << in;
  const std::pair<int32_t, int32_t> from[] = {{0, 0}, {3, 0},   {4, 1},   {7, 1},  {8, 1},  {12, 2},
                                              {-1, 1}, {-2, 1}, {-3, 0}, {-10, 0}, {-11, -1}, {-23, -2}};
  // Small negative inputs need not decode to negatives (-1 and -2 give 1); what must hold is the
  // round trip checked next for every value from -2000 to 2000.
  for (auto [in, out] : from) EXPECT_EQ(FromEighths(in), out) << in;
  for (int32_t n = -2000; n <= 2000; ++n) ASSERT_EQ(FromEighths(ToEighths(n)), n) << n;
}

// Entry 3653, with -1 sizes, is the custom size; 3623, the C Sheet, carries code 0.
const std::map<int, std::string> Messages = {
    {3400, " cm"}, {3420, "''"}, {3440, " pt"}, {3460, " pi"},
    {3600, "34"},
    {3620, "12240;15840;1;Letter, 8 1/2- by 11-inches"},     {3621, "12240;20160;5;Legal, 8 1/2- by 14-inches"},
    {3622, "11905;16838;9;A4 Sheet, 210- by 297-mm"},        {3623, "24480;31680;0;C Sheet, 17- by 22-inches"},
    {3624, "15840;24480;3;Tabloid, 11- by 17-inches"},       {3625, "24480;15840;4;Ledger, 17- by 11-inches"},
    {3626, "7920;12240;6;Statement, 5 1/2- by 8 1/2-inches"}, {3627, "10440;15120;7;Executive, 7 1/4- by 10 1/2-inches"},
    {3628, "16838;23811;8;A3 sheet, 297- by 420-mm"},        {3629, "8391;11905;11;A5 sheet, 148- by 210-mm"},
    {3630, "14173;20069;12;B4 sheet, 250- by 354-mm"},       {3631, "10318;14570;13;B5 sheet, 182- by 257-mm"},
    {3632, "12240;18720;14;Folio, 8 1/2- by 13-inch"},       {3633, "12189;15591;15;Quarto, 215- by 275-mm"},
    {3634, "5580;12780;19;#9 Envelope, 3 7/8- by 8 7/8-inches"},
    {3635, "5940;13680;20;#10 Envelope, 4 1/8- by 9 1/2-inches"},
    {3636, "6480;14940;21;#11 Envelope, 4 1/2- by 10 3/8-inches"},
    {3637, "6840;15840;22;#12 Envelope, 4 3/4- by 11-inches"},
    {3638, "7200;16560;23;#14 Envelope, 5- by 11 1/2-inches"}, {3639, "6236;12472;27;DL Envelope, 110- by 220-mm"},
    {3640, "9184;12983;28;C5 Envelope, 162- by 229-mm"},     {3641, "18369;25965;29;C3 Envelope, 324- by 458-mm"},
    {3642, "12983;18369;30;C4 Envelope, 229- by 324-mm"},    {3643, "6463;9184;31;C6 Envelope, 114- by 162-mm"},
    {3644, "6463;12983;32;C65 Envelope, 114- by 229-mm"},    {3645, "14173;20013;33;B4 Envelope, 250- by 353-mm"},
    {3646, "9978;14173;34;B5 Envelope, 176- by 250-mm"},     {3647, "9978;7087;35;B6 Envelope, 176- by 125-mm"},
    {3648, "6236;13039;36;Italy Envelope, 110- by 230-mm"},
    {3649, "5580;10800;37;Monarch Envelope, 3 7/8- by 7 1/2-inches"},
    {3650, "5220;9360;38;6 3/4 Envelope, 3 5/8- by 6 1/2-inches"},
    {3651, "21420;15840;39;US Std Fanfold, 14 7/8- by 11-inches"},
    {3652, "12240;17280;40;German Std Fanfold, 8 1/2- by 12-inches"},
    {3653, "-1;-1;0;custom"},
};

std::string FromTable(int id) {
  const auto it = Messages.find(id);
  // Unknown ids give an empty string.
  return it == Messages.end() ? std::string() : it->second;
}

class MeasurementsManagerTest : public ::testing::Test {
 protected:
  // optional::emplace destroys any earlier override before it builds the next, so successive calls
  // within a test replace one another rather than stack.
  void Use(int system) { Source.emplace(MeasurementsServices().MeasurementSystem, [system] { return system; }); }
  std::optional<TScopedOverride<std::function<int()>>> Source;
  TMeasurementsManager Manager{FromTable};
};

TEST_F(MeasurementsManagerTest, FollowsTheChosenSystem) {
  struct Case {
    int system;
    const char* suffix;
    int32_t units;        // of 1440 twips
    const char* formatted;  // of 720 twips, comma separator
  };
  // 1440 twips is 254 hundredths of a centimetre, 100 of an inch, 7200 of a point and 600 of a
  // pica; 720 twips prints without trailing zeros, such as '0,5'. System 7 gives no suffix, 0
  // units and '0'.
  const Case cases[] = {
      {msCentimeters, " cm", 254, "1,27 cm"}, {msInches, "''", 100, "0,5''"},
      {msPoints, " pt", 7200, "36 pt"},       {msPicas, " pi", 600, "3 pi"},
      {7, "", 0, "0"},
  };
  for (const auto& c : cases) {
    Use(c.system);
    EXPECT_EQ(Manager.GetUnitSuffix(), c.suffix) << c.system;
    EXPECT_EQ(Manager.TwipsToUnits(1440), c.units) << c.system;
    // Converting the units back gives 1440 again, except under system 7.
    EXPECT_EQ(Manager.UnitsToTwips(c.units), c.system == 7 ? 0 : 1440) << c.system;
    EXPECT_EQ(Manager.FormatTwips(720, ','), c.formatted) << c.system;
  }
}

TEST_F(MeasurementsManagerTest, WithoutASourceTheOptionsDecide) {
  TOptionsHolder holder;
  holder.Options.General.Measurements = msInches;
  {
    TScopedOverride installed(OptionsHolder, &holder);
    EXPECT_EQ(Manager.TwipsToUnits(1440), 100);
    EXPECT_EQ(Manager.GetUnitSuffix(), "''");
    // Changing the held options without reinstalling them changes the next result: in points, 7200
    // hundredths is 1440 twips.
    holder.Options.General.Measurements = msPoints;  // read on every call
    EXPECT_EQ(Manager.UnitsToTwips(7200), 1440);
  }
  EXPECT_EQ(Manager.TwipsToUnits(1440), 254);  // centimetres before the options exist
}

TEST_F(MeasurementsManagerTest, FormatUsesTheLocaleSeparatorAndNoTrailingZeros) {
  Use(msCentimeters);
  std::string s;
  // This overload takes the decimal separator from the locale, which is '.' under the C locale;
  // 567 twips is exactly 100 hundredths, printed as '1 cm'.
  Manager.FormatTwips(567, s);  // the tests run in the C locale
  EXPECT_EQ(s, "1 cm");
  // -57*254/1440 is -10.05, which rounds to -10 hundredths and prints as '-0.1 cm'.
  Manager.FormatTwips(-57, s);
  EXPECT_EQ(s, "-0.1 cm");
}

TEST(PaperSizes, LookupBySizeAndPaperCode) {
  const TPredefinedPageInfos infos(FromTable);
  ASSERT_EQ(infos.GetCount(), 34);
  // Items keep table order, so index 2 is message 3622.
  EXPECT_EQ(infos.GetItem(2).Name, "A4 Sheet, 210- by 297-mm");
  EXPECT_EQ(infos.GetItem(33).Name, "custom");

  struct Case {
    int32_t width, height;
    int index;
    int32_t code;
  };
  // A match needs both sides within 20 twips and the same orientation; a miss gives index 33, the
  // custom entry, with code 0. Letter and Legal share a width and are told apart by height.
  const Case cases[] = {
      {11905, 16838, 2, 9},  {11925, 16818, 2, 9},  {11885, 16858, 2, 9},   // A4 within 20 twips
      {11926, 16838, 33, 0}, {11905, 16817, 33, 0},                          // 21 off: custom
      {12240, 15840, 0, 1},  {12240, 20160, 1, 5},                           // same width, by height
      {15840, 12240, 33, 0},                                                 // Letter turned: not Letter
      {24480, 15840, 5, 4},  {24480, 31680, 3, 0},                           // C Sheet has no code
      {12240, 17280, 32, 40}, {0, 0, 33, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(infos.FindBySize(c.width, c.height), c.index) << c.width << "x" << c.height;
    EXPECT_EQ(infos.GetPaperCode(c.width, c.height), c.code) << c.width << "x" << c.height;
  }
}

TEST(PaperSizes, DamagedTableGivesNoSizesAndNoCrash) {
  const std::map<int, std::string> bad = {{3600, "3x"}, {3620, "1;2;3;A"}};
  const TPredefinedPageInfos none([&](int id) { auto it = bad.find(id); return it == bad.end() ? "" : it->second; });
  // The count '3x' yields no entries, and FindBySize then answers -1 instead of the custom index.
  EXPECT_EQ(none.GetCount(), 0);
  EXPECT_EQ(none.FindBySize(11905, 16838), -1);
  EXPECT_EQ(none.GetPaperCode(11905, 16838), 0);

  // Each field is read on its own: the height 'abc' becomes 0, the name keeps everything after the
  // third ';', and a bare '5' sets only the width and leaves the name empty.
  const std::map<int, std::string> odd = {{3600, "2"}, {3620, "100;abc;7;Odd; with; semicolons"}, {3621, "5"}};
  const TPredefinedPageInfos some([&](int id) { auto it = odd.find(id); return it == odd.end() ? "" : it->second; });
  ASSERT_EQ(some.GetCount(), 2);
  EXPECT_EQ(some.GetItem(0).Width, 100);
  EXPECT_EQ(some.GetItem(0).Height, 0);
  EXPECT_EQ(some.GetItem(0).PaperCode, 7);
  EXPECT_EQ(some.GetItem(0).Name, "Odd; with; semicolons");
  EXPECT_EQ(some.GetItem(1).Width, 5);
  EXPECT_EQ(some.GetItem(1).Name, "");
}

}  // namespace

namespace {

// The program's own message table carries the same sizes and suffixes.
TEST(PaperSizes, ProgramTableMatches) {
  // Built without a string source, the list reads the program's own messages and must match
  // Messages entry by entry.
  const TPredefinedPageInfos infos;
  ASSERT_EQ(infos.GetCount(), 34);
  for (int n = 0; n < 34; ++n) {
    const TPredefinedPageInfos fixture(FromTable);
    EXPECT_EQ(infos.GetItem(n).Name, fixture.GetItem(n).Name) << n;
    EXPECT_EQ(infos.GetItem(n).Width, fixture.GetItem(n).Width) << n;
    EXPECT_EQ(infos.GetItem(n).Height, fixture.GetItem(n).Height) << n;
    EXPECT_EQ(infos.GetItem(n).PaperCode, fixture.GetItem(n).PaperCode) << n;
  }
  // A default manager reports the same centimetre suffix as message 3400.
  EXPECT_EQ(TMeasurementsManager().GetUnitSuffix(), " cm");
}

}  // namespace
