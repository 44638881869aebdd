/*
 * Builds every character table while compiling. Each membership set is listed as inclusive ranges
 * of byte codes, packed by MakeBitSet into a 32-byte bit set, and widened by Expand into a
 * 256-entry table of 0 and 1. The value tables are filled directly by their own constexpr makers.
 * Because every table is constinit, all of them are fixed data before any code runs, and no
 * start-up order can reach one unfilled.
 */
#include "foundation/char_tables.h"

#include <initializer_list>

namespace chartables {
namespace {

// The membership sets are kept as 32-byte bit sets (bit n in byte n / 8, least significant bit
// first) and expanded into byte tables.
using TCharBitSet = std::array<uint8_t, 32>;

struct TRange {
  int First, Last;
};

// Both ends of a range are included, and a range whose First exceeds Last adds nothing. Code c
// lands at bit c%8 of byte c/8; for 171 that is bit 3 of byte 21.
constexpr TCharBitSet MakeBitSet(std::initializer_list<TRange> ranges) {
  TCharBitSet set{};
  for (const TRange& r : ranges)
    for (int c = r.First; c <= r.Last; ++c) set[c / 8] |= uint8_t(1u << (c % 8));
  return set;
}

// Reads each code's bit back out, so every entry of the result is exactly 0 or 1.
constexpr TCharTable Expand(const TCharBitSet& bits) {
  TCharTable table{};
  for (int c = 0; c < 256; ++c) table[c] = (bits[c / 8] >> (c % 8)) & 1;
  return table;
}

// Shared by both delimiter tables, which differ only in code 32.
constexpr TCharBitSet kWordDelimiters = MakeBitSet({{2, 11}, {32, 38}, {40, 47}, {58, 64}, {91, 96}, {123, 126},
                                                    {132, 133}, {145, 148}, {171, 171}, {187, 187}});

// The same set as WordDelimiterChars with the space taken out, so words split at punctuation but
// not at blanks.
constexpr TCharTable MakeNoSpaceDelimiters() {
  TCharTable t = Expand(kWordDelimiters);
  t[32] = 0;
  return t;
}

// Every code outside A-Z and a-z stays 0, so a zero entry also means the byte is no ASCII letter.
constexpr TCharTable MakeLowerLetters() {
  TCharTable t{};
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = uint8_t(c + 32);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = uint8_t(c);
  return t;
}

// Every entry starts at 255 so that a non-digit can be told apart from the digit 0. The digits 0-9
// appear in both strings and get the same value from each.
constexpr TCharTable MakeHexDigitValues() {
  TCharTable t{};
  for (uint8_t& v : t) v = 255;
  const char lower[] = "0123456789abcdef";
  const char upper[] = "0123456789ABCDEF";
  for (int v = 15; v >= 0; --v) t[uint8_t(lower[v])] = uint8_t(v);
  for (int v = 15; v >= 0; --v) t[uint8_t(upper[v])] = uint8_t(v);
  return t;
}

constexpr TCharTable MakeSpecialCharGlyphs() {
  TCharTable t{};
  t[2] = 182;   // paragraph end: pilcrow
  t[32] = 183;  // space: middle dot
  t[8] = 176;   // non-breaking space: degree sign
  t[9] = 150;   // non-breaking hyphen
  t[10] = 151;  // em dash
  t[11] = 150;  // en dash
  t[12] = 45;   // optional hyphen
  return t;
}

// Codes 150 and 151 map to 11 and 10, the reverse of the glyph table's entries for 11 and 10, so
// these dashes go back and forth between byte and special code.
constexpr TCharTable MakeCharToSpecialChar() {
  TCharTable t{};
  t[9] = 5;     // tab
  t[12] = 4;    // form feed: page break
  t[11] = 8;    // vertical tab: non-breaking space
  t[14] = 9;    // non-breaking hyphen
  t[31] = 12;   // optional hyphen
  t[150] = 11;  // en dash
  t[151] = 10;  // em dash
  return t;
}

}  // namespace

// constinit turns any failure to evaluate these initializers at compile time into a build error
// rather than a run-time initialization.
constinit const TCharTable WordDelimiterChars = Expand(kWordDelimiters);
constinit const TCharTable WordDelimiterCharsNoSpace = MakeNoSpaceDelimiters();
constinit const TCharTable BreakChars = Expand(MakeBitSet({{2, 4}}));
constinit const TCharTable LineBreakAfterChars = Expand(MakeBitSet({{5, 5}, {10, 12}, {32, 32}, {45, 45}}));
constinit const TCharTable SentenceEndChars = Expand(MakeBitSet({{33, 33}, {46, 46}, {63, 63}, {133, 133}}));
constinit const TCharTable BlankChars = Expand(MakeBitSet({{3, 4}, {32, 32}}));
constinit const TCharTable NoSpaceAfterChars =
    Expand(MakeBitSet({{2, 5}, {8, 9}, {32, 32}, {35, 36}, {40, 40}, {42, 43}, {45, 45}, {47, 47}, {60, 62},
                       {64, 64}, {91, 92}, {94, 96}, {123, 124}, {126, 126}, {132, 132}, {145, 145}, {147, 147},
                       {171, 171}}));
constinit const TCharTable NoSpaceBeforeChars =
    Expand(MakeBitSet({{2, 5}, {8, 9}, {32, 33}, {37, 37}, {41, 47}, {58, 64}, {92, 96}, {124, 126}, {133, 133},
                       {146, 148}, {187, 187}}));
constinit const TCharTable NumberChars = Expand(MakeBitSet({{45, 45}, {48, 57}}));
// Every code below 32 is included, along with the backslash, both braces and 150-151.
constinit const TCharTable RtfEscapeChars =
    Expand(MakeBitSet({{0, 31}, {92, 92}, {123, 123}, {125, 125}, {150, 151}}));
constinit const TCharTable FileNameForbiddenChars =
    Expand(MakeBitSet({{34, 34}, {42, 42}, {47, 47}, {58, 58}, {60, 60}, {62, 63}, {92, 92}, {124, 124},
                       {132, 132}, {147, 147}, {171, 171}, {187, 187}}));
constinit const TCharTable LowerLetterTable = MakeLowerLetters();
constinit const TCharTable HexDigitValues = MakeHexDigitValues();
constinit const TCharTable SpecialCharGlyphs = MakeSpecialCharGlyphs();
constinit const TCharTable CharToSpecialChar = MakeCharToSpecialChar();

}  // namespace chartables
