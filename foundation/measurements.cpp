/*
 * Converts twips to hundredths of the chosen unit and back, formats them with the unit's suffix,
 * and loads the named paper sizes from the message table. Each conversion, suffix and format asks
 * CurrentSystem anew, so a changed option shows without rebuilding the manager. The paper table is
 * made on the first GetPredefinedPageInfos call and kept until FreePredefinedPageInfos.
 */
#include "foundation/measurements.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "foundation/int_math.h"
#include "foundation/messages.h"
#include "foundation/options.h"

TMeasurementsManager* MeasurementsManager = nullptr;

namespace {

// Conversions are computed in extended precision in the order written, so that exact ties stay ties.
int32_t RoundToInt32(long double v) {
  const int64_t r = RoundTiesToEven(v);
  // Results past the int32 range are clamped to its ends rather than wrapped.
  if (r > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (r < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}


// A decimal number with an optional sign and surrounding blanks; Fallback for anything else.
int32_t ParseInt(const std::string& s, int32_t fallback) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  size_t end = s.size();
  while (end > i && s[end - 1] == ' ') --end;
  if (i == end) return fallback;
  bool negative = false;
  // The sign is read once; "+-5" fails at the digit check below.
  if (s[i] == '-' || s[i] == '+') negative = s[i++] == '-';
  if (i == end) return fallback;
  int64_t v = 0;
  for (; i < end; ++i) {
    if (s[i] < '0' || s[i] > '9') return fallback;
    v = v * 10 + (s[i] - '0');
    // Stops once the value passes 2^32, so a long digit run cannot overflow v; the range check
    // below rejects anything between that and the int32 limits.
    if (v > int64_t(1) << 32) return fallback;
  }
  if (negative) v = -v;
  // The sign is applied first, so "-2147483648" is accepted while "2147483648" gives the fallback.
  if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) return fallback;
  return static_cast<int32_t>(v);
}

TPredefinedPageInfos* PredefinedPageInfos = nullptr;

}  // namespace

// One inch, 1440 twips, gives 254 (2.54 cm), 100 inch hundredths, 7200 point hundredths (20 twips
// a point) and 600 pica hundredths (6 picas an inch).
int32_t TwipsToCentimeters(int32_t twips) { return RoundToInt32(twips * 100.0L * 2.54L / 1440); }
int32_t TwipsToInches(int32_t twips) { return RoundToInt32(twips * 100.0L / 1440); }
int32_t TwipsToPoints(int32_t twips) { return RoundToInt32(twips * 100.0L * 0.05L); }
int32_t TwipsToPicas(int32_t twips) { return RoundToInt32(twips * 600.0L / 1440); }
// 254 hundredths of a centimetre give 254 * 1440 * 0.01 / 2.54 = 1440 twips.
int32_t CentimetersToTwips(int32_t value) { return RoundToInt32(value * 1440.0L * 0.01L / 2.54L); }
int32_t InchesToTwips(int32_t value) { return RoundToInt32(value * 1440.0L * 0.01L); }
int32_t PointsToTwips(int32_t value) { return RoundToInt32(value * 20.0L * 0.01L); }
int32_t PicasToTwips(int32_t value) { return RoundToInt32(value * 1440.0L * 0.01L / 6); }

TMeasurementsServices& MeasurementsServices() {
  static TMeasurementsServices services;
  return services;
}

int TMeasurementsManager::CurrentSystem() {
  const auto& source = MeasurementsServices().MeasurementSystem;
  // An installed source wins over the options.
  if (source) return source();
  // The options' value, read on every call so that a change in the options dialog shows at once.
  return OptionsHolder ? int(OptionsHolder->Options.General.Measurements) : int(msCentimeters);
}

TMeasurementsManager::TMeasurementsManager(TMessageSource messages) : Messages_(std::move(messages)) {
  // An empty source falls back to the program's message table.
  if (!Messages_) Messages_ = [](int id) { return LoadMsg(id); };
}

void TMeasurementsManager::GetUnitSuffix(std::string& s) const {
  const int system = CurrentSystem();
  // The suffix messages lie 20 apart: centimetres at the base, inches at +20, points at +40, picas
  // at +60. Any other system gives an empty suffix.
  s = (system >= msCentimeters && system <= msPicas) ? Messages_(MsgUnitSuffixBase + 20 * system) : std::string();
}

std::string TMeasurementsManager::GetUnitSuffix() const {
  std::string s;
  GetUnitSuffix(s);
  return s;
}

int32_t TMeasurementsManager::TwipsToUnits(int32_t twips) const {
  switch (CurrentSystem()) {
    case msCentimeters: return TwipsToCentimeters(twips);
    case msInches: return TwipsToInches(twips);
    case msPoints: return TwipsToPoints(twips);
    case msPicas: return TwipsToPicas(twips);
    // An unknown system gives 0 rather than a length.
    default: return 0;
  }
}

int32_t TMeasurementsManager::UnitsToTwips(int32_t value) const {
  switch (CurrentSystem()) {
    case msCentimeters: return CentimetersToTwips(value);
    case msInches: return InchesToTwips(value);
    case msPoints: return PointsToTwips(value);
    case msPicas: return PicasToTwips(value);
    default: return 0;
  }
}

std::string TMeasurementsManager::FormatTwips(int32_t twips, char decimalSeparator) const {
  char buf[64];
  // 1440 twips in centimetres give 254, printed as "2.54"; in inches 100 gives "1", since %G drops
  // trailing zeros.
  std::snprintf(buf, sizeof buf, "%.15G", TwipsToUnits(twips) / 100.0);
  std::string s = buf;
  // snprintf writes the C library locale's separator; put the requested one in its place.
  const lconv* lc = std::localeconv();
  // A missing or empty locale separator counts as '.'.
  const char cSep = (lc && lc->decimal_point && lc->decimal_point[0]) ? lc->decimal_point[0] : '.';
  for (char& c : s)
    if (c == cSep) c = decimalSeparator;
  return s + GetUnitSuffix();
}

void TMeasurementsManager::FormatTwips(int32_t twips, std::string& s) const {
  const lconv* lc = std::localeconv();
  const char sep = (lc && lc->decimal_point && lc->decimal_point[0]) ? lc->decimal_point[0] : '.';
  // With the locale's own separator the replacement loop leaves the text as snprintf wrote it.
  s = FormatTwips(twips, sep);
}

TPredefinedPageInfos::TPredefinedPageInfos(const TMessageSource& messages) {
  const TMessageSource load = messages ? messages : TMessageSource([](int id) { return LoadMsg(id); });
  // A missing or unreadable count gives 0 and an empty table.
  const int32_t count = ParseInt(load(MsgPaperSizeCount), 0);
  for (int32_t n = 0; n < count; ++n) {
    // "width;height;code;name": the name is the rest of the text and may hold ";" itself.
    const std::string text = load(MsgPaperSizeBase + n);
    std::string fields[3];
    size_t pos = 0;
    // Each of the three fields ends at the next ';'; when the text runs out, the field takes the
    // rest and later fields stay empty, which parses to 0. "100;200;5;A;B" gives width 100, height
    // 200, code 5 and name "A;B".
    for (auto& field : fields) {
      const size_t semi = text.find(';', pos);
      if (semi == std::string::npos) {
        field = text.substr(pos);
        pos = text.size();
      } else {
        field = text.substr(pos, semi - pos);
        pos = semi + 1;
      }
    }
    TPredefinedPageInfo info;
    info.Width = ParseInt(fields[0], 0);
    info.Height = ParseInt(fields[1], 0);
    info.PaperCode = ParseInt(fields[2], 0);
    // Without a third ';' pos already equals the text's size, so the name is empty.
    info.Name = pos < text.size() ? text.substr(pos) : std::string();
    Items_.push_back(std::move(info));
  }
}

int TPredefinedPageInfos::FindBySize(int32_t width, int32_t height) const {
  for (size_t i = 0; i < Items_.size(); ++i) {
    // The differences are taken in 64 bits so that extreme widths cannot overflow.
    if (std::llabs(int64_t(Items_[i].Width) - width) <= 20 && std::llabs(int64_t(Items_[i].Height) - height) <= 20)
      return static_cast<int>(i);
  }
  // No match gives the last entry, the header's "custom" one.
  return GetCount() - 1;
}

int32_t TPredefinedPageInfos::GetPaperCode(int32_t width, int32_t height) const {
  const int i = FindBySize(width, height);
  // An empty table gives index -1, which is read as paper code 0.
  return i < 0 ? 0 : Items_[static_cast<size_t>(i)].PaperCode;
}

TPredefinedPageInfos* GetPredefinedPageInfos() {
  if (!PredefinedPageInfos) PredefinedPageInfos = new TPredefinedPageInfos();
  return PredefinedPageInfos;
}

void FreePredefinedPageInfos() {
  delete PredefinedPageInfos;
  PredefinedPageInfos = nullptr;
}
