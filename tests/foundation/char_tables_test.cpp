/*
 * Checks the fixed 256-entry character tables of chartables against lists written out here.
 * Membership tables must hold 1 at exactly the listed codes and 0 at every other code. Value
 * tables must match a formula or an exact list of nonzero entries. Members expands inclusive
 * ranges into a set, so {2, 11} covers the ten codes 2 to 11.
 */
#include "foundation/char_tables.h"

#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace chartables;

// Both ends are included.
struct TRange {
  int First, Last;
};

std::set<int> Members(std::initializer_list<TRange> ranges) {
  std::set<int> s;
  for (const TRange& r : ranges)
    for (int c = r.First; c <= r.Last; ++c) s.insert(c);
  return s;
}

struct TMembershipCase {
  const char* Name;
  const TCharTable* Table;
  std::set<int> Expected;
};

// Every code from 0 to 255 is checked in every table, so an extra member fails just as a missing
// one does.
TEST(CharTables, MembershipTablesHoldExactlyTheirMembers) {
  const std::vector<TMembershipCase> cases = {
      {"WordDelimiterChars", &WordDelimiterChars,
       Members({{2, 11}, {32, 38}, {40, 47}, {58, 64}, {91, 96}, {123, 126}, {132, 133}, {145, 148}, {171, 171},
                {187, 187}})},
      {"WordDelimiterCharsNoSpace", &WordDelimiterCharsNoSpace,
       Members({{2, 11}, {33, 38}, {40, 47}, {58, 64}, {91, 96}, {123, 126}, {132, 133}, {145, 148}, {171, 171},
                {187, 187}})},
      {"BreakChars", &BreakChars, Members({{2, 4}})},
      {"LineBreakAfterChars", &LineBreakAfterChars, Members({{5, 5}, {10, 12}, {32, 32}, {45, 45}})},
      {"SentenceEndChars", &SentenceEndChars, Members({{33, 33}, {46, 46}, {63, 63}, {133, 133}})},
      {"BlankChars", &BlankChars, Members({{3, 4}, {32, 32}})},
      {"NoSpaceAfterChars", &NoSpaceAfterChars,
       Members({{2, 5}, {8, 9}, {32, 32}, {35, 36}, {40, 40}, {42, 43}, {45, 45}, {47, 47}, {60, 62}, {64, 64},
                {91, 92}, {94, 96}, {123, 124}, {126, 126}, {132, 132}, {145, 145}, {147, 147}, {171, 171}})},
      {"NoSpaceBeforeChars", &NoSpaceBeforeChars,
       Members({{2, 5}, {8, 9}, {32, 33}, {37, 37}, {41, 47}, {58, 64}, {92, 96}, {124, 126}, {133, 133},
                {146, 148}, {187, 187}})},
      {"NumberChars", &NumberChars, Members({{45, 45}, {48, 57}})},
      // Stated the other way round: everything except what RTF can carry as it is.
      {"RtfEscapeChars", &RtfEscapeChars, [] {
         std::set<int> s;
         // The complement of these ranges is the expected set, so 92, 123, 125, 150, 151 and every
         // code below 32 must be marked.
         const std::set<int> plain = Members({{32, 91}, {93, 122}, {124, 124}, {126, 149}, {152, 255}});
         for (int c = 0; c < 256; ++c)
           if (!plain.count(c)) s.insert(c);
         return s;
       }()},
      {"FileNameForbiddenChars", &FileNameForbiddenChars,
       Members({{34, 34}, {42, 42}, {47, 47}, {58, 58}, {60, 60}, {62, 63}, {92, 92}, {124, 124}, {132, 132},
                {147, 147}, {171, 171}, {187, 187}})},
  };
  for (const TMembershipCase& c : cases)
    for (int code = 0; code < 256; ++code)
      EXPECT_EQ((*c.Table)[code], c.Expected.count(code) ? 1 : 0) << c.Name << " code " << code;
}

TEST(CharTables, ValueTables) {
  for (int c = 0; c < 256; ++c) {
    // LowerLetterTable maps ASCII letters to lowercase and every other code to 0; HexDigitValues
    // gives 255 for anything that is not a hex digit in either case.
    const int lower = c >= 'A' && c <= 'Z' ? c + 32 : (c >= 'a' && c <= 'z' ? c : 0);
    EXPECT_EQ(LowerLetterTable[c], lower) << c;
    int hex = 255;
    if (c >= '0' && c <= '9') hex = c - '0';
    if (c >= 'a' && c <= 'f') hex = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') hex = c - 'A' + 10;
    EXPECT_EQ(HexDigitValues[c], hex) << c;
  }
  // Pairs of code and expected table value; every code not listed must be 0.
  const std::vector<std::pair<int, int>> glyphs = {{2, 182}, {32, 183}, {8, 176}, {9, 150},
                                                   {10, 151}, {11, 150}, {12, 45}};
  const std::vector<std::pair<int, int>> specials = {{9, 5},  {12, 4},   {11, 8},  {14, 9},
                                                     {31, 12}, {150, 11}, {151, 10}};
  for (const auto& [table, entries] :
       {std::pair{&SpecialCharGlyphs, glyphs}, std::pair{&CharToSpecialChar, specials}}) {
    int set = 0;
    // Counting nonzero entries against the list length catches any entry set beyond the listed
    // ones.
    for (int c = 0; c < 256; ++c) set += (*table)[c] != 0;
    EXPECT_EQ(set, int(entries.size()));
    for (const auto& [code, value] : entries) EXPECT_EQ((*table)[code], value) << code;
  }
}

}  // namespace
