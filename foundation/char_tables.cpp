#include "foundation/char_tables.h"

#include <array>
#include <cstring>
#include <initializer_list>

TCharTable WordDelimiterChars;
TCharTable WordDelimiterCharsNoSpace;
TCharTable BreakChars;
TCharTable LineBreakAfterChars;
TCharTable SentenceEndChars;
TCharTable BlankChars;
TCharTable NoSpaceAfterChars;
TCharTable NoSpaceBeforeChars;
TCharTable NumberChars;
TCharTable RtfEscapeChars;
TCharTable FileNameForbiddenChars;
TCharTable LowerLetterTable;
TCharTable HexDigitValues;
TCharTable SpecialCharGlyphs;
TCharTable CharToSpecialChar;

namespace {

// The membership sets are kept as 32-byte bit sets (bit n in byte n / 8, least significant bit
// first) and expanded at start-up.
using TCharBitSet = std::array<uint8_t, 32>;

struct TRange {
  int First, Last;
};

constexpr TCharBitSet MakeBitSet(std::initializer_list<TRange> ranges) {
  TCharBitSet set{};
  for (const TRange& r : ranges)
    for (int c = r.First; c <= r.Last; ++c) set[c / 8] |= uint8_t(1u << (c % 8));
  return set;
}

constexpr TCharBitSet kWordDelimiters = MakeBitSet({{2, 11}, {32, 38}, {40, 47}, {58, 64}, {91, 96}, {123, 126},
                                                    {132, 133}, {145, 148}, {171, 171}, {187, 187}});
constexpr TCharBitSet kBreaks = MakeBitSet({{2, 4}});
constexpr TCharBitSet kLineBreakAfter = MakeBitSet({{5, 5}, {10, 12}, {32, 32}, {45, 45}});
constexpr TCharBitSet kSentenceEnds = MakeBitSet({{33, 33}, {46, 46}, {63, 63}, {133, 133}});
constexpr TCharBitSet kBlanks = MakeBitSet({{3, 4}, {32, 32}});
constexpr TCharBitSet kNoSpaceAfter =
    MakeBitSet({{2, 5}, {8, 9}, {32, 32}, {35, 36}, {40, 40}, {42, 43}, {45, 45}, {47, 47}, {60, 62}, {64, 64},
                {91, 92}, {94, 96}, {123, 124}, {126, 126}, {132, 132}, {145, 145}, {147, 147}, {171, 171}});
constexpr TCharBitSet kNoSpaceBefore =
    MakeBitSet({{2, 5}, {8, 9}, {32, 33}, {37, 37}, {41, 47}, {58, 64}, {92, 96}, {124, 126}, {133, 133},
                {146, 148}, {187, 187}});
constexpr TCharBitSet kNumbers = MakeBitSet({{45, 45}, {48, 57}});
constexpr TCharBitSet kRtfEscapes = MakeBitSet({{0, 31}, {92, 92}, {123, 123}, {125, 125}, {150, 151}});
constexpr TCharBitSet kFileNameForbidden =
    MakeBitSet({{34, 34}, {42, 42}, {47, 47}, {58, 58}, {60, 60}, {62, 63}, {92, 92}, {124, 124}, {132, 132},
                {147, 147}, {171, 171}, {187, 187}});

struct TSetBinding {
  const TCharBitSet* Bits;
  uint8_t* Table;
};

void Expand(const TCharBitSet& bits, uint8_t* table) {
  for (int c = 0; c < 256; ++c) table[c] = (bits[c / 8] >> (c % 8)) & 1;
}

}  // namespace

void InitCharTables() {
  const TSetBinding bindings[] = {
      {&kWordDelimiters, WordDelimiterChars}, {&kBreaks, BreakChars},
      {&kLineBreakAfter, LineBreakAfterChars}, {&kSentenceEnds, SentenceEndChars},
      {&kBlanks, BlankChars},                 {&kNoSpaceAfter, NoSpaceAfterChars},
      {&kNoSpaceBefore, NoSpaceBeforeChars},  {&kNumbers, NumberChars},
      {&kRtfEscapes, RtfEscapeChars},         {&kFileNameForbidden, FileNameForbiddenChars},
  };
  for (const TSetBinding& b : bindings) Expand(*b.Bits, b.Table);

  for (int c = 0; c < 256; ++c) {
    if (c >= 'A' && c <= 'Z')
      LowerLetterTable[c] = uint8_t(c + 32);
    else if (c >= 'a' && c <= 'z')
      LowerLetterTable[c] = uint8_t(c);
    else
      LowerLetterTable[c] = 0;
  }

  std::memcpy(WordDelimiterCharsNoSpace, WordDelimiterChars, sizeof(TCharTable));
  WordDelimiterCharsNoSpace[32] = 0;

  std::memset(HexDigitValues, 255, sizeof(TCharTable));
  static const char kLower[] = "0123456789abcdef";
  static const char kUpper[] = "0123456789ABCDEF";
  for (int v = 15; v >= 0; --v) HexDigitValues[uint8_t(kLower[v])] = uint8_t(v);
  for (int v = 15; v >= 0; --v) HexDigitValues[uint8_t(kUpper[v])] = uint8_t(v);

  std::memset(SpecialCharGlyphs, 0, sizeof(TCharTable));
  SpecialCharGlyphs[2] = 182;   // paragraph end: pilcrow
  SpecialCharGlyphs[32] = 183;  // space: middle dot
  SpecialCharGlyphs[8] = 176;   // non-breaking space: degree sign
  SpecialCharGlyphs[9] = 150;   // non-breaking hyphen
  SpecialCharGlyphs[10] = 151;  // em dash
  SpecialCharGlyphs[11] = 150;  // en dash
  SpecialCharGlyphs[12] = 45;   // optional hyphen

  std::memset(CharToSpecialChar, 0, sizeof(TCharTable));
  CharToSpecialChar[9] = 5;     // tab
  CharToSpecialChar[12] = 4;    // form feed: page break
  CharToSpecialChar[11] = 8;    // vertical tab: non-breaking space
  CharToSpecialChar[14] = 9;    // non-breaking hyphen
  CharToSpecialChar[31] = 12;   // optional hyphen
  CharToSpecialChar[150] = 11;  // en dash
  CharToSpecialChar[151] = 10;  // em dash
}
