// Format records: clearing, comparing, merging, the default formats and line spacing.
#include "document/formats.h"

#include <cstdlib>
#include <cstring>

#include "platform/byte_order.h"
#include "foundation/flexible_string.h"

namespace {

// Built at compile time, so the globals hold a complete format before InitDocumentDefaults runs.
// Every slot other than size and language is zero, not ValueNotSet, and size 24 half-points is 12
// points.
constexpr TCharFormatAttrs MakeDefaultChar() {
  TCharFormatAttrs f{};
  f[caSize] = 24;
  f[caLanguage] = 0x0409;
  return f;
}

// Spacing 240 with multiple 1 is single spacing: ApplyLineSpacing then adds baseHeight * (240 -
// 240) / 240, which is 0, to the natural height.
constexpr TParFormatAttrs MakeDefaultPar() {
  TParFormatAttrs f{};
  f[paLineSpacing] = 240;
  f[paLineSpacingMultiple] = 1;
  f[paWidowControl] = 1;
  f[paTabTable] = -1;
  return f;
}

// Starts fully open, so merging it into a run's format with MergeCharFormat sets only underline
// and colour and leaves font, size and the rest as they were.
TCharFormatAttrs MakeLinkChar() {
  TCharFormatAttrs f;
  ClearCharFormatAttrs(f);
  f[caUnderline] = 1;
  f[caColor] = 2;
  return f;
}

// Keeps the result of indent arithmetic on hostile values inside the slot's range and off the marker.
int32_t ClampIndent(int64_t v) {
  // Example: a sum of -3000000000 comes back as INT32_MIN + 1, so the lowest int32 value never
  // results.
  if (v > INT32_MAX) return INT32_MAX;
  if (v <= INT32_MIN) return INT32_MIN + 1;
  return static_cast<int32_t>(v);
}

// Quotient of a 64-bit product rounded to the nearest, halves away from zero (as MulDiv does).
int64_t RoundedDiv(int64_t p, int64_t c) {
  // Example: RoundedDiv(5, 2) is (5 + 1) / 2 = 3 and RoundedDiv(-5, 2) is -3, where plain division
  // gives 2 and -2. The divisor must not be zero.
  bool negative = (p < 0) != (c < 0);
  uint64_t up = static_cast<uint64_t>(p < 0 ? -p : p);
  uint64_t uc = static_cast<uint64_t>(c < 0 ? -c : c);
  uint64_t q = (up + uc / 2) / uc;
  return negative ? -static_cast<int64_t>(q) : static_cast<int64_t>(q);
}

// Twips to layout pixels, half up.
int32_t TwipsToPixels(int32_t twips, int32_t dpi) {
  // Example: 180 twips at 96 dpi is 17280 / 1440 = 12 exactly; 1 twip at 720 dpi leaves a
  // remainder of 720 and so rounds up to 1.
  int64_t p = static_cast<int64_t>(twips) * dpi;
  int64_t q = p / 1440, r = p % 1440;
  if (r >= 720) ++q;
  if (q > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(q);
}

}  // namespace

TCharFormatAttrs DefaultCharFormat = MakeDefaultChar();
TParFormatAttrs DefaultParFormat = MakeDefaultPar();
TCharFormatAttrs MarkCharFormat = MakeDefaultChar();
TCharFormatAttrs CaptionCharFormat = MakeDefaultChar();
TCharFormatAttrs PageNumberCharFormat = MakeDefaultChar();
TCharFormatAttrs LinkCharFormat = MakeLinkChar();
TFlexibleString* TextRunBuffer = nullptr;

// Dest must hold ParFormatBytes bytes; slot i goes to offset 4 * i in little-endian order, so
// LoadParFormat reads it back the same on any host.
void StoreParFormat(const TParFormatAttrs& format, uint8_t* dest) {
  for (int i = 0; i < ParAttrCount; ++i) byteorder::StoreLE32(dest + 4 * i, static_cast<uint32_t>(format[i]));
}

TParFormatAttrs LoadParFormat(const uint8_t* src) {
  TParFormatAttrs f;
  for (int i = 0; i < ParAttrCount; ++i) f[i] = byteorder::LoadLEInt32(src + 4 * i);
  return f;
}

void ClearCharFormatAttrs(TCharFormatAttrs& format) {
  for (auto& v : format.Values) v = ValueNotSet;
}
void ClearParFormatAttrs(TParFormatAttrs& format) {
  for (auto& v : format.Values) v = ValueNotSet;
}
bool IsCharFormatAttrsEmpty(const TCharFormatAttrs& format) {
  for (auto v : format.Values)
    if (v != ValueNotSet) return false;
  return true;
}
bool IsParFormatAttrsEmpty(const TParFormatAttrs& format) {
  for (auto v : format.Values)
    if (v != ValueNotSet) return false;
  return true;
}
bool SameCharFormatAttrs(const TCharFormatAttrs& a, const TCharFormatAttrs& b) { return a == b; }
bool SameParFormatAttrs(const TParFormatAttrs& a, const TParFormatAttrs& b) { return a == b; }

void MergeCharFormat(TCharFormatAttrs& target, const TCharFormatAttrs& source) {
  for (int i = 0; i < CharAttrCount; ++i)
    if (source[i] != ValueNotSet) target[i] = source[i];
}

void MergeParFormat(TParFormatAttrs& target, const TParFormatAttrs& source) {
  for (int i = paLineSpacing; i < ParAttrCount; ++i)
    if (source[i] != ValueNotSet) target[i] = source[i];

  const bool sFirst = source[paFirstIndent] != ValueNotSet, sLeft = source[paLeftIndent] != ValueNotSet;
  const bool tFirst = target[paFirstIndent] != ValueNotSet, tLeft = target[paLeftIndent] != ValueNotSet;
  // A target slot that is not set is never read as a (hugely negative) indent: a style's partial
  // format must come out with the applied values, not with arithmetic on the marker.
  const bool tHangs = tFirst && target[paFirstIndent] < 0;
  // A plain copy when the source brings both indents or the target has neither, so nothing is
  // computed from an open slot.
  if ((sFirst && sLeft) || (!tFirst && !tLeft)) {
    if (sFirst) target[paFirstIndent] = source[paFirstIndent];
    if (sLeft) target[paLeftIndent] = source[paLeftIndent];
  } else if (sLeft) {
    // A lone left indent places the first line when that line hangs.
    target[paLeftIndent] = tHangs ? ClampIndent(int64_t(source[paLeftIndent]) - target[paFirstIndent])
                                  : source[paLeftIndent];
  } else if (sFirst) {
    // Example: target first -360 and left 1800 (first line at 1440), source first -720: left
    // becomes 1440, first -720, then left 2160, so the first line stays at 1440 and the body moves
    // in.
    if (tLeft && tHangs) target[paLeftIndent] = ClampIndent(int64_t(target[paLeftIndent]) + target[paFirstIndent]);
    target[paFirstIndent] = source[paFirstIndent];
    if (tLeft && source[paFirstIndent] < 0)
      target[paLeftIndent] = ClampIndent(int64_t(target[paLeftIndent]) - source[paFirstIndent]);
  }
}

void InitDocumentDefaults(int32_t systemLcid) {
  DefaultCharFormat = MakeDefaultChar();
  DefaultCharFormat[caLanguage] = systemLcid & 0xFFFF;
  DefaultParFormat = MakeDefaultPar();
  // Mark, caption and page-number formats copy the new default and so share its language; the
  // caption then turns bold and page numbers take size 22, 11 points.
  MarkCharFormat = DefaultCharFormat;
  CaptionCharFormat = DefaultCharFormat;
  CaptionCharFormat[caBold] = 1;
  PageNumberCharFormat = DefaultCharFormat;
  PageNumberCharFormat[caSize] = 22;
  LinkCharFormat = MakeLinkChar();
  if (!TextRunBuffer) TextRunBuffer = new TFlexibleString;
}

void FreeDocumentDefaults() {
  delete TextRunBuffer;
  TextRunBuffer = nullptr;
}

void SetDefaultFormatFonts(int32_t timesNewRoman, int32_t arial) {
  // LinkCharFormat is not given a font: its slot stays open, so link text keeps the font of the
  // text it is merged into.
  DefaultCharFormat[caFont] = timesNewRoman;
  PageNumberCharFormat[caFont] = timesNewRoman;
  MarkCharFormat[caFont] = arial;
  CaptionCharFormat[caFont] = arial;
}

int32_t ApplyLineSpacing(int32_t lineHeight, int32_t baseHeight, const TParFormatAttrs& format, int32_t layoutDpi) {
  const int32_t spacing = format[paLineSpacing];
  if (spacing == ValueNotSet) return lineHeight;
  switch (format[paLineSpacingMultiple]) {
    case 1: {
      int64_t h = int64_t(lineHeight) + RoundedDiv(int64_t(baseHeight) * (int64_t(spacing) - 240), 240);
      if (h < 1) return 1;
      return h > INT32_MAX ? INT32_MAX : static_cast<int32_t>(h);
    }
    case 0:
      // Multiple 0: a negative spacing is an exact height and a positive one a minimum, both in
      // twips. At 96 dpi, -360 gives exactly 24 pixels; 480 gives 32, or the natural height if
      // taller.
      if (spacing < 0) return TwipsToPixels(-spacing, layoutDpi);
      {
        int32_t atLeast = TwipsToPixels(spacing, layoutDpi);
        return lineHeight > atLeast ? lineHeight : atLeast;
      }
    default:
      return lineHeight;
  }
}
