// The find engine: compiling find and replace texts, matching with special codes, wildcards, case,
// whole words and paragraph marks in both directions, and replace-all as one undoable operation.
#include "document/find_engine.h"

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/languages.h"
#include "foundation/services.h"
#include "tests/document/canonical_text.h"
#include "tests/document/format_fixture.h"

namespace {

using Pars = std::vector<std::string_view>;

// Fixture that reads the whole document back as strings for comparison: Text keeps only
// characters, Canonical keeps formatting too, so undo checks can compare the document exactly.
class FindFixture : public ::testing::Test, public FormatFixture {
 public:
  // The plain text of every paragraph without its mark, each followed by "|".
  std::string Text() {
    std::string s;
    for (int32_t i = 0; i < Doc->GetParagraphCount(); ++i) {
      std::string_view v = Par(i).PlainText.View();
      // Only a trailing paragraph-end byte is stripped, so an empty paragraph contributes just
      // "|".
      if (!v.empty() && uint8_t(v.back()) == scParagraphEnd) v.remove_suffix(1);
      s.append(v).append("|");
    }
    return s;
  }
  // Each paragraph's canonical encoded form joined with "|"; ReplaceAll compares this before the
  // operation and after Undo to prove formatting came back as well as text.
  std::string Canonical() {
    std::string s;
    for (int32_t i = 0; i < Doc->GetParagraphCount(); ++i) s += CanonicalEncoded(Par(i)) + "|";
    return s;
  }
};

// Checks that find texts compile to codes and that the pattern is cut into one segment per
// paragraph it spans.
TEST(FindPattern, CompilesCodesAndCutsSegmentsAtParagraphMarks) {
  struct Case {
    const char* Text;
    std::string Compiled;
    std::vector<TSearchSegment> Segments;
  };
  // Segments read as start and length in the compiled string: "a^pb^pc" compiles to five bytes cut
  // at 0 for 2, 2 for 2 and 4 for 1, each segment ending after its mark. A pattern with no mark
  // has no segments, and one ending in a mark ("ab^p") keeps a single segment of 3.
  const Case cases[] = {
      {"abc", "abc", {}},
      {"a^", "a^", {}},  // a last lone ^ stays
      {"a^xb", "ab", {}},  // unknown codes are dropped
      {"^^", "^", {}},
      {"^x", "", {}},
      {"^t^M^s", "\x05\x04\x08", {}},  // the letter is compared upper-cased
      {"^?^#^$", "\x0D\x0E\x0F", {}},
      {"x^py", "x\x02y", {{0, 2}, {2, 1}}},
      {"x^Py", "x\x02y", {{0, 2}, {2, 1}}},
      {"^p^p", "\x02\x02", {{0, 1}, {1, 1}}},
      {"a^pb^pc", "a\x02" "b\x02" "c", {{0, 2}, {2, 2}, {4, 1}}},
      {"ab^p", "ab\x02", {{0, 3}}},
  };
  // A fresh pattern per case, so no segments or compiled text carry over from the case before.
  for (const Case& c : cases) {
    TSearchPattern p;
    CompilePattern(c.Text, p);
    EXPECT_EQ(p.Compiled, c.Compiled) << c.Text;
    EXPECT_EQ(p.Segments, c.Segments) << c.Text;
  }
}

// In a replacement ^p becomes a CR LF pair and "^^" a lone caret; codes for line, page, ? # $ and
// the like are dropped, leaving only "x" in the third case.
TEST(FindPattern, ReplacementBecomesInsertablePlainText) {
  const std::pair<const char*, std::string> cases[] = {
      {"a^pb", "a\r\nb"},
      {"^t^m^s^~^-^+^=^^", "\t\x0C\x0B\x0E\x1F\x97\x96^"},
      {"^l^g^o^?^#^$x", "x"},
      {"plain", "plain"},
  };
  for (const auto& [text, plain] : cases) EXPECT_EQ(CompileReplacement(text), plain) << text;
}

// Each case fills fresh paragraphs, searches from Start with the given flags and, when found,
// compares the match's start and end points.
TEST_F(FindFixture, SearchFindsWhatEachPatternMeans) {
  struct Case {
    const char* Name;
    Pars Text;
    const char* Find;
    uint8_t Flags;
    TParPoint Start;
    bool Found;
    TParPoint From, To;
  };
  // Short names so the flag column of the table stays narrow; 0 means forward, case-folded, any
  // position.
  const uint8_t back = sfBackward, whole = sfWholeWords, cased = sfCaseSensitive;
  // Positions count encoded characters, so the optional hyphen case spans 0 to 3 for "ab", and a
  // match across a mark ends in the next paragraph, as "x^py" ending at paragraph 1 position 1.
  const Case cases[] = {
      {"literal caret", {"xa^y{P}"}, "a^", 0, {0, 0}, true, {0, 1}, {0, 3}},
      {"unknown code dropped", {"zab{P}"}, "a^xb", 0, {0, 0}, true, {0, 1}, {0, 3}},
      {"lid symbol", {"1^2{P}"}, "^^", 0, {0, 0}, true, {0, 1}, {0, 2}},
      {"case folded", {"xABc{P}"}, "abC", 0, {0, 0}, true, {0, 1}, {0, 4}},
      {"case kept", {"xABc abc{P}"}, "abc", cased, {0, 0}, true, {0, 5}, {0, 8}},
      {"folds letters beyond ASCII", {"x\xC9t\xE9{P}"}, "\xE9T\xC9", 0, {0, 0}, true, {0, 1}, {0, 4}},
      {"tab code", {"a{T}b{P}"}, "^t", 0, {0, 0}, true, {0, 1}, {0, 2}},
      {"optional hyphen inside a word is passed over", {"a{H}b{P}"}, "ab", 0, {0, 0}, true, {0, 0}, {0, 3}},
      {"any character is not an optional hyphen", {"a{H}b{P}"}, "a^?b", 0, {0, 0}, false, {}, {}},
      {"any character is also a paragraph mark", {"a{P}", "b{P}"}, "a^?", 0, {0, 0}, true, {0, 0}, {0, 2}},
      {"any digit", {"ab12{P}"}, "^#^#", 0, {0, 0}, true, {0, 2}, {0, 4}},
      {"any letter", {"12x3{P}"}, "^$", 0, {0, 0}, true, {0, 2}, {0, 3}},
      {"whole words skip a word's inside", {"concat cat{P}"}, "cat", whole, {0, 0}, true, {0, 7}, {0, 10}},
      {"whole word at the paragraph's end", {"cats cat{P}"}, "cat", whole, {0, 0}, true, {0, 5}, {0, 8}},
      {"forward starts at the start point", {"ab ab{P}"}, "ab", 0, {0, 1}, true, {0, 3}, {0, 5}},
      {"goes on in the next paragraph", {"xx{P}", "yab{P}"}, "ab", 0, {0, 0}, true, {1, 1}, {1, 3}},
      {"no wrap round forward", {"ab{P}", "cd{P}"}, "ab", 0, {1, 1}, false, {}, {}},
      {"backward from the start point down", {"ab ab ab{P}"}, "ab", back, {0, 5}, true, {0, 3}, {0, 5}},
      {"backward over empty paragraphs", {"ab{P}", "{P}", "{P}"}, "ab", back, {2, -1}, true, {0, 0}, {0, 2}},
      {"no wrap round backward", {"cd{P}", "ab{P}"}, "ab", back, {0, 1}, false, {}, {}},
      {"across a paragraph mark", {"ax{P}", "yb{P}"}, "x^py", 0, {0, 0}, true, {0, 1}, {1, 1}},
      {"mark and an empty paragraph", {"abc{P}", "{P}", "d{P}"}, "^p^p", 0, {0, 0}, true, {0, 3}, {1, 1}},
      {"middle segment covers a whole paragraph", {"a{P}", "mid{P}", "b{P}"}, "a^pmid^pb", 0, {0, 0}, true,
       {0, 0}, {2, 1}},
      {"middle segment must cover all of it", {"a{P}", "midx{P}", "b{P}"}, "a^pmid^pb", 0, {0, 0}, false, {}, {}},
      {"pattern ending with a mark takes the mark", {"xab{P}", "c{P}"}, "ab^p", 0, {0, 0}, true, {0, 1}, {0, 4}},
      {"a mark match must lie after the start", {"ab{P}", "c{P}", "ab{P}", "c{P}"}, "ab^pc", 0, {0, 1}, true,
       {2, 0}, {3, 1}},
      {"whole words across marks", {"ax{P}", "yb{P}", "a x{P}", "y b{P}"}, "x^py", whole, {0, 0}, true, {2, 2},
       {3, 1}},
      {"backward across marks starts a paragraph higher", {"xa{P}", "b{P}", "a{P}", "b{P}"}, "a^pb", back, {2, 0},
       true, {0, 1}, {1, 1}},
      {"backward across marks", {"xa{P}", "b{P}", "a{P}", "b{P}"}, "a^pb", back, {3, 0}, true, {2, 0}, {3, 1}},
      {"too few paragraphs left", {"a{P}"}, "a^pb", 0, {0, 0}, false, {}, {}},
      {"empty pattern finds nothing", {"abc{P}"}, "^x", 0, {0, 0}, false, {}, {}},
  };
  // Renew gives every case an empty document of the same page setup, so earlier texts and carets
  // cannot leak in.
  for (const Case& c : cases) {
    Renew();
    FillPars(c.Text);
    TSearchPattern p;
    CompilePattern(c.Find, p);
    const TFoundText f = SearchText(*Doc, p, c.Start, c.Flags);
    // ASSERT ends the test at the first wrong Found; the points are compared only for found
    // matches.
    ASSERT_EQ(f.Found, c.Found) << c.Name;
    if (!f.Found) continue;
    EXPECT_EQ(f.Start, c.From) << c.Name;
    EXPECT_EQ(f.End, c.To) << c.Name;
  }
}

// Case and letters come from the system code page's own tables: the same answers in the C locale
// the tests run in as under any other, and on a system with no UTF-8 locale at all.
TEST_F(FindFixture, CaseAndLettersFollowTheSystemCodePage) {
  // Code page cases: each sets the system code page, writes raw bytes as one paragraph and
  // searches with folding, expecting a match only where that page pairs the bytes.
  struct Case {
    const char* Name;
    int CodePage;
    const char* Text;
    const char* Find;
    bool Found;
  };
  const Case cases[] = {
      {"final sigma and capital sigma", 1253, "\xD3\xCF\xD6\xCF\xD3", "\xF3\xEF\xF6\xEF\xF2", true},
      {"capital alpha with tonos", 1253, "\xA2\xED", "\xDC\xCD", true},
      {"dotless i and I", 1254, "ILIK", "\xFDl\xFDk", true},
      {"dotted capital I and i", 1254, "\xDDSTANBUL", "istanbul", true},
      {"Western letters beyond Latin-1", 1252, "\x9F\x8C\x8A", "\xFF\x9C\x9A", true},
      {"times is no capital of divided by", 1252, "\xD7", "\xF7", false},
      {"micro sign is no m", 1252, "\xB5", "m", false},
      {"Cyrillic", 1251, "\xA8\xC6\xC8\xCA\xA5", "\xB8\xE6\xE8\xEA\xB4", true},
      {"Central European", 1250, "\xA3\x8F", "\xB3\x9F", true},
      {"KOI8-R", 20866, "\xF1", "\xD1", true},
      {"OEM Cyrillic", 866, "\x80\xF0", "\xA0\xF1", true},
      {"OEM Greek of the DOS page", 437, "\xE4", "\xE5", true},
      {"Hebrew letter", 1255, "1\xE0", "^$", true},
      {"Hebrew point is no letter", 1255, "1\xC8", "^$", false},
      {"Thai letter", 874, "1\xA1", "^$", true},
      {"Greek final sigma is a letter", 1253, "1\xF2", "^$", true},
      {"times is no letter", 1252, "1\xD7", "^$", false},
  };
  for (const Case& c : cases) {
    // The override lasts only for this iteration and is set before Renew, so the document is built
    // under that page.
    TScopedOverride page(SystemCodePage, c.CodePage);
    Renew();
    // The raw bytes are followed by the paragraph mark so the paragraph is complete.
    const std::string text = std::string(c.Text) + "{P}";
    FillPars({text});
    TSearchPattern p;
    CompilePattern(c.Find, p);
    EXPECT_EQ(SearchText(*Doc, p, {0, 0}, 0).Found, c.Found) << c.Name;
  }
}

// ReplaceAll must return the number of replacements, leave the expected text, record exactly one
// undo step, and keep layouts consistent through undo and redo.
TEST_F(FindFixture, ReplaceAllReplacesEachOriginalOnceAsOneUndoStep) {
  struct Case {
    const char* Name;
    Pars Text;
    const char* Find;
    const char* Replace;
    uint8_t Flags;
    TParPoint Caret;
    int32_t Count;
    std::string After;
  };
  // Counts show the rules: "a" to "aa" over "aXa" and "a" gives 3, so inserted text is never
  // searched again, and three marks give only 2 because the last paragraph's mark is not replaced.
  const Case cases[] = {
      {"replacement holds the pattern", {"aXa{P}", "a{P}"}, "a", "aa", 0, {0, 0}, 3, "aaXaa|aa|"},
      {"paragraph marks stop before the last", {"a{P}", "b{P}", "c{P}"}, "^p", "-", 0, {0, 0}, 2, "a-b-c|"},
      {"a mark in the replacement splits", {"a,b{P}"}, ",", "^p", 0, {0, 0}, 1, "a|b|"},
      {"only after the caret", {"ab ab ab{P}"}, "ab", "x", 0, {0, 1}, 2, "ab x x|"},
      {"backward only before the caret", {"ab ab ab{P}"}, "ab", "x", sfBackward, {0, 5}, 2, "x x ab|"},
      {"whole words", {"cat concat cat{P}"}, "cat", "dog", sfWholeWords, {0, 0}, 2, "dog concat dog|"},
      {"deleting", {"a-b-c{P}"}, "-", "", 0, {0, 0}, 2, "abc|"},
      {"many in a paragraph of several lines", {"ab ab ab ab ab ab ab ab ab ab{P}", "ab{P}"}, "ab", "wxyz", 0, {0, 0},
       11, "wxyz wxyz wxyz wxyz wxyz wxyz wxyz wxyz wxyz wxyz|wxyz|"},
  };
  // The lines as they are, then as a fresh layout makes them: a paragraph whose layout waited for
  // the last replacement must not keep the lines of its old text.
  auto lines = [](const TParagraph& p) {
    // A line is recorded as its text offset, text length and character count, enough to spot stale
    // lines after an edit.
    std::vector<std::array<int32_t, 3>> out;
    for (int32_t l = 0; l < p.GetLineCount(); ++l) {
      const TParLine& line = *p.GetLine(l);
      out.push_back({line.TextOffset, line.TextLength, line.CharCount});
    }
    return out;
  };
  // Builds a detached paragraph from the same encoded bytes and format, lays it out from scratch
  // and requires the live paragraph's lines to match it.
  auto expectFreshLayout = [&](const std::string& name) {
    for (int32_t i = 0; i < Doc->GetParagraphCount(); ++i) {
      TParagraph fresh(Doc.get());
      fresh.SetEncodedText({reinterpret_cast<const char*>(Par(i).Text.Bytes()), size_t(Par(i).Text.GetLength())});
      fresh.Format = Par(i).Format;
      fresh.Reformat(TReformatMode::LayOut);
      EXPECT_EQ(lines(Par(i)), lines(fresh)) << name << ", paragraph " << i;
    }
  };
  for (const Case& c : cases) {
    Renew();
    FillPars(c.Text);
    // The caret decides where replacing starts and, with sfBackward, where it stops.
    PlaceCaret(c.Caret.Par, c.Caret.Pos);
    const std::string before = Canonical();
    TSearchPattern p;
    CompilePattern(c.Find, p);
    // The history index before the call; the whole replace-all must advance it by exactly one.
    const int32_t undoBefore = History().GetCurrent();
    EXPECT_EQ(ReplaceAllMatches(*Doc, p, CompileReplacement(c.Replace), c.Flags), c.Count) << c.Name;
    EXPECT_EQ(Text(), c.After) << c.Name;
    // ASSERT because the next line reads the operation at the current index, which must be the new
    // one.
    ASSERT_EQ(History().GetCurrent(), undoBefore + 1) << c.Name;
    EXPECT_EQ(History().GetOperation(History().GetCurrent())->NameCode, 380) << c.Name;
    expectFreshLayout(std::string(c.Name) + ", replaced");
    // Undo must restore the canonical form and layout, and Redo must bring back the replaced text
    // with fresh lines.
    History().Undo();
    EXPECT_EQ(Canonical(), before) << c.Name;
    expectFreshLayout(std::string(c.Name) + ", undone");
    History().Redo();
    EXPECT_EQ(Text(), c.After) << c.Name;
    expectFreshLayout(std::string(c.Name) + ", redone");
  }
}

// With no match the call returns 0 and records no history step.
TEST_F(FindFixture, ReplaceAllWithoutMatchesChangesNothing) {
  FillPars({"abc{P}"});
  TSearchPattern p;
  CompilePattern("zz", p);
  const int32_t undoBefore = History().GetCurrent();
  EXPECT_EQ(ReplaceAllMatches(*Doc, p, "y", 0), 0);
  EXPECT_EQ(History().GetCurrent(), undoBefore);
  CompilePattern("^x", p);  // compiles to nothing: must not loop
  EXPECT_EQ(ReplaceAllMatches(*Doc, p, "y", 0), 0);
  // Neither call touched the text.
  EXPECT_EQ(Text(), "abc|");
}

}  // namespace
