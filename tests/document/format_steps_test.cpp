// The format steps: character formats over ranges and their exact undo, fonts that keep their
// charset, paragraph slots of any size, tab intervals and page setup.
#include <random>

#include <gtest/gtest.h>

#include "platform/charsets.h"
#include "document/tabs.h"
#include "tests/document/format_fixture.h"

namespace {

// Each TEST_F gets a fresh fixture; the table-driven tests call Renew per row to start over within
// one test.
class FormatStepsTest : public FormatFixture, public testing::Test {};

// One table row: the paragraphs in notation, the range to format, the character slot and the value
// set on it, and the notation expected afterwards.
struct TTextCase {
  std::vector<std::string_view> Pars;
  TTextRange Range;
  int Slot;
  int32_t Value;
  std::string Expected;  // paragraphs joined by '|'
};

// Each row is formatted and checked by notation, then undone and redone; undo must give back the
// exact bytes, tags included, not just the same look.
TEST_F(FormatStepsTest, FormattedTextAndItsUndoAreExact) {
  // Ranges read start paragraph, position, end paragraph, position. In the first row, 0:3 to 0:5
  // covers "de", so {b1} opens before d and {b0} after e returns to the plain state that held
  // there.
  const TTextCase cases[] = {
      {{"abcdefg{P}"}, Range(0, 3, 0, 5), caBold, 1, "abc{b1}de{b0}fg{P}"},
      // A bold run inside the range is absorbed; the end restores what followed it.
      {{"ab{b1}cd{b0}ef{P}"}, Range(0, 1, 0, 4), caBold, 1, "a{b1}bcd{b0}ef{P}"},
      {{"{b1}abcdef{P}"}, Range(0, 2, 0, 4), caBold, 0, "{b1}ab{b0}cd{b1}ef{P}"},
      // Tags of other kinds stay where they are.
      {{"a{i1}bc{u1}d{P}"}, Range(0, 0, 0, 4), caBold, 1, "{b1}a{i1}bc{u1}d{b0}{P}"},
      // Across paragraphs, through an empty one, ending inside the last.
      {{"abc{P}", "{P}", "def{P}"}, Range(0, 1, 2, 2), caItalic, 1, "a{i1}bc{P}|{i1}{P}|{i1}de{i0}f{P}"},
      // Up to the mark, and with it.
      {{"abc{P}"}, Range(0, 0, 0, 3), caSize, 30, "{s30}abc{s24}{P}"},
      {{"abc{P}"}, Range(0, 0, 0, 4), caSize, 30, "{s30}abc{P}"},
      // A range that starts after a paragraph's mark begins with the next paragraph.
      {{"ab{P}", "cd{P}"}, Range(0, 3, 1, 1), caBold, 1, "ab{P}|{b1}c{b0}d{P}"},
  };
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(c.Expected);
    Renew();
    FillPars(c.Pars);
    const std::string before = Bytes();
    FormatText(c.Range, CharDelta(c.Slot, c.Value));
    EXPECT_EQ(AllNotation(), c.Expected);
    const std::string after = Bytes();
    History().Undo();
    EXPECT_EQ(Bytes(), before);
    // Redo is checked against the bytes taken right after formatting, so it must rebuild the same
    // tags rather than an equivalent run.
    History().Redo();
    EXPECT_EQ(Bytes(), after);
  }
}

// A font applied over a run whose font has another charset keeps that charset: the run gets the
// new family under the old charset.
TEST_F(FormatStepsTest, FontInsideRangeKeepsItsCharset) {
  const int32_t greekFixed = Fonts->RegisterFont("Fixed", charsets::GREEK_CHARSET, 0, false);
  const int32_t arial = Fonts->RegisterFont("Arial", charsets::ANSI_CHARSET, 0, false);
  ASSERT_NE(greekFixed, FixedFont);
  Fill({"ab{f" + std::to_string(greekFixed) + "}cd{f" + std::to_string(FixedFont) + "}ef{P}"});
  const std::string before = Bytes();
  FormatText(Range(0, 0, 0, 7), CharDelta(caFont, arial));
  // Position 2 is "c", the first character of the Greek run; positions 0 and 4 lie in the runs
  // before and after it.
  const int32_t greekArial = FormatAt(0, 2)[caFont];
  EXPECT_EQ(Fonts->GetFont(greekArial).FontNumber, Fonts->GetFont(arial).FontNumber);
  EXPECT_EQ(Fonts->GetFont(greekArial).Charset, charsets::GREEK_CHARSET);
  EXPECT_EQ(FormatAt(0, 0)[caFont], arial);
  EXPECT_EQ(FormatAt(0, 4)[caFont], arial);
  History().Undo();
  EXPECT_EQ(Bytes(), before);
}

TEST_F(FormatStepsTest, ParagraphSlotsOfAnySizeComeBack) {
  Fill({"abc{P}", "def{P}"});
  Par(0).Format[paSpaceBefore] = ValueNotSet;  // as a file may leave it
  TParFormatAttrs delta;
  // A cleared delta leaves every slot unset, so only the three slots assigned below are applied.
  ClearParFormatAttrs(delta);
  delta[paSpaceBefore] = 120;
  delta[paSpaceAfter] = 0x12345678;  // beyond 24 bits
  delta[paBullet] = -20000000;
  // A range ending at position 0 of paragraph 1 still includes that paragraph, as the loop over
  // both shows.
  Doc->ExecuteOperation(okFormatParagraphs, TFormatParagraphsParams{Range(0, 0, 1, 0), delta});
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Par(i).Format[paSpaceAfter], 0x12345678);
    EXPECT_EQ(Par(i).Format[paBullet], -20000000);
  }
  History().Undo();
  // Undo must put back the unset marker itself, not a default, while paSpaceAfter returns to the
  // default it held.
  EXPECT_EQ(Par(0).Format[paSpaceBefore], ValueNotSet);
  EXPECT_EQ(Par(0).Format[paSpaceAfter], DefaultParFormat[paSpaceAfter]);
  History().Redo();
  EXPECT_EQ(Par(0).Format[paSpaceBefore], 120);
  EXPECT_EQ(Par(1).Format[paSpaceAfter], 0x12345678);
}

TEST_F(FormatStepsTest, PlacementSlotsRepaginateAndIndentsOnlyRelayOut) {
  Fill({"abc{P}", "def{P}"});
  {
    // The step is driven by hand: AddChange records the slot, Redo fills an update record that the
    // test inspects, and ApplyUpdate hands it to the history.
    TFormatParagraphsOperation step(*Doc);
    step.AddChange(0, paLeftIndent, 100);
    TDocUpdateInfo u = EmptyDocUpdateInfo;
    step.Redo(u);
    EXPECT_FALSE(u.Repaginates());
    EXPECT_TRUE(Par(1).HasPlacedLines());
    EXPECT_EQ(Par(0).Format[paLeftIndent], 100);
    // Undo writes into the same record before it is applied, so the indent ends where it started.
    step.Undo(u);
    History().ApplyUpdate(u);
  }
  {
    TFormatParagraphsOperation step(*Doc);
    step.AddChange(0, paKeepWithNext, 1);
    TDocUpdateInfo u = EmptyDocUpdateInfo;
    step.Redo(u);
    // Unlike the indent, keep-with-next asks for repagination, starting at the changed paragraph
    // 0.
    EXPECT_TRUE(u.Repaginates());
    EXPECT_EQ(u.RepaginateFromPar, 0);
    History().ApplyUpdate(u);
  }
}

// One tabs operation sets both the default tab interval and the paragraphs' tab table slot, and a
// single undo restores both.
TEST_F(FormatStepsTest, TabIntervalAndTableUndoTogether) {
  Fill({"a{T}b{P}", "c{P}"});
  TTabManager& tabs = Doc->GetTabManager();
  TTabTable table;
  table.AddStop(MakeTabStop(300, tabLeft, tldNone));
  const int32_t index = tabs.InternTable(table);
  Doc->ExecuteOperation(okFormatTabs, TFormatTabsParams{360, index, {}});
  EXPECT_EQ(tabs.GetDefaultTabInterval(), 360);
  EXPECT_EQ(Par(0).Format[paTabTable], index);
  History().Undo();
  EXPECT_EQ(tabs.GetDefaultTabInterval(), 720);
  EXPECT_EQ(Par(0).Format[paTabTable], DefaultParFormat[paTabTable]);
  EXPECT_TRUE(Par(0).HasPlacedLines());
  History().Redo();
  EXPECT_EQ(tabs.GetDefaultTabInterval(), 360);
  EXPECT_EQ(Par(0).Format[paTabTable], index);
}

TEST_F(FormatStepsTest, PageSetupSwapsBack) {
  Fill({"abc{P}"});
  const TPageParams old = Doc->GetPageParams();
  TPageParams wide = old;
  wide.PaperWidth += 1440;
  Doc->ExecuteOperation(okChangePageSettings, TPageSettingsParams{wide});
  EXPECT_EQ(Doc->GetPageParams().PaperWidth, old.PaperWidth + 1440);
  // The text width grows by the same 1440 as the paper, so the margins stay as they were.
  EXPECT_EQ(Doc->GetPageParams().TextWidth, old.TextWidth + 1440);
  History().Undo();
  EXPECT_EQ(Doc->GetPageParams(), old);
}

// Random formatting over random ranges: undoing everything gives the original bytes back, redoing
// it the formatted ones, and the text stays normalised throughout.
TEST_F(FormatStepsTest, RandomFormattingUndoesToTheOriginalBytes) {
  std::mt19937 rng(20261215);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    Renew();
    Fill({"Lorem {b1}ipsum{b0} dolor{P}", "{P}", "sit {i1}amet, {s30}consectetur{P}", "adipiscing{u1} elit{u0}.{P}",
          "sed{T}do {c3}eius{c0}mod{P}"});
    const std::string original = Bytes();
    auto randomPos = [&] {
      TTextPosition p;
      p.Par = int32_t(rng() % uint32_t(Doc->GetParagraphCount()));
      // Pos runs from 0 to the PlainText length inclusive, so a range can also end after the last
      // character.
      p.Pos = int32_t(rng() % uint32_t(Par(p.Par).PlainText.GetLength() + 1));
      return p;
    };
    for (int n = 0; n < 30; ++n) {
      const std::string beforeOp = Bytes(), beforeNotation = AllNotation();
      TTextRange r{randomPos(), randomPos()};
      // Start is put before end; equal positions give an empty range, which is still executed.
      if (ComparePositions(r.End, r.Start) < 0) std::swap(r.Start, r.End);
      // Four kinds: a mixed character delta, italic alone, a size step, and a left indent over the
      // range's paragraphs.
      const uint32_t kind = rng() % 4;
      if (kind == 0) {
        TCharFormatAttrs d;
        ClearCharFormatAttrs(d);
        d[caBold] = int32_t(rng() % 2);
        if (rng() % 2) d[caSize] = 16 + int32_t(rng() % 5) * 4;
        if (rng() % 3 == 0) d[caColor] = int32_t(rng() % 4);
        Doc->ExecuteOperation(okFormatText, TFormatTextParams{r, d});
      } else if (kind == 1) {
        Doc->ExecuteOperation(okFormatText, TFormatTextParams{r, CharDelta(caItalic, int32_t(rng() % 2))});
      } else if (kind == 2) {
        const int32_t steps[] = {2000, -2000, 3, -3, 2150};
        Doc->ExecuteOperation(okStepCharAttribute, TStepCharAttributeParams{r, caSize, steps[rng() % 5]});
      } else {
        Doc->ExecuteOperation(okFormatParagraphs,
                              TFormatParagraphsParams{r, ParDelta(paLeftIndent, int32_t(rng() % 4) * 120)});
      }
      ASSERT_TRUE(AllNormalised()) << AllNotation();
      // Each operation undoes and redoes exactly on its own too.
      if (Bytes() != beforeOp) {
        const std::string afterOp = Bytes(), afterNotation = AllNotation();
        History().Undo();
        ASSERT_EQ(Bytes(), beforeOp) << "kind " << kind << " over " << r.Start.Par << ":" << r.Start.Pos << "-"
                                     << r.End.Par << ":" << r.End.Pos << "\n" << beforeNotation << "\n"
                                     << afterNotation << "\n" << AllNotation();
        History().Redo();
        ASSERT_EQ(Bytes(), afterOp);
      }
    }
    const std::string formatted = Bytes();
    // Undoing all 30 operations of the round must land on the bytes of the fresh fill.
    History().UndoAll();
    EXPECT_EQ(Bytes(), original) << AllNotation();
    History().RedoAll();
    EXPECT_EQ(Bytes(), formatted) << AllNotation();
  }
}

}  // namespace
