/*
 * Checks the RTF control-word vocabulary and the low-level scanning helpers built on it. Every row
 * of the sorted RtfWords table must be found by the lookup of its own kind, at its own row, in
 * either case and only among that kind, while near misses give -1. Scanned tokens are checked for
 * letter count, end index, parameter length, clamped value and toggle. Then the escape, hex and
 * run-counting helpers are tried on short inputs, including a control word that ends exactly at an
 * unreadable page.
 */
#include "formats/rtf_vocabulary.h"

#include <cstring>
#include <limits>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The action test indexes this array by a word kind, so its order has to follow the values of
// wkFormatting, wkValue and wkDestination.
const TControlWords* const LookupOfKind[] = {&RtfFormattingWords, &RtfValueWords, &RtfDestinationWords};

// Scans a word the way the reader meets it: after a backslash, followed by a delimiter.
TRtfToken Scan(const std::string& s) { return ScanControlWord(s.data(), s.data() + s.size()); }

// Subtracting 32 maps only 'a' to 'z' onto 'A' to 'Z' and leaves every other byte alone, so the
// scanner gets the same word in upper case.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// The row of Text among the words of Kind, -1 when there is none.
int RowOf(const std::string& text, TRtfWordKind kind) {
  // A plain linear search that serves as the reference answer when a word is looked up under
  // another kind. The same text may appear once per kind, so -1 here means only that this kind
  // lacks it.
  for (int i = 0; i < std::ssize(RtfWords); ++i)
    if (RtfWords[i].Kind == kind && text == RtfWords[i].Text) return i;
  return -1;
}

TEST(RtfControlWords, EveryWordIsFoundAtItsRowInAnyCaseAndOnlyAmongItsKind) {
  for (int i = 0; i < std::ssize(RtfWords); ++i) {
    const TRtfWord& row = RtfWords[i];
    std::string w = row.Text;
    // Rows must be in strcmp order, and rows with equal text must be ordered by kind; the message
    // names the first row where that breaks.
    if (i > 0) {
      const int order = std::strcmp(RtfWords[i - 1].Text, row.Text);
      EXPECT_TRUE(order < 0 || (order == 0 && RtfWords[i - 1].Kind < row.Kind)) << "not sorted at " << w;
    }
    for (const TControlWords* lookup : LookupOfKind) {
      // The lookup of the row's own kind must give this row. A lookup of any other kind must give
      // that kind's row for the same text, or -1 when it has none.
      const int expected = lookup->Kind() == row.Kind ? i : RowOf(w, lookup->Kind());
      bool letters = w.find_first_of("0123456789") == std::string::npos;
      // Letter-only words are scanned twice: lower case with a space delimiter, and upper case
      // followed by the parameter "12" and a brace. The lookup must therefore ignore both case and
      // parameter.
      if (letters) {
        EXPECT_EQ(lookup->Lookup(Scan(w + " ")), expected) << w << " kind " << int{lookup->Kind()};
        EXPECT_EQ(lookup->Lookup(Scan(Upper(w) + "12}")), expected) << w << " kind " << int{lookup->Kind()};
      } else {
        // A word with a digit cannot come out of the scanner whole; it is still in the table.
        EXPECT_EQ(lookup->Lookup(w.data(), static_cast<int>(w.size())), expected) << w;
      }
    }
  }
  // RtfParToken is a prepared token; it must resolve in the formatting table to a row whose action
  // is waPar.
  const int par = RtfFormattingWords.Lookup(RtfParToken);
  ASSERT_GE(par, 0);
  EXPECT_EQ(RtfWords[par].Action, waPar);
}

// An action the reader dispatches on but no word carries would never happen.
TEST(RtfControlWords, EveryActionOfEveryKindHasOneWordThatFindsIt) {
  // Each kind has its own action count. Action 0 is skipped by the loop below, so each action from
  // 1 to count - 1 must be carried by exactly one row of that kind.
  const struct {
    TRtfWordKind kind;
    int count;
  } kinds[] = {{wkFormatting, waCount}, {wkValue, vaCount}, {wkDestination, daCount}};
  for (const auto& k : kinds) {
    for (int action = 1; action < k.count; ++action) {
      int rows = 0;
      for (int i = 0; i < std::ssize(RtfWords); ++i) {
        if (RtfWords[i].Kind != k.kind || RtfWords[i].Action != action) continue;
        ++rows;
        // The word gets a trailing space so that Action sees a complete token, and it must return
        // the row's action.
        EXPECT_EQ(LookupOfKind[k.kind]->Action(Scan(std::string(RtfWords[i].Text) + " ")), action) << RtfWords[i].Text;
      }
      EXPECT_EQ(rows, 1) << "kind " << int{k.kind} << " action " << action;
    }
  }
}

TEST(RtfControlWords, UnknownWordsAreNotFound) {
  // Prefixes of real words, real words with a letter added, and single letters: none of them may
  // match a longer or a shorter entry.
  for (const char* w : {"revtim", "z", "bx", "parx", "pa", "aftncnz", "aftn", "widowctrlx", "zzzzzz", "x"}) {
    EXPECT_EQ(RtfFormattingWords.Lookup(Scan(std::string(w) + " ")), -1) << w;
    EXPECT_EQ(RtfDestinationWords.Lookup(Scan(std::string(w) + " ")), -1) << w;
  }
  EXPECT_EQ(RtfFormattingWords.Lookup(Scan("")), -1);
}

// One expected scan: letters is the word's length, endIndex is where scanning stops, paramLength
// counts the sign and digits, value is the clamped parameter, and toggle is the on/off value,
// which is 1 when there is no parameter.
struct ParamCase {
  const char* text;  // after the backslash
  int letters;
  int endIndex;
  int paramLength;
  int32_t value;
  int32_t toggle;
};

// A single space after the word is taken as its delimiter ("b " ends at 2), while a backslash is
// not ("fs-5\\" ends at 4). "fs2147483648" is one past the int32 maximum and clamps to it, and
// "fs-2147483649" clamps to the minimum. Long runs of leading zeros still give 7 and 42.
TEST(RtfControlWords, ParametersAreReadUpToTheirLimits) {
  const int32_t max = std::numeric_limits<int32_t>::max(), min = std::numeric_limits<int32_t>::min();
  const ParamCase cases[] = {
      {"b ", 1, 2, 0, 0, 1},
      {"b0 x", 1, 3, 1, 0, 0},
      {"B1", 1, 2, 1, 1, 1},
      {"fs-5\\", 2, 4, 2, 5 * -1, -5},
      {"li 720", 2, 3, 0, 0, 1},  // the digits after the space are text
      {"fs2147483647}", 2, 12, 10, 2147483647, 2147483647},
      {"fs-2147483648 ", 2, 14, 11, min, min},
      {"fs2147483648", 2, 12, 10, max, max},
      {"fs-2147483649", 2, 13, 11, min, min},
      {"fs999999999999999999999999", 2, 26, 24, max, max},
      {"fs-000000000000000000000007", 2, 27, 25, -7, -7},
      {"fs00000000000000000000000000042", 2, 31, 29, 42, 42},
      // A '-' belongs to the parameter only before its digits: after them, or alone, it is text.
      {"tx-", 2, 2, 0, 0, 1},
      {"u8212-", 1, 5, 4, 8212, 8212},
      {"u8212- while", 1, 5, 4, 8212, 8212},
      {"u-4064-", 1, 6, 5, -4064, -4064},
      {"li720-5", 2, 5, 3, 720, 720},
  };
  // The same token feeds all three readers, so a failure shows which derived value moved.
  for (const auto& c : cases) {
    std::string s = c.text;
    TRtfToken t = Scan(s);
    EXPECT_EQ(t.LetterCount, c.letters) << c.text;
    EXPECT_EQ(t.EndIndex, c.endIndex) << c.text;
    EXPECT_EQ(ControlWordParamLength(t), c.paramLength) << c.text;
    EXPECT_EQ(ControlWordValue(t), c.value) << c.text;
    EXPECT_EQ(ControlWordToggle(t), c.toggle) << c.text;
  }
}

TEST(RtfControlWords, ScanningStopsAtTheEndAndNeverWritesToTheInput) {
  // A read-only page whose last bytes are a control word: no zero byte follows it, and folding
  // the letters in place would fault.
  long page = sysconf(_SC_PAGESIZE);
  void* mem = mmap(nullptr, static_cast<size_t>(page) * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  char* base = static_cast<char*>(mem);
  ASSERT_EQ(mprotect(base + page, static_cast<size_t>(page), PROT_NONE), 0);  // a guard page
  const char word[] = "WidowCtrl12";
  // The 11 bytes of "WidowCtrl12" are placed so that they end at the first byte of the guard page;
  // sizeof word - 1 leaves out the terminating zero.
  char* start = base + page - (sizeof word - 1);
  std::memcpy(start, word, sizeof word - 1);
  // The page becomes read-only only after the copy, so that memcpy can still write it.
  ASSERT_EQ(mprotect(base, static_cast<size_t>(page), PROT_READ), 0);
  TRtfToken t = ScanControlWord(start, base + page);
  // The 9 letters of "WidowCtrl" plus the digits "12" give EndIndex 11, which equals the end
  // pointer.
  EXPECT_EQ(t.LetterCount, 9);
  EXPECT_EQ(t.EndIndex, 11);
  EXPECT_EQ(ControlWordValue(t), 12);
  // The mixed-case token must find the same row as the lower-case text looked up by its length.
  EXPECT_EQ(RtfFormattingWords.Lookup(t), RtfFormattingWords.Lookup("widowctrl", 9));
  // The input bytes must be unchanged, which shows the letters were not folded in place.
  EXPECT_EQ(std::memcmp(start, word, sizeof word - 1), 0);
  // One byte before the end cannot hold a backslash and a letter, so the result is 0.
  EXPECT_EQ(IsControlWordStart(base + page - 1, base + page), 0);
  munmap(mem, static_cast<size_t>(page) * 2);
}

TEST(RtfScanning, StartsOfWordsAndIgnorableGroups) {
  // By index: 0 backslash, 1 'b', 2 '{', 3 backslash, 4 '*', 5 backslash, 6 'x', 7 '}', 8
  // backslash, 9 '1', 10 '{', 11 backslash.
  std::string s = "\\b{\\*\\x}\\1{\\";
  const char* e = s.data() + s.size();
  // A real start returns the letter that follows the backslash.
  EXPECT_EQ(IsControlWordStart(s.data(), e), 'b');
  EXPECT_EQ(IsControlWordStart(s.data() + 1, e), 0);
  EXPECT_EQ(IsControlWordStart(s.data() + 8, e), 0);  // backslash then a digit
  // Index 2 begins "{\*", which marks an ignorable group.
  EXPECT_TRUE(IsIgnorableGroup(s.data() + 2, e));
  EXPECT_FALSE(IsIgnorableGroup(s.data() + 10, e));  // cut off by the end
  EXPECT_EQ(IsControlWordStart(s.data() + 11, e), 0);
}

// Only whole pairs are taken, in either case. "4a5" gives 0x4A and stops after 2 characters,
// leaving the lone '5'. "4g" stops at once. A maxBytes of 2 stops "00ff7F" after 4 characters.
TEST(RtfScanning, HexPairsNeedTwoDigits) {
  struct Case {
    const char* text;
    int maxBytes;
    std::vector<uint8_t> bytes;
    int consumed;
  } cases[] = {
      {"4a5B}", 10, {0x4A, 0x5B}, 4},
      {"4g", 10, {}, 0},
      {"4a5", 10, {0x4A}, 2},
      {"00ff7F", 2, {0x00, 0xFF}, 4},
      {"", 10, {}, 0},
  };
  for (const auto& c : cases) {
    const char* src = c.text;
    uint8_t out[16] = {};
    // src is advanced past what was consumed, and the consumed count is measured from it.
    int n = HexToBytes(src, c.text + std::strlen(c.text), out, c.maxBytes);
    EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes) << c.text;
    EXPECT_EQ(src - c.text, c.consumed) << c.text;
  }
  const uint8_t bytes[] = {0x4A, 0x0F, 0xE9};
  char hex[6];
  // Two lower-case digits per byte, so 3 bytes fill all 6 characters.
  BytesToHex(bytes, hex, 3);
  EXPECT_EQ(std::string(hex, 6), "4a0fe9");
}

TEST(RtfScanning, EscapesDecodeWithoutTouchingTheInputAndAlwaysProgress) {
  struct Case {
    std::string text;
    std::vector<uint8_t> bytes;
    int consumed;
  } cases[] = {
      {"\\'e9\\'41x", {0xE9, 0x41}, 8},
      {"\\'z1abc", {}, 2},     // malformed: its backslash and apostrophe are taken
      {"\\'4", {}, 0},         // cut by the end: left for a refill
      {"\\'4\\'41", {}, 2},    // one hex digit only
      {"\\'41\\'4", {0x41}, 4},
      {"abc", {}, 0},
  };
  for (const auto& c : cases) {
    // A writable copy is passed, and comparing it with the original text afterwards shows the
    // input was not altered.
    std::string copy = c.text;
    uint8_t out[16];
    // Consumed counts the input characters taken. A malformed escape still takes 2 so that the
    // caller moves on, while an escape cut off by the end takes 0 so that it can be completed
    // later.
    TEscapeScan r = EscapesToBytes(copy.data(), static_cast<int>(copy.size()), out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + r.Bytes), c.bytes) << c.text;
    EXPECT_EQ(r.Consumed, c.consumed) << c.text;
    EXPECT_EQ(copy, c.text);
  }
  const uint8_t e9 = 0xE9;
  char esc[4];
  BytesToEscapes(&e9, esc, 1);
  EXPECT_EQ(std::string(esc, 4), "\\'e9");
}

TEST(RtfScanning, RunsOfPlainAndClassCharacters) {
  // CountPlainRun stops at '{', a backslash, CR and the byte 0x96, but passes 0xE9. CountClassRun
  // stops at a backslash and at a high byte. CountHighRun counts only bytes of 0x80 and above.
  std::string s = "ab c\x96z";
  EXPECT_EQ(CountPlainRun(s.data(), static_cast<int>(s.size())), 4);
  EXPECT_EQ(CountPlainRun("x{y", 3), 1);
  EXPECT_EQ(CountPlainRun("xy\r", 3), 2);
  EXPECT_EQ(CountPlainRun("\xE9\xE9\\", 3), 2);
  EXPECT_EQ(CountClassRun("ab\\c", 4), 2);
  EXPECT_EQ(CountClassRun("ab\xE9", 3), 2);
  EXPECT_EQ(CountHighRun("\xE9\xFF" "a", 3), 2);
  EXPECT_EQ(CountHighRun("abc", 0), 0);
  EXPECT_EQ(RtfCharClasses['{'], 2);
  EXPECT_EQ(RtfCharClasses[0x1F], 0);
  EXPECT_EQ(RtfCharClasses[0x80], 3);
}

}  // namespace
