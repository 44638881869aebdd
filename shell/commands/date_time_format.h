// Dates and times as text by a format string of the classic desktop kind ("dd/mm/yy",
// "dddddd tt", "hh:mm AM/PM"), over the names and patterns of a locale.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct TDateTimeValue {
  int32_t Year = 2000, Month = 1, Day = 1;  // Month 1-12
  int32_t Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
  int32_t DayOfWeek = 6;  // 0 Sunday .. 6 Saturday
  bool operator==(const TDateTimeValue&) const = default;
};

// What a locale contributes. Texts are in the code page of the text they go into.
struct TDateLocale {
  std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
  std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> LongDayNames{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  std::string ShortDateFormat = "mm/dd/yyyy";  // "ddddd"
  std::string LongDateFormat = "dddd, mmmm dd, yyyy";  // "dddddd"
  std::string ShortTimeFormat = "hh:nn";  // "t"
  std::string LongTimeFormat = "hh:nn:ss";  // "tt"
  std::string TimeAMString = "AM", TimePMString = "PM";  // "ampm"
  char DateSeparator = '/', TimeSeparator = ':';
};

// The formats of the date-and-time commands, by the options' format number 0-27.
inline constexpr int DateTimeFormatCount = 28;
extern const std::array<const char*, DateTimeFormatCount> DateTimeFormats;

// Format specifiers (case-insensitive): c (short date, then the long time unless it is midnight),
// d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes right after an hour), yy yyyy, h hh,
// n nn, s ss, z zzz, t tt, am/pm a/p ampm (each makes the hours of the format 12-hour), "/" and
// ":" the locale's separators, text in single or double quotes as it is; anything else is copied.
std::string FormatDateTime(std::string_view format, const TDateTimeValue& value, const TDateLocale& locale);
