// The date and time formats of the date commands over a fixed locale.
#include "shell/commands/date_time_format.h"

#include <gtest/gtest.h>

namespace {

// One table row: a format string, the value it formats, and the exact text that must come out
// under the locale the test builds.
struct TCase {
  const char* Format;
  TDateTimeValue Value;
  const char* Expected;
};

// Saturday 7 March 2026, 09:04:05, and a quarter past midnight and noon for the 12-hour clock.
constexpr TDateTimeValue Morning{2026, 3, 7, 9, 4, 5, 0, 6};
constexpr TDateTimeValue Afternoon{2026, 3, 7, 15, 30, 0, 0, 6};
// With hour 0 the 12-hour clock shows 12, so "hh:mm AM/PM" gives "12:15 AM" rather than "00:15
// AM".
constexpr TDateTimeValue Midnight{2026, 3, 7, 0, 15, 0, 0, 6};
// Every time field is zero, so "c" prints the short date alone, "07/03/2026", with no time after
// it.
constexpr TDateTimeValue DateOnly{2026, 3, 7, 0, 0, 0, 0, 6};

TEST(FormatDateTime, FormatsEachSpecifierAsTheDateCommandsUseThem) {
  // These four formats are what "ddddd", "dddddd", "t", "tt" and "c" expand to; "c" on Morning
  // gives the short date, a space and the long time: "07/03/2026 09:04:05".
  TDateLocale loc;
  loc.ShortDateFormat = "dd/mm/yyyy";
  loc.LongDateFormat = "dddd, d mmmm yyyy";
  loc.ShortTimeFormat = "hh:nn";
  loc.LongTimeFormat = "hh:nn:ss";
  const TCase cases[] = {
      {"dd/mm/yy", Morning, "07/03/26"},
      {"dd/mm/yyyy", Morning, "07/03/2026"},
      {"ddd, dd mmmm yyyy", Morning, "Sat, 07 March 2026"},
      {"dddddd", Morning, "Saturday, 7 March 2026"},
      {"mmmm dd, yyyy", Morning, "March 07, 2026"},
      {"dd-mmm-yy", Morning, "07-Mar-26"},
      {"ddddd t", Morning, "07/03/2026 09:04"},
      {"c", Morning, "07/03/2026 09:04:05"},
      {"c", DateOnly, "07/03/2026"},
      {"dd-mmm-yy tt", Afternoon, "07-Mar-26 15:30:00"},
      {"hh:mm AM/PM", Afternoon, "03:30 PM"},
      {"hh:mm:ss am/pm", Morning, "09:04:05 am"},
      {"hh:mm AM/PM", Midnight, "12:15 AM"},
      {"h:m a/p", Afternoon, "3:30 p"},
      {"tt", Morning, "09:04:05"},
      {"d/m/yy 'at' hh", Morning, "7/3/26 at 09"},
      {"\"mm\" mm", Morning, "mm 03"},
  };
  // The format is streamed into any failure message, so a broken row can be told apart from the
  // others.
  for (const TCase& c : cases) EXPECT_EQ(FormatDateTime(c.Format, c.Value, loc), c.Expected) << c.Format;
}

TEST(FormatDateTime, SeparatorsAndAmPmTextsComeFromTheLocale) {
  TDateLocale loc;
  loc.DateSeparator = '.';
  // The '/' and ':' of a format print as these separators, and "ampm" prints the PM text and turns
  // hour 15 into 03, giving "07.03.2026 03-30 nachm.".
  loc.TimeSeparator = '-';
  loc.TimeAMString = "vorm.";
  loc.TimePMString = "nachm.";
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn ampm", Afternoon, loc), "07.03.2026 03-30 nachm.");
}

TEST(FormatDateTime, TheTableHoldsTheTwentyEightFormatsEndingWithTheTimesAlone) {
  EXPECT_STREQ(DateTimeFormats[0], "dd/mm/yy");
  EXPECT_STREQ(DateTimeFormats[24], "hh:mm AM/PM");
  EXPECT_STREQ(DateTimeFormats[27], "tt");
}

}  // namespace
