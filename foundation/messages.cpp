// The message table and the text formatter; see messages.h.
#include "foundation/messages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/byte_order.h"
#include "foundation/text_utils.h"

// ---- The formatter ----

namespace {

// Both readNumber and takeInt clamp to this bound, and MinDigits never pads past it, so
// "%999999999d" pads to at most 65536 characters.
constexpr int kMaxWidth = 1 << 16;  // a width taken from "*" must not make us allocate without end

// A placeholder that cannot be formatted; the caller gives back the text unchanged.
struct FormatFault {};

// Puts the separator before each group of three digits, counted from the right. For "1234567" (n =
// 7), it goes in at i = 1 and i = 4, giving "1,234,567". An empty input stays empty.
std::string GroupThousands(const std::string& digits, char separator) {
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out.push_back(separator);
    out.push_back(digits[i]);
  }
  return out;
}

// True also for "". The callers use it to drop the minus sign from a value that rounds to zero, so
// -0.001 with two decimals shows as "0.00".
bool AllZeroDigits(const std::string& s) {
  return std::none_of(s.begin(), s.end(), [](char c) { return c >= '1' && c <= '9'; });
}

// A magnitude as decimal digits: value = 0.Digits x 10^Point, no trailing zeros, "" for zero.
struct Decimal {
  std::string Digits;
  int Point = 0;
};

// The 17 significant digits that identify a double.
Decimal ToDecimal(double mag) {
  // "%.16e" prints one digit before the point and 16 after, so there are 17 significant digits.
  // The loop keeps the digits before the 'e' and skips the point and any sign, and the exponent
  // plus one becomes Point. For example, 1234.5 prints as "1.2345000000000000e+03", which gives
  // Digits "12345" and Point 4, that is, 0.12345 x 10^4. The callers pass a magnitude; zero gives
  // empty Digits and Point 0.
  Decimal d;
  if (mag == 0) return d;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.16e", mag);
  const char* e = std::strchr(buf, 'e');
  for (const char* p = buf; p < e; ++p)
    if (*p >= '0' && *p <= '9') d.Digits.push_back(*p);
  d.Point = std::atoi(e + 1) + 1;
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  return d;
}

// Keeps Keep leading digits, rounding half away from zero as the number texts always did.
Decimal RoundTo(Decimal d, int keep) {
  // Rounds on the first dropped digit of the decimal text. For Digits "1995" with keep 3, the '5'
  // rounds up, the two 9s carry to 0 and the '1' becomes '2', so the result is "2" (0.2 x
  // 10^Point). For "999" with Point 1 (9.99) and keep 2, the carry runs off the front, a '1' is
  // inserted and Point becomes 2, giving 10. A keep of 0 either yields zero or, when the first
  // digit is 5 or more, "1" with Point raised by one.
  if (keep >= static_cast<int>(d.Digits.size())) return d;
  if (keep < 0) return {};
  const bool up = d.Digits[static_cast<size_t>(keep)] >= '5';
  d.Digits.resize(static_cast<size_t>(keep));
  if (up) {
    int i = keep - 1;
    for (; i >= 0 && d.Digits[static_cast<size_t>(i)] == '9'; --i) d.Digits[static_cast<size_t>(i)] = '0';
    if (i >= 0) {
      ++d.Digits[static_cast<size_t>(i)];
    } else {
      d.Digits.insert(0, 1, '1');
      ++d.Point;
    }
  }
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  // Empty Digits always means zero, and zero always has Point 0.
  if (d.Digits.empty()) d.Point = 0;
  return d;
}

// Positions before the first digit (negative i for values under one) and past the trimmed trailing
// zeros read as '0'. For 0.05 (Digits "5", Point -1), the decimals read index -1 as '0' and then
// index 0 as '5'.
char DigitAt(const Decimal& d, int i) {
  return i >= 0 && i < static_cast<int>(d.Digits.size()) ? d.Digits[static_cast<size_t>(i)] : '0';
}

// Keeps precision significant digits and switches to scientific form when the exponent is past the
// precision or below -3. For 1234567 at precision 3, Digits becomes "123" with Point 7, which
// prints as "1.23E6". 0.0001 has Point -3 and prints as "0.0001", while 0.00001 has Point -4 and
// prints as "1E-5". Zero prints as "0" without a sign.
std::string FormatGeneral(double v, int precision, const TFormatSettings& fs) {
  const Decimal d = RoundTo(ToDecimal(std::fabs(v)), precision);
  if (d.Digits.empty()) return "0";
  std::string out = v < 0 ? "-" : "";
  const std::string& digits = d.Digits;
  const int point = d.Point;
  if (point > precision || point < -3) {
    out += digits[0];
    if (digits.size() > 1) {
      out += fs.DecimalSeparator;
      out.append(digits, 1, std::string::npos);
    }
    out += 'E';
    out += std::to_string(point - 1);
    return out;
  }
  if (point <= 0) {
    out += '0';
    out += fs.DecimalSeparator;
    out.append(static_cast<size_t>(-point), '0');
    out += digits;
  } else if (static_cast<int>(digits.size()) <= point) {
    out += digits;
    out.append(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    out.append(digits, 0, static_cast<size_t>(point));
    out += fs.DecimalSeparator;
    out.append(digits, static_cast<size_t>(point), std::string::npos);
  }
  return out;
}

// The mantissa always has exactly precision digits, padded with zeros by DigitAt, and the exponent
// always has a sign and at least three digits. 1234.5 at precision 3 prints as "1.23E+003", and
// zero as "0.00E+000" without a minus sign.
std::string FormatExponent(double v, int precision, const TFormatSettings& fs) {
  const Decimal d = RoundTo(ToDecimal(std::fabs(v)), precision);
  std::string out = v < 0 && !d.Digits.empty() ? "-" : "";
  out += DigitAt(d, 0);
  if (precision > 1) out += fs.DecimalSeparator;
  for (int i = 1; i < precision; ++i) out += DigitAt(d, i);
  const int exponent = d.Digits.empty() ? 0 : d.Point - 1;
  char ex[16];
  std::snprintf(ex, sizeof ex, "E%c%03d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
  return out + ex;
}

// Fixed notation without the sign: integer part (grouped when asked) and the decimals.
std::string FixedMagnitude(double mag, int decimals, bool grouped, const TFormatSettings& fs) {
  Decimal d = ToDecimal(mag);
  d = RoundTo(d, d.Point + decimals);
  std::string intPart;
  for (int i = 0; i < d.Point; ++i) intPart += DigitAt(d, i);
  // A value below one has no integer digits (Point <= 0), so "0" stands in front of the separator.
  if (intPart.empty()) intPart = "0";
  // A ThousandSeparator of 0 turns grouping off even for %n and %m.
  std::string out = grouped && fs.ThousandSeparator ? GroupThousands(intPart, fs.ThousandSeparator) : intPart;
  if (decimals > 0) {
    out += fs.DecimalSeparator;
    for (int i = 0; i < decimals; ++i) out += DigitAt(d, d.Point + i);
  }
  return out;
}

// Positive layouts follow CurrencyFormat 1 to 3, and any other value takes the form of 0. Negative
// layouts follow NegCurrFormat 1 to 15, and 0 or any value out of range gives "($1)". A negative
// amount that rounds to all zeros uses the positive layout.
std::string FormatCurrency(double v, int decimals, const TFormatSettings& fs) {
  const std::string num = FixedMagnitude(std::fabs(v), decimals, true, fs);
  const std::string& c = fs.CurrencyString;
  const bool negative = v < 0 && !AllZeroDigits(num);
  if (!negative) {
    switch (fs.CurrencyFormat) {
      case 1: return num + c;
      case 2: return c + " " + num;
      case 3: return num + " " + c;
      default: return c + num;
    }
  }
  switch (fs.NegCurrFormat) {
    case 1: return "-" + c + num;
    case 2: return c + "-" + num;
    case 3: return c + num + "-";
    case 4: return "(" + num + c + ")";
    case 5: return "-" + num + c;
    case 6: return num + "-" + c;
    case 7: return num + c + "-";
    case 8: return "-" + num + " " + c;
    case 9: return "-" + c + " " + num;
    case 10: return num + " " + c + "-";
    case 11: return c + " " + num + "-";
    case 12: return c + " -" + num;
    case 13: return num + "- " + c;
    case 14: return "(" + c + " " + num + ")";
    case 15: return "(" + num + " " + c + ")";
    default: return "(" + c + num + ")";
  }
}

// NaN and the infinities are named before any digit work. %e and %g default to 15 digits and %f
// and %n to 2 decimals, with every precision clamped to at most 18. %m takes CurrencyDecimals as
// its default and, from 1e18 up, falls back to general form without the currency string.
std::string FormatFloat(char type, double v, std::optional<int> prec, const TFormatSettings& fs) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  switch (type) {
    case 'e':
      return FormatExponent(v, std::clamp(prec.value_or(15), 1, 18), fs);
    case 'g':
      return FormatGeneral(v, std::clamp(prec.value_or(15), 1, 18), fs);
    case 'm':
      if (std::fabs(v) >= 1e18) return FormatGeneral(v, 18, fs);
      return FormatCurrency(v, std::clamp(prec.value_or(fs.CurrencyDecimals), 0, 18), fs);
    default: {  // 'f' and 'n'
      // Past the digits a double holds, fixed notation would print noise: general form instead.
      if (std::fabs(v) >= 1e18) return FormatGeneral(v, 18, fs);
      const std::string num = FixedMagnitude(std::fabs(v), std::clamp(prec.value_or(2), 0, 18), type == 'n', fs);
      return (v < 0 && !AllZeroDigits(num) ? "-" : "") + num;
    }
  }
}

// Precision only pads numbers with leading zeros and never cuts them: "42" with precision 5
// becomes "00042".
std::string MinDigits(std::string digits, std::optional<int> prec) {
  if (prec && *prec > static_cast<int>(digits.size()))
    digits.insert(0, static_cast<size_t>(std::min(*prec, kMaxWidth)) - digits.size(), '0');
  return digits;
}

// Each type letter accepts only its kinds of argument; any mismatch, or an unknown letter, throws
// FormatFault so that the whole text is returned unformatted.
std::string FormatOne(char type, const TFormatArg& a, std::optional<int> prec, const TFormatSettings& fs) {
  using K = TFormatArg::TKind;
  const bool isInt = a.Kind == K::Int32 || a.Kind == K::Int64;
  switch (type) {
    case 'd': {
      if (!isInt) throw FormatFault();
      // Subtracting in unsigned arithmetic gives the magnitude of INT64_MIN without signed
      // overflow.
      const uint64_t mag = a.I < 0 ? 0 - static_cast<uint64_t>(a.I) : static_cast<uint64_t>(a.I);
      return (a.I < 0 ? "-" : "") + MinDigits(std::to_string(mag), prec);
    }
    case 'u': {
      if (!isInt) throw FormatFault();
      // An Int32 is reread as 32-bit unsigned, so an int of -1 shows as 4294967295 rather than as
      // a 64-bit value.
      const uint64_t u = a.Kind == K::Int32 ? static_cast<uint32_t>(a.I) : static_cast<uint64_t>(a.I);
      return MinDigits(std::to_string(u), prec);
    }
    case 'x': {
      if (!isInt) throw FormatFault();
      const uint64_t u = a.Kind == K::Int32 ? static_cast<uint32_t>(a.I) : static_cast<uint64_t>(a.I);
      char buf[24];
      std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(u));
      return MinDigits(buf, prec);
    }
    case 'e': case 'f': case 'g': case 'n': case 'm':
      if (a.Kind != K::Float) throw FormatFault();
      return FormatFloat(type, a.F, prec, fs);
    case 's': {
      if (a.Kind != K::Text) throw FormatFault();
      std::string_view s = a.S;
      // A precision cuts the text to at most that many bytes.
      if (prec && *prec >= 0 && static_cast<size_t>(*prec) < s.size()) s = s.substr(0, static_cast<size_t>(*prec));
      return std::string(s);
    }
    case 'p': {
      if (a.Kind != K::Pointer) throw FormatFault();
      char buf[24];
      // The pointer is padded with zeros to two hex digits per byte of a pointer, for example 16
      // digits where pointers are 8 bytes.
      std::snprintf(buf, sizeof buf, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                    static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(a.P)));
      return buf;
    }
    default:
      throw FormatFault();
  }
}

// Copies plain characters and expands each placeholder in one pass. Arguments are taken in order
// through next, and an "index:" prefix moves next, so the following placeholders go on from that
// index. Any "*" argument for width or precision is taken before the value it applies to.
std::string FormatOrThrow(std::string_view f, std::span<const TFormatArg> args, const TFormatSettings& fs) {
  std::string out;
  out.reserve(f.size() + 16 * args.size());
  size_t next = 0;  // the argument the next placeholder takes
  auto takeArg = [&]() -> const TFormatArg& {
    if (next >= args.size()) throw FormatFault();
    return args[next++];
  };
  auto takeInt = [&]() -> int {
    const TFormatArg& a = takeArg();
    if (a.Kind != TFormatArg::TKind::Int32 && a.Kind != TFormatArg::TKind::Int64) throw FormatFault();
    return static_cast<int>(std::clamp<int64_t>(a.I, -kMaxWidth, kMaxWidth));
  };
  // found tells a real number from an absent one, because both "0" and no digits return 0. Digit
  // runs saturate at kMaxWidth.
  auto readNumber = [&](size_t& i, bool& found) -> int {
    found = false;
    if (i < f.size() && f[i] == '*') {
      ++i;
      found = true;
      return takeInt();
    }
    int64_t v = 0;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
      v = std::min<int64_t>(v * 10 + (f[i] - '0'), kMaxWidth);
      ++i;
      found = true;
    }
    return static_cast<int>(v);
  };

  for (size_t i = 0; i < f.size();) {
    const char c = f[i];
    if (c != '%') {
      out.push_back(c);
      ++i;
      continue;
    }
    ++i;
    // A lone "%" at the end of the text is malformed.
    if (i >= f.size()) throw FormatFault();
    if (f[i] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    bool left = false;
    int width = 0;
    std::optional<int> prec;
    bool found = false;
    const int first = readNumber(i, found);
    bool haveWidth = false;
    // A leading number followed by ':' is an index, and it must name an existing argument. A
    // number without ':' is the width, and then no '-' may follow it.
    if (found && i < f.size() && f[i] == ':') {
      if (first < 0 || static_cast<size_t>(first) >= args.size()) throw FormatFault();
      next = static_cast<size_t>(first);
      ++i;
    } else if (found) {
      width = first;
      haveWidth = true;
    }
    if (!haveWidth) {
      if (i < f.size() && f[i] == '-') {
        left = true;
        ++i;
      }
      // With no digits here, the width stays 0, which means no padding.
      width = readNumber(i, found);
    }
    if (i < f.size() && f[i] == '.') {
      ++i;
      const int p = readNumber(i, found);
      // A negative "*" precision leaves the precision unset. "%.d" sets the precision to 0, which
      // turns a %s piece empty.
      if (p >= 0) prec = p;
    }
    if (i >= f.size()) throw FormatFault();
    char type = f[i++];
    // Type letters are case-insensitive, so "%D" works like "%d".
    if (type >= 'A' && type <= 'Z') type = static_cast<char>(type - 'A' + 'a');
    std::string piece = FormatOne(type, takeArg(), prec, fs);
    // A negative "*" width means no padding; it does not switch to left alignment.
    if (width < 0) width = 0;
    if (static_cast<size_t>(width) > piece.size()) {
      const size_t pad = static_cast<size_t>(width) - piece.size();
      if (left)
        piece.append(pad, ' ');
      else
        piece.insert(0, pad, ' ');
    }
    out += piece;
  }
  return out;
}

}  // namespace

// On any fault the whole format is returned unchanged, and whatever was built before the fault is
// dropped.
std::string FormatString(std::string_view format, std::span<const TFormatArg> args, const TFormatSettings& settings) {
  try {
    return FormatOrThrow(format, args, settings);
  } catch (const FormatFault&) {
    return std::string(format);
  }
}

// ---- The message table ----

TAnsiStrResManager* AnsiStrResManager = nullptr;

TAnsiStrResManager::TAnsiStrResManager(std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) AddTable(LoadNamedResource(name, "ANSISTRINGTABLE"));
  // The stable sort keeps records with equal ids in load order. IndexOfId then finds one of them,
  // though not necessarily the first.
  SortItems();
}

TAnsiStrResManager::TAnsiStrResManager(std::span<const TResourceData> tables) {
  for (const TResourceData& t : tables) AddTable(t);
  SortItems();
}

// Each record is a two-byte little-endian id followed by NUL-terminated text, so a record needs at
// least 3 bytes. For example, bytes 01 00 'H' 'i' 00 give id 1 with "Hi", and the next record
// starts at pos 5. A table without data adds nothing.
void TAnsiStrResManager::AddTable(TResourceData table) {
  if (!table.Data) return;
  const uint8_t* p = table.Data;
  size_t pos = 0;
  const size_t size = table.Size;
  while (pos + 3 <= size) {
    const int32_t id = byteorder::LoadLE16(p + pos);
    const void* zero = std::memchr(p + pos + 2, 0, size - pos - 2);
    if (!zero) break;  // a record without its terminator ends the table
    const size_t end = static_cast<size_t>(static_cast<const uint8_t*>(zero) - p);
    Items_.push_back({id, std::string(reinterpret_cast<const char*>(p + pos + 2), end - pos - 2)});
    pos = end + 1;
  }
}

void TAnsiStrResManager::SortItems() {
  std::stable_sort(Items_.begin(), Items_.end(), [](const TResString& a, const TResString& b) { return a.Id < b.Id; });
}

// A binary search that relies on SortItems having run after the last AddTable.
int TAnsiStrResManager::IndexOfId(int32_t id) const {
  int lo = 0;
  int hi = Count() - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int32_t v = Items_[static_cast<size_t>(mid)].Id;
    if (v == id) return mid;
    if (v < id)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

std::string TAnsiStrResManager::GetString(int32_t id) const {
  const int i = IndexOfId(id);
  return i < 0 ? std::string() : Items_[static_cast<size_t>(i)].Text;
}

namespace {
// A table set through AnsiStrResManager always wins. Otherwise a table over "StrMsg" is built
// once, on first use, and kept until exit.
const TAnsiStrResManager& Messages() {
  if (AnsiStrResManager) return *AnsiStrResManager;
  static const TAnsiStrResManager fallback({"StrMsg"});
  return fallback;
}
}  // namespace

std::string LoadMsg(int32_t id) { return Messages().GetString(id); }

std::string FormatMsg(int32_t id, std::span<const TFormatArg> args) {
  const std::string text = LoadMsg(id);
  // An absent id gives an empty text without running the formatter.
  if (text.empty()) return text;
  return FormatString(text, args);
}

std::string FormatMsgLines(int32_t id, std::span<const TFormatArg> args) {
  return BarsToLineBreaks(FormatMsg(id, args));
}
