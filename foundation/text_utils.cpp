// Text and number utilities; see text_utils.h.
#include "foundation/text_utils.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <locale.h>
#include <wctype.h>

#include "platform/codepage.h"
#include "foundation/languages.h"
#include "foundation/messages.h"

// Its message text is the same for every parser that raises it.
EInvalidIntegerConstant::EInvalidIntegerConstant() : EQuillmarError("Invalid integer constant") {}

void RaiseInvalidIntegerConstant() { throw EInvalidIntegerConstant(); }

// ---- Text ----

int IndexOfByte(const void* data, uint8_t b, int len) {
  if (!data || len <= 0) return -1;
  // memchr returns the first match, so a repeated byte gives its lowest index.
  const void* hit = std::memchr(data, b, static_cast<size_t>(len));
  return hit ? static_cast<int>(static_cast<const uint8_t*>(hit) - static_cast<const uint8_t*>(data)) : -1;
}

int ComparePCharWithBuffer(const char* text, const char* buffer, int len) {
  if (len < 0) len = 0;
  for (int i = 0; i < len; ++i) {
    // Compared as signed bytes, so a byte of 0x80 or above sorts before any ASCII byte.
    const signed char t = static_cast<signed char>(text[i]);
    const signed char c = static_cast<signed char>(buffer[i]);
    if (t != c) return t < c ? -1 : 1;
    // Both hold a zero at the same index; this counts as the text ending before the buffer, so it
    // gives -1, not 0.
    if (t == 0) return -1;  // the text ended while the buffer goes on; never read past its end
  }
  // All Len bytes agreed and the text was not shorter, so only the byte after them decides: "ab"
  // against the 2-byte buffer "ab" gives 0, "abc" gives 1.
  return text[len] == 0 ? 0 : 1;
}

namespace {

// Primary language ids (the low ten bits of a locale id) and their ANSI code pages.
int AnsiCodePageOfLanguage(uint32_t primary) {
  switch (primary) {
    case 0x02: case 0x19: case 0x22: case 0x23: case 0x2F: case 0x3F: case 0x40: case 0x44: case 0x50:
      return 1251;  // Bulgarian, Russian, Ukrainian, Belarusian, Macedonian, Kazakh, Kyrgyz, Tatar, Mongolian
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1B: case 0x1C: case 0x24:
      return 1250;  // Czech, Hungarian, Polish, Romanian, Slovak, Albanian, Slovenian
    case 0x08: return 1253;                      // Greek
    case 0x1F: case 0x2C: case 0x43: return 1254;  // Turkish, Azeri (Latin), Uzbek (Latin)
    case 0x0D: return 1255;                      // Hebrew
    case 0x01: case 0x20: case 0x29: return 1256;  // Arabic, Urdu, Farsi
    case 0x25: case 0x26: case 0x27: return 1257;  // Estonian, Latvian, Lithuanian
    case 0x2A: return 1258;                      // Vietnamese
    case 0x1E: return 874;                       // Thai
    default: return 1252;
  }
}

int AnsiCodePageOfLocale(uint32_t locale) {
  // 1024 is the user's default and 2048 the system's; both mean the running system here, whose
  // ANSI page the settings may have chosen.
  if (locale == 1024 || locale == 2048 || locale == 0) return SystemCodePage;
  // The language table knows the script of each sublanguage (Uzbek and Azeri in Cyrillic).
  if (const int page = GetLocaleAnsiCodePage(locale)) return page;
  // Whole locale ids, matched before the primary-language fallback, because these sublanguages
  // write a script other than the one their shared primary id would give.
  if (locale == 0x0C1A || locale == 0x1C1A) return 1251;  // Serbian and Bosnian in Cyrillic
  if (locale == 0x081A || locale == 0x041A || locale == 0x141A) return 1250;  // Serbian (Latin), Croatian, Bosnian
  // Only the primary language is left to decide, so the sublanguage bits above the low ten are
  // dropped.
  return AnsiCodePageOfLanguage(locale & 0x3FF);
}

// A locale whose character classes cover Unicode, independent of the user's environment.
locale_t UnicodeLocale() {
  // Built once, on the first call, and shared by every later call; it may be null when neither
  // locale exists on the system.
  static const locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (!l) l = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
    return l;
  }();
  return loc;
}

}  // namespace

bool IsLocaleAlphaNumeric(uint32_t locale, char ch) {
  const unsigned char b = static_cast<unsigned char>(ch);
  // ASCII is decided here without any locale: only the digits and the letters A to Z in either
  // case count.
  if (b < 0x80) return (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z');
  const char32_t u = codepage::ByteToUnicode(b, AnsiCodePageOfLocale(locale));
  const locale_t loc = UnicodeLocale();
  // Without a Unicode locale no byte above 0x7F counts as a letter or digit.
  if (!loc) return false;
  return iswalnum_l(static_cast<wint_t>(u), loc) != 0;
}

std::string ReplaceAllText(std::string_view s, std::string_view oldText, std::string_view newText) {
  if (oldText.empty()) return std::string(s);
  std::string out;
  // Sized for the common case of no replacement; a longer New just grows the string.
  out.reserve(s.size());
  size_t from = 0;
  for (;;) {
    const size_t at = s.find(oldText, from);
    if (at == std::string_view::npos) break;
    out.append(s.substr(from, at - from));
    out.append(newText);
    // The search resumes after the match, so "aaa" with Old "aa" replaces only the first two
    // letters.
    from = at + oldText.size();
  }
  out.append(s.substr(from));
  return out;
}

std::string BarsToLineBreaks(std::string_view s) { return ReplaceAllText(s, "||", "\r\n"); }

std::string DoubleAmpersands(std::string_view s) { return ReplaceAllText(s, "&", "&&"); }

std::string MarkupEscaped(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // The apostrophe passes through unchanged, so output quoted with ' is not covered.
      default: out += c;
    }
  }
  return out;
}

std::string MenuCaptionToHint(std::string_view caption) {
  std::string plain;
  plain.reserve(caption.size());
  for (size_t i = 0; i < caption.size(); ++i) {
    // A single "&" is dropped, and "&&" yields one "&" and skips the second, so "&Save && Exit"
    // gives "Save & Exit".
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        plain.push_back('&');
        ++i;
      }
      continue;
    }
    plain.push_back(caption[i]);
  }
  const size_t tab = plain.find('\t');
  if (tab == std::string::npos) return plain;
  // The TAB itself is in neither part: "Open\tCtrl+O" gives the text before it, "Open", and the
  // text after it, "Ctrl+O", as the two arguments.
  return FormatMsg(msgText2500, {std::string_view(plain).substr(0, tab), std::string_view(plain).substr(tab + 1)});
}

std::string VirtualKeyName(uint8_t vk) {
  // Digit and letter keys are their own ASCII codes, so the code is its name.
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return std::string(1, static_cast<char>(vk));
  // 0x60 to 0x69 are the number-pad digits: 0x63 gives "Num 3".
  if (vk >= 0x60 && vk <= 0x69) return "Num " + std::string(1, static_cast<char>('0' + vk - 0x60));
  // GCC 12 sees an overflow or an overlap in the std::string code inlined here that cannot
  // happen (a false alarm of its optimiser).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
  // 0x70 to 0x87 are F1 to F24: 0x7B gives "F12".
  if (vk >= 0x70 && vk <= 0x87) return "F" + std::to_string(vk - 0x70 + 1);
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  switch (vk) {
    case 0x08: return "Backspace";
    case 0x09: return "Tab";
    case 0x0C: return "Num 5";
    case 0x0D: return "Enter";
    case 0x10: return "Shift";
    case 0x11: return "Ctrl";
    case 0x12: return "Alt";
    case 0x13: return "Pause";
    case 0x14: return "Caps Lock";
    case 0x1B: return "Esc";
    case 0x20: return "Space";
    case 0x21: return "Page Up";
    case 0x22: return "Page Down";
    case 0x23: return "End";
    case 0x24: return "Home";
    case 0x25: return "Left";
    case 0x26: return "Up";
    case 0x27: return "Right";
    case 0x28: return "Down";
    case 0x2C: return "Prnt Scrn";
    case 0x2D: return "Insert";
    case 0x2E: return "Delete";
    case 0x6A: return "Num *";
    case 0x6B: return "Num +";
    case 0x6D: return "Num -";
    case 0x6E: return "Num Del";
    case 0x6F: return "Num /";
    case 0x90: return "Num Lock";
    case 0x91: return "Scroll Lock";
    case 0xBA: return ";";
    case 0xBB: return "=";
    case 0xBC: return ",";
    case 0xBD: return "-";
    case 0xBE: return ".";
    case 0xBF: return "/";
    case 0xC0: return "`";
    case 0xDB: return "[";
    case 0xDC: return "\\";
    case 0xDD: return "]";
    case 0xDE: return "'";
    default: return {};
  }
}

std::string ShortCutToDisplayText(uint16_t shortCut) {
  // Only the low byte names the key; with no name the modifiers are not shown either.
  std::string name = VirtualKeyName(static_cast<uint8_t>(shortCut & 0xFF));
  if (name.empty()) return name;
  std::string prefix;
  // The prefixes always come in the order Ctrl, Shift, Alt, whatever the bits: 0x6000 plus 'S'
  // gives "Ctrl+Shift+S".
  if (shortCut & scCtrl) prefix += "Ctrl+";
  if (shortCut & scShift) prefix += "Shift+";
  if (shortCut & scAlt) prefix += "Alt+";
  return prefix + name;
}

std::string FormatSpaceGrouped(double value) {
  TFormatSettings fs;
  // Only the thousands separator is changed; the other settings keep the defaults of a new
  // TFormatSettings.
  fs.ThousandSeparator = ' ';
  return FormatString("%.0n", {value}, fs);
}

// Every month counts 31 days, so across a month end the gap is only rough: 28 February to 1 March
// gives 94 - 90 = 4 instead of 1.
int DateToDayNumber(int year, int month, int day) { return year * 365 + month * 31 + day; }

int DateToDayNumber(double dateTime) {
  // Values the calendar cannot hold, and NaN or infinity, give 0 rather than a day number.
  if (!std::isfinite(dateTime) || std::fabs(dateTime) > 2958466.0) return 0;  // past year 9999
  // Days from 30 December 1899 with the time of day dropped, read through the UTC calendar.
  const long long days = static_cast<long long>(std::floor(dateTime)) - 25569;  // from 1 January 1970
  const time_t t = static_cast<time_t>(days * 86400);
  tm parts{};
  // UTC keeps the user's time zone from moving the day: 25569.75 gives 1 January 1970, so 1970 x
  // 365 + 31 + 1 = 719082.
  if (!gmtime_r(&t, &parts)) return 0;
  return DateToDayNumber(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
}

// ---- Number notations ----

namespace {

std::string FormatInBase(int32_t v, unsigned base) {
  // Zero is handled alone, since the digit loop below would leave it empty.
  if (v == 0) return "0";
  static const char kDigits[] = "0123456789ABCDEF";
  // The magnitude in 64 bits, so the smallest integer gives the digits of 2^31.
  uint64_t mag = v < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(v)) : static_cast<uint64_t>(v);
  std::string digits;
  while (mag) {
    // Digits come out lowest first and the sign is pushed last, so one reversal puts both in
    // order: -10 in base 16 builds "A-" and returns "-A".
    digits.push_back(kDigits[mag % base]);
    mag /= base;
  }
  if (v < 0) digits.push_back('-');
  return std::string(digits.rbegin(), digits.rend());
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // A value above every base in use, so any non-digit fails the d >= base test of the caller.
  return 99;
}

int32_t ParseInBase(std::string_view s, int base) {
  if (s.empty()) RaiseInvalidIntegerConstant();
  bool negative = false;
  if (s[0] == '-') {
    negative = true;
    s.remove_prefix(1);
  } else if (s[0] == '+') {
    s.remove_prefix(1);
  }
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  if (s.empty()) RaiseInvalidIntegerConstant();
  int64_t sum = 0;
  int64_t power = 1;  // capped once past the range: a zero digit there still adds nothing
  // Walks from the last digit up: "1F" in base 16 takes F x 1 = 15, then 1 x 16, giving 31.
  for (size_t i = s.size(); i-- > 0;) {
    const int d = DigitValue(s[i]);
    if (d >= base) RaiseInvalidIntegerConstant();
    if (d != 0) {
      // A nonzero digit at a place whose value exceeds the positive range cannot fit, while
      // leading zeros there are allowed.
      if (power > INT32_MAX) RaiseInvalidIntegerConstant();
      sum += d * power;
      // Checked on every addition, so the magnitude tops out at INT32_MAX and "-80000000" in hex
      // raises rather than giving the smallest integer.
      if (sum > INT32_MAX) RaiseInvalidIntegerConstant();
    }
    // The place value stops growing once past the range, which keeps int64 from overflowing on
    // long runs of zeros.
    if (power <= INT32_MAX) power *= base;
  }
  return static_cast<int32_t>(negative ? -sum : sum);
}

int RomanValue(char c) {
  // Setting bit 0x20 folds the upper-case letters to lower case, so both cases match.
  switch (c | 0x20) {
    case 'c': return 100;
    case 'd': return 500;
    case 'i': return 1;
    case 'l': return 50;
    case 'm': return 1000;
    case 'v': return 5;
    case 'x': return 10;
    default: return 0;
  }
}

}  // namespace

std::string FormatBin(int32_t v) { return FormatInBase(v, 2); }
std::string FormatOct(int32_t v) { return FormatInBase(v, 8); }
std::string FormatHex(int32_t v) { return FormatInBase(v, 16); }

int32_t ParseBin(std::string_view s) { return ParseInBase(s, 2); }
int32_t ParseOct(std::string_view s) { return ParseInBase(s, 8); }
int32_t ParseHex(std::string_view s) { return ParseInBase(s, 16); }

std::string FormatLetters(int32_t n) {
  if (n <= 0) return {};
  // One letter repeated, one more copy per full round of 26: 28 gives (27 / 26 + 1) = 2 copies of
  // 'A' + 27 % 26, so "BB".
  return std::string(static_cast<size_t>((n - 1) / 26 + 1), static_cast<char>('A' + (n - 1) % 26));
}

std::string FormatRoman(int32_t n) {
  if (n <= 0) return {};
  // Thousands are plain M's with no upper limit, so large values give long strings.
  std::string out(static_cast<size_t>(n / 1000), 'M');
  n %= 1000;
  // One decimal place: the nine, five, four and one letters of that place.
  auto place = [&out](int digit, char one, char five, char ten) {
    if (digit == 9) {
      out += one;
      out += ten;
    } else if (digit >= 5) {
      out += five;
      out.append(static_cast<size_t>(digit - 5), one);
    } else if (digit == 4) {
      out += one;
      out += five;
    } else {
      out.append(static_cast<size_t>(digit), one);
    }
  };
  // 1994 gives "M", then 9 hundreds "CM", 9 tens "XC" and 4 ones "IV": "MCMXCIV".
  place(n / 100, 'C', 'D', 'M');
  place(n / 10 % 10, 'X', 'L', 'C');
  place(n % 10, 'I', 'V', 'X');
  return out;
}

int32_t ParseRoman(std::string_view s) {
  int64_t sum = 0;
  for (size_t i = 0; i < s.size();) {
    const int v = RomanValue(s[i]);
    if (v == 0) RaiseInvalidIntegerConstant();
    int next = 0;
    if (i + 1 < s.size()) {
      next = RomanValue(s[i + 1]);
      // The next letter is checked even when it is not paired, so a bad character anywhere raises.
      if (next == 0) RaiseInvalidIntegerConstant();
    }
    // A smaller letter before a larger one counts as one pair and both are consumed: "IX" adds 9,
    // "IIX" adds 1 and then 9, giving 10.
    if (next > v) {
      sum += next - v;
      i += 2;
    } else {
      sum += v;
      ++i;
    }
    // Long input must not wrap: the calculator feeds this with document text.
    if (sum > INT32_MAX) RaiseInvalidIntegerConstant();
  }
  return static_cast<int32_t>(sum);
}

// ---- Format records ----

namespace {
// The same bit pattern as the 0x80000000 written by the Clear routines, read back as a signed
// slot.
constexpr int32_t kSlotNotSet = INT32_MIN;
}  // namespace

void FillDWords(void* dest, int count, uint32_t value) {
  auto* p = static_cast<unsigned char*>(dest);
  // Copied four bytes at a time, so the destination need not be aligned for 32-bit stores.
  for (int i = 0; i < count; ++i) std::memcpy(p + 4 * i, &value, 4);
}

void ClearCharFormatAttrs(int32_t* attrs) { FillDWords(attrs, CharFormatAttrCount, 0x80000000u); }
void ClearParFormatAttrs(int32_t* attrs) { FillDWords(attrs, ParFormatAttrCount, 0x80000000u); }

bool IsCharFormatAttrsEmpty(const int32_t* attrs) {
  for (int i = 0; i < CharFormatAttrCount; ++i)
    if (attrs[i] != kSlotNotSet) return false;
  return true;
}

bool IsParFormatAttrsEmpty(const int32_t* attrs) {
  for (int i = 0; i < ParFormatAttrCount; ++i)
    if (attrs[i] != kSlotNotSet) return false;
  return true;
}

bool SameParFormatAttrs(const int32_t* a, const int32_t* b) {
  // A byte comparison of all 15 slots, so slots left open must match as well.
  return std::memcmp(a, b, sizeof(int32_t) * ParFormatAttrCount) == 0;
}
