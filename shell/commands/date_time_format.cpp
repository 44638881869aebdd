/*
 * Turns a date-and-time value into text by walking a format string left to right and emitting each
 * specifier run from the value and the locale's names, separators and patterns. Append recurses
 * into the locale's patterns for ddddd, dddddd, t, tt and c, with a depth limit in case patterns
 * name each other. Hour runs look ahead through TwelveHourFrom to choose 12- or 24-hour display.
 */
#include "shell/commands/date_time_format.h"

#include <cctype>
#include <cstdio>

// The position in this array is the format number, so reordering changes which format each number
// selects.
const std::array<const char*, DateTimeFormatCount> DateTimeFormats = {
    "dd/mm/yy",
    "dd/mm/yyyy",
    "ddd, dd mmmm yyyy",
    "dddd, dd mmmm yyyy",
    "dddddd",
    "dd mmmm, yyyy",
    "mmmm dd, yyyy",
    "dd-mmm-yy",
    "mmmm, yy",
    "mmm-yy",
    "ddddd t",
    "c",
    "dddddd t",
    "dddddd tt",
    "dd-mmm-yy t",
    "dd-mmm-yy tt",
    "dddddd hh:mm AM/PM",
    "dddddd hh:mm:ss AM/PM",
    "dd-mmm-yy hh:mm AM/PM",
    "dd-mmm-yy hh:mm:ss AM/PM",
    "dddd, dd mmmm yyyy hh:mm",
    "dddd, dd mmmm yyyy hh:mm AM/PM",
    "dddd, dd mmmm yyyy hh:mm:ss",
    "dddd, dd mmmm yyyy hh:mm:ss AM/PM",
    "hh:mm AM/PM",
    "hh:mm:ss AM/PM",
    "t",
    "tt",
};

namespace {

// Upper-cases only s, so what must already be upper case; at must not exceed s.size().
bool StartsWithNoCase(std::string_view s, size_t at, std::string_view what) {
  if (s.size() - at < what.size()) return false;
  for (size_t i = 0; i < what.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(s[at + i])) != what[i]) return false;
  return true;
}

// Whether an AM/PM specifier follows in the format (outside quotes): the hours are then 12-hour.
bool TwelveHourFrom(std::string_view f, size_t at) {
  // Holds the open quote character while inside quoted text, so an AM/PM in quotes does not count.
  char quote = 0;
  for (size_t i = at; i < f.size(); ++i) {
    if (quote) {
      if (f[i] == quote) quote = 0;
      continue;
    }
    if (f[i] == '"' || f[i] == '\'') {
      quote = f[i];
      continue;
    }
    if (StartsWithNoCase(f, i, "AM/PM") || StartsWithNoCase(f, i, "A/P") || StartsWithNoCase(f, i, "AMPM")) return true;
  }
  return false;
}

void AppendNumber(std::string& out, int32_t value, int digits) {
  char buf[16];
  // Pads with zeros to at least digits characters but never truncates: 7 with 2 gives "07", 2024
  // with 4 gives "2024".
  std::snprintf(buf, sizeof buf, "%0*d", digits, value);
  out += buf;
}

void Append(std::string& out, std::string_view f, const TDateTimeValue& v, const TDateLocale& loc, int depth) {
  // Locale patterns may name other patterns; they never nest deeper than this.
  if (depth > 3) return;
  char last = 0;  // the last letter specifier, upper case
  size_t i = 0;
  while (i < f.size()) {
    const char c = f[i];
    char token = char(std::toupper(static_cast<unsigned char>(c)));
    if (token == '"' || token == '\'') {
      // An unclosed quote copies the rest of the format literally and ends the loop.
      const size_t end = f.find(c, i + 1);
      const size_t stop = end == std::string_view::npos ? f.size() : end;
      out.append(f.substr(i + 1, stop - i - 1));
      i = stop == f.size() ? stop : stop + 1;
      continue;
    }
    size_t run = 1;
    while (i + run < f.size() && std::toupper(static_cast<unsigned char>(f[i + run])) == token) ++run;
    if (token >= 'A' && token <= 'Z') {
      // Only letters update last, so in "hh:mm" last is still H across the colon and mm means
      // minutes, while in "dd/mm" last is D and mm is the month.
      if (token == 'M' && last == 'H') token = 'N';
      last = token;
    }
    switch (token) {
      case 'Y':
        // One or two y's give two digits (2024 gives "24"); three or more give the full year.
        if (run <= 2) AppendNumber(out, v.Year % 100, 2);
        else AppendNumber(out, v.Year, 4);
        break;
      case 'M':
        if (run == 1) AppendNumber(out, v.Month, 1);
        else if (run == 2) AppendNumber(out, v.Month, 2);
        else if (run == 3) out += loc.ShortMonthNames[size_t(v.Month - 1) % 12];
        else out += loc.LongMonthNames[size_t(v.Month - 1) % 12];
        break;
      case 'D':
        switch (run) {
          case 1: AppendNumber(out, v.Day, 1); break;
          case 2: AppendNumber(out, v.Day, 2); break;
          case 3: out += loc.ShortDayNames[size_t(v.DayOfWeek) % 7]; break;
          case 4: out += loc.LongDayNames[size_t(v.DayOfWeek) % 7]; break;
          case 5: Append(out, loc.ShortDateFormat, v, loc, depth + 1); break;
          default: Append(out, loc.LongDateFormat, v, loc, depth + 1); break;
        }
        // More than six d's: the first six are the long date, the rest start again.
        if (run > 6) run = 6;
        break;
      case 'H': {
        int32_t hour = v.Hour;
        // Only an AM/PM specifier after the hour counts; with one, 0 shows as 12 and 13 as 1.
        if (TwelveHourFrom(f, i + run)) {
          hour %= 12;
          if (hour == 0) hour = 12;
        }
        AppendNumber(out, hour, run >= 2 ? 2 : 1);
        break;
      }
      case 'N': AppendNumber(out, v.Minute, run >= 2 ? 2 : 1); break;
      case 'S': AppendNumber(out, v.Second, run >= 2 ? 2 : 1); break;
      case 'Z': AppendNumber(out, v.Millisecond, run >= 3 ? 3 : 1); break;
      case 'T':
        Append(out, run == 1 ? loc.ShortTimeFormat : loc.LongTimeFormat, v, loc, depth + 1);
        // Capping the run at two makes "ttt" the long time followed by the short time.
        if (run > 2) run = 2;
        break;
      case 'C':
        Append(out, loc.ShortDateFormat, v, loc, depth + 1);
        // Milliseconds are ignored here, so a value at exact midnight shows only the short date.
        if (v.Hour || v.Minute || v.Second) {
          out += ' ';
          Append(out, loc.LongTimeFormat, v, loc, depth + 1);
        }
        // Each c stands alone, so "cc" writes the date and time twice.
        run = 1;
        break;
      case 'A':
        run = 1;
        if (StartsWithNoCase(f, i, "AMPM")) {
          out += v.Hour >= 12 ? loc.TimePMString : loc.TimeAMString;
          run = 4;
        } else if (StartsWithNoCase(f, i, "AM/PM")) {
          // The letters keep the case the format gives them.
          out.append(f.substr(i + (v.Hour >= 12 ? 3 : 0), 2));
          run = 5;
        } else if (StartsWithNoCase(f, i, "A/P")) {
          out += f[i + (v.Hour >= 12 ? 2 : 0)];
          run = 3;
        } else {
          // An a that starts none of the three specifiers is copied in the case written.
          out += c;
        }
        break;
      case '/':
        out += loc.DateSeparator;
        run = 1;
        break;
      case ':':
        out += loc.TimeSeparator;
        run = 1;
        break;
      default:
        out += c;
        run = 1;
        break;
    }
    i += run;
  }
}

}  // namespace

std::string FormatDateTime(std::string_view format, const TDateTimeValue& value, const TDateLocale& locale) {
  std::string out;
  Append(out, format, value, locale, 0);
  return out;
}
