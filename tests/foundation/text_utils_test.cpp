/*
 * Exercises the text helpers through table-driven gtest cases: binary, octal, hex and Roman
 * integers parsed and formatted, text replacement and menu-caption cleanup, byte comparison and
 * search, locale-dependent letter tests, shortcut names, number grouping, day numbers, and the
 * clear and compare helpers of the char and paragraph attribute arrays. Parse failures are
 * expected as EInvalidIntegerConstant throws. Formatters give empty text for out-of-range input
 * instead. The code-page test changes process-wide settings and puts them back with
 * InitSystemCodePages before it ends.
 */
#include "foundation/text_utils.h"

#include <climits>
#include <functional>

#include <gtest/gtest.h>

#include "foundation/languages.h"

namespace {

// ---- Number notations: one table of texts and values, with the texts that must be refused ----

enum class Notation { Bin, Oct, Hex, Roman };

// One row of kParseCases; when ok is false the value field is ignored and the parse must throw.
struct ParseCase {
  Notation notation;
  const char* text;
  bool ok;
  int32_t value;
};

// Sends a table row to the matching parser so one loop covers all four notations. The final return
// is only reached for a Notation value outside the four enumerators.
int32_t Parse(Notation n, const char* text) {
  switch (n) {
    case Notation::Bin: return ParseBin(text);
    case Notation::Oct: return ParseOct(text);
    case Notation::Hex: return ParseHex(text);
    case Notation::Roman: return ParseRoman(text);
  }
  return 0;
}

// Each radix pins its boundary: the largest positive value parses and one more is refused. A minus
// sign does not widen the range, so INT32_MIN has no accepted text. Blanks are trimmed only at the
// ends and after the sign, and prefixes and foreign digits are refused.
const ParseCase kParseCases[] = {
    {Notation::Hex, "7fffffff", true, 2147483647},
    {Notation::Hex, "80000000", false, 0},
    {Notation::Hex, "-80000000", false, 0},  // the magnitude must fit the positive range
    {Notation::Hex, "-ff", true, -255},
    {Notation::Hex, "- ff", true, -255},      // blanks after the sign are trimmed
    {Notation::Hex, "+ Ff ", true, 255},
    {Notation::Hex, "f f", false, 0},
    {Notation::Hex, "", false, 0},
    {Notation::Hex, "-", false, 0},
    {Notation::Hex, "  ", false, 0},
    {Notation::Hex, "g", false, 0},
    {Notation::Hex, "0x10", false, 0},
    {Notation::Hex, "00000000000000000000001", true, 1},  // leading zeros never overflow
    {Notation::Hex, "100000000", false, 0},
    {Notation::Bin, "101", true, 5},
    {Notation::Bin, "1111111111111111111111111111111", true, INT32_MAX},
    {Notation::Bin, "10000000000000000000000000000000", false, 0},
    {Notation::Bin, "102", false, 0},
    {Notation::Oct, "17777777777", true, INT32_MAX},
    {Notation::Oct, "20000000000", false, 0},
    {Notation::Oct, "-777", true, -511},
    {Notation::Oct, "8", false, 0},
    {Notation::Roman, "mcmxciv", true, 1994},
    {Notation::Roman, "MMMCMXCIX", true, 3999},
    {Notation::Roman, "IV", true, 4},
    {Notation::Roman, "VI", true, 6},
    {Notation::Roman, "IIII", true, 4},   // any order and repetition is summed
    {Notation::Roman, "IM", true, 999},   // a pair counts as its difference
    {Notation::Roman, "", true, 0},
    {Notation::Roman, "MCMZ", false, 0},
    {Notation::Roman, "X I", false, 0},
};

TEST(NumberNotations, ParseTableOfCasesAndErrors) {
  for (const ParseCase& c : kParseCases) {
    // Prints the row's text with any failure, because every row shares the same source location.
    SCOPED_TRACE(c.text);
    if (c.ok) {
      EXPECT_EQ(Parse(c.notation, c.text), c.value);
    } else {
      EXPECT_THROW(Parse(c.notation, c.text), EInvalidIntegerConstant);
    }
  }
}

TEST(NumberNotations, ParseRomanOfLongInputRaisesInsteadOfWrapping) {
  // 2,147,484 letters of 1000 each sum to 2,147,484,000. That is above INT32_MAX of 2,147,483,647,
  // so a wrapping sum would show as a wrong value instead of a throw.
  const std::string many(2147484, 'M');  // a thousand past the 32-bit range
  EXPECT_THROW(ParseRoman(many), EInvalidIntegerConstant);
  try {
    ParseRoman("q");
  } catch (const EQuillmarError& e) {
    EXPECT_STREQ(e.what(), "Invalid integer constant");
  }
}

// std::function lets one table mix the five formatters, each taking an int32_t and returning text.
struct TextFormatCase {
  std::function<std::string(int32_t)> format;
  int32_t value;
  const char* text;
};

TEST(NumberNotations, FormatTableOfCases) {
  // FormatLetters repeats one letter. For n above zero the letter is (n-1)%26 and the count is
  // (n-1)/26+1. So 28 gives 27%26=1, B, twice, and 53 gives A three times. FormatRoman does not
  // stop at 3999, writing 5000 as five Ms. Zero and negative values give empty text for both.
  const TextFormatCase cases[] = {
      {FormatBin, 0, "0"},
      {FormatBin, 5, "101"},
      {FormatBin, -5, "-101"},
      {FormatBin, INT32_MIN, "-10000000000000000000000000000000"},
      {FormatOct, 511, "777"},
      {FormatOct, INT32_MIN, "-20000000000"},
      {FormatHex, 0, "0"},
      {FormatHex, 255, "FF"},
      {FormatHex, -255, "-FF"},
      {FormatHex, INT32_MAX, "7FFFFFFF"},
      {FormatHex, INT32_MIN, "-80000000"},
      {FormatLetters, 0, ""},
      {FormatLetters, -3, ""},
      {FormatLetters, 1, "A"},
      {FormatLetters, 26, "Z"},
      {FormatLetters, 27, "AA"},
      {FormatLetters, 28, "BB"},
      {FormatLetters, 52, "ZZ"},
      {FormatLetters, 53, "AAA"},
      {FormatRoman, 0, ""},
      {FormatRoman, -1, ""},
      {FormatRoman, 4, "IV"},
      {FormatRoman, 9, "IX"},
      {FormatRoman, 14, "XIV"},
      {FormatRoman, 40, "XL"},
      {FormatRoman, 90, "XC"},
      {FormatRoman, 400, "CD"},
      {FormatRoman, 1994, "MCMXCIV"},
      {FormatRoman, 3999, "MMMCMXCIX"},
      {FormatRoman, 5000, "MMMMM"},
  };
  for (const TextFormatCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.format(c.value), c.text);
  }
}

TEST(NumberNotations, FormattedTextsParseBack) {
  // INT32_MIN is left out because its formatted text, -80000000, is one the parsers refuse, as the
  // table requires.
  for (int32_t v : {1, 7, 100, 4095, 123456789, INT32_MAX, -1, -123456789}) {
    EXPECT_EQ(ParseBin(FormatBin(v)), v);
    EXPECT_EQ(ParseOct(FormatOct(v)), v);
    EXPECT_EQ(ParseHex(FormatHex(v)), v);
  }
  // ASSERT stops at the first failing value, and the streamed v names it in the message.
  for (int32_t v = 1; v < 4000; ++v) ASSERT_EQ(ParseRoman(FormatRoman(v)), v) << v;
}

// ---- Text ----

TEST(TextUtils, ReplaceAllTextIsOnePassEvenWhenNewContainsOld) {
  // The input is scanned once from left to right and inserted text is never searched again, so a
  // new string that contains the old one cannot loop.
  EXPECT_EQ(ReplaceAllText("a-b-c", "-", "--"), "a--b--c");
  EXPECT_EQ(ReplaceAllText("xx", "x", "xax"), "xaxxax");
  // Matches do not overlap: the first two a's become b and the third is left as it is.
  EXPECT_EQ(ReplaceAllText("aaa", "aa", "b"), "ba");
  // An empty old string matches nothing and leaves the input unchanged.
  EXPECT_EQ(ReplaceAllText("abc", "", "z"), "abc");
  EXPECT_EQ(ReplaceAllText("", "a", "b"), "");
  // Bars are taken in pairs from the left, and each pair becomes CR LF. A lone leftover bar stays,
  // as in "|||".
  EXPECT_EQ(BarsToLineBreaks("one||two||"), "one\r\ntwo\r\n");
  EXPECT_EQ(BarsToLineBreaks("|||"), "\r\n|");
  EXPECT_EQ(DoubleAmpersands("R&D & co"), "R&&D && co");
}

TEST(TextUtils, MenuCaptionToHint) {
  // A single ampersand is dropped and a doubled one becomes one. Text after a tab is moved into
  // parentheses after a blank.
  EXPECT_EQ(MenuCaptionToHint("&Open...\tCtrl+O"), "Open... (Ctrl+O)");
  EXPECT_EQ(MenuCaptionToHint("Save &As..."), "Save As...");
  EXPECT_EQ(MenuCaptionToHint("R&&D"), "R&D");
  EXPECT_EQ(MenuCaptionToHint("trailing&"), "trailing");
}

TEST(TextUtils, ComparePCharWithBufferUsesSignedBytesAndLength) {
  // Gives 0 when the text matches over the whole length. It gives 1 when the text is greater or
  // goes on past the length, and -1 when it is less or ends first.
  EXPECT_EQ(ComparePCharWithBuffer("par", "par", 3), 0);
  EXPECT_EQ(ComparePCharWithBuffer("pard", "par", 3), 1);   // the text goes on
  EXPECT_EQ(ComparePCharWithBuffer("pa", "par", 3), -1);    // the text ends first
  EXPECT_EQ(ComparePCharWithBuffer("pb", "pa", 2), 1);
  EXPECT_EQ(ComparePCharWithBuffer("pa", "pb", 2), -1);
  // Byte 0xE9 is negative as a signed byte, so it sorts before ASCII letters.
  EXPECT_EQ(ComparePCharWithBuffer("\xE9", "a", 1), -1);
  EXPECT_EQ(ComparePCharWithBuffer("a", "\xE9", 1), 1);
  // A zero inside the buffer is the text's end: no byte past it is read.
  const char buffer[] = {'a', 0, 'b'};
  // Expected -1, the same result as when the text ends before the stated length.
  EXPECT_EQ(ComparePCharWithBuffer("a", buffer, 3), -1);
  // A zero length compares none of the buffer, so any non-empty text counts as greater.
  EXPECT_EQ(ComparePCharWithBuffer("abc", "xyz", 0), 1);
}

TEST(TextUtils, IndexOfByte) {
  const char data[] = "abcabc";
  // The third argument limits the search to that many bytes from the start. So the 'c' at index 2
  // is missed with a length of 2, and a length of 0 finds nothing.
  EXPECT_EQ(IndexOfByte(data, 'c', 6), 2);
  EXPECT_EQ(IndexOfByte(data, 'c', 2), -1);
  EXPECT_EQ(IndexOfByte(data, 'z', 6), -1);
  EXPECT_EQ(IndexOfByte(data, 'a', 0), -1);
}

TEST(TextUtils, IsLocaleAlphaNumericReadsTheByteInTheLocalesCodePage) {
  constexpr uint32_t english = 0x0409, russian = 0x0419, greek = 0x0408;
  EXPECT_TRUE(IsLocaleAlphaNumeric(english, 'a'));
  EXPECT_TRUE(IsLocaleAlphaNumeric(english, '7'));
  EXPECT_FALSE(IsLocaleAlphaNumeric(english, '-'));
  EXPECT_FALSE(IsLocaleAlphaNumeric(english, ' '));
  EXPECT_TRUE(IsLocaleAlphaNumeric(english, '\xE9'));    // e acute in 1252
  EXPECT_FALSE(IsLocaleAlphaNumeric(english, '\xD7'));   // multiplication sign in 1252
  EXPECT_TRUE(IsLocaleAlphaNumeric(russian, '\xD7'));    // Cyrillic CHE in 1251
  EXPECT_FALSE(IsLocaleAlphaNumeric(russian, '\xAB'));   // guillemet in 1251
  EXPECT_TRUE(IsLocaleAlphaNumeric(greek, '\xE1'));      // alpha in 1253
  // A language written in two scripts: the sublanguage decides the page.
  constexpr uint32_t uzbekLatin = 0x0443, uzbekCyrillic = 0x0843, azeriCyrillic = 0x082C;
  EXPECT_FALSE(IsLocaleAlphaNumeric(uzbekLatin, '\xD7'));    // multiplication sign in 1254
  EXPECT_TRUE(IsLocaleAlphaNumeric(uzbekCyrillic, '\xD7'));  // Cyrillic CHE in 1251
  EXPECT_TRUE(IsLocaleAlphaNumeric(azeriCyrillic, '\xD7'));
  EXPECT_TRUE(IsLocaleAlphaNumeric(LOCALE_DEFAULT, 'Q'));
  // The system default reads the byte in the system's ANSI page, which the settings may choose.
  SetSystemCodePages(1251, 866);
  EXPECT_TRUE(IsLocaleAlphaNumeric(LOCALE_DEFAULT, '\xB8'));  // Cyrillic io in 1251
  SetSystemCodePages(1252, 437);
  EXPECT_FALSE(IsLocaleAlphaNumeric(LOCALE_DEFAULT, '\xB8'));  // cedilla in 1252
  InitSystemCodePages();
}

TEST(TextUtils, ShortCutToDisplayText) {
  // Modifier names come out in the fixed order Ctrl, Shift, Alt, joined by plus signs.
  EXPECT_EQ(ShortCutToDisplayText('O' | scCtrl), "Ctrl+O");
  EXPECT_EQ(ShortCutToDisplayText('N' | scCtrl | scShift | scAlt), "Ctrl+Shift+Alt+N");
  EXPECT_EQ(ShortCutToDisplayText(0x70 | scShift), "Shift+F1");
  EXPECT_EQ(ShortCutToDisplayText(0x2E), "Delete");
  // A key with no name gives empty text even when a modifier is set, not a bare "Ctrl+".
  EXPECT_EQ(ShortCutToDisplayText(0xFF | scCtrl), "");  // a key without a name
  EXPECT_EQ(ShortCutToDisplayText(0), "");
}

TEST(TextUtils, FormatSpaceGroupedAndDayNumbers) {
  EXPECT_EQ(FormatSpaceGrouped(0), "0");
  EXPECT_EQ(FormatSpaceGrouped(999), "999");
  EXPECT_EQ(FormatSpaceGrouped(1234567), "1 234 567");
  // The value is rounded before grouping, so -1234.6 becomes -1235. Digits are grouped in threes
  // from the right with single blanks.
  EXPECT_EQ(FormatSpaceGrouped(-1234.6), "-1 235");
  EXPECT_EQ(DateToDayNumber(2024, 3, 15), 2024 * 365 + 3 * 31 + 15);
  // 45366 is 15 March 2024 counted from 30 December 1899; the time of day is dropped.
  EXPECT_EQ(DateToDayNumber(45366.75), DateToDayNumber(2024, 3, 15));
  EXPECT_EQ(DateToDayNumber(2.0), DateToDayNumber(1900, 1, 1));
  EXPECT_EQ(MinInteger(-2, 3), -2);
  EXPECT_EQ(MaxInteger(-2, 3), 3);
}

// ---- Format records ----

TEST(FormatRecords, ClearFillAndCompare) {
  int32_t chr[CharFormatAttrCount + 1];
  // One slot past the array catches a clear that writes one entry too many.
  chr[CharFormatAttrCount] = 7;  // a guard slot that clearing must not touch
  ClearCharFormatAttrs(chr);
  EXPECT_TRUE(IsCharFormatAttrsEmpty(chr));
  EXPECT_EQ(chr[CharFormatAttrCount], 7);
  // Zero is a real value, not the empty marker, so storing it makes the record non-empty.
  chr[12] = 0;
  EXPECT_FALSE(IsCharFormatAttrsEmpty(chr));

  int32_t a[ParFormatAttrCount], b[ParFormatAttrCount];
  ClearParFormatAttrs(a);
  // Comparing against an array filled with 0x80000000 shows that clearing writes that same value
  // into every slot.
  FillDWords(b, ParFormatAttrCount, 0x80000000u);
  EXPECT_TRUE(IsParFormatAttrsEmpty(a));
  EXPECT_TRUE(SameParFormatAttrs(a, b));
  b[14] = 3;
  EXPECT_FALSE(SameParFormatAttrs(a, b));
  EXPECT_FALSE(IsParFormatAttrsEmpty(b));
}

}  // namespace
