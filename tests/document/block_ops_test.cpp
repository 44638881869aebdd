// Rectangular blocks deleted and formatted, text dragged, paragraphs joined, split and sorted, and a
// rectangular block pasted line by line, each as one operation that undoes exactly.
#include "document/block_ops.h"

#include <gtest/gtest.h>

#include "foundation/messages.h"
#include "document/edit_ops.h"
#include "document/hot_calculator.h"
#include "document/insert_ops.h"
#include "document/selection.h"
#include "tests/document/format_fixture.h"
#include "tests/support/fake_paste_source.h"
#include "tests/support/scripted_dialogs.h"

namespace {

// Characters are 8 pixels (64 eighths) wide, twelve to a line.
constexpr int32_t Column = 64;

// Smart decides what WiseCutPaste returns. The Services override is set up before this constructor
// body runs, so the lambda capturing this is installed within its scope and is dropped with the
// fixture.
class BlockFixture : public FormatFixture {
 public:
  BlockFixture() { InsertServices().WiseCutPaste = [this] { return Smart; }; }

  // A block from line TopLine of TopPar to line BottomLine of BottomPar, over the characters
  // from column Left to column Right.
  static TBlockSelection Block(int32_t topPar, int32_t topLine, int32_t bottomPar, int32_t bottomLine, int32_t left,
                               int32_t right) {
    // Columns become x positions in eighths: column 2 gives 128 and column 5 gives 320. AnchorX
    // and CurrentX may come in either order.
    TBlockSelection b;
    b.Top.Par = b.Anchor.Par = topPar;
    b.Top.Line = topLine;
    b.Bottom.Par = b.Current.Par = bottomPar;
    b.Bottom.Line = bottomLine;
    b.AnchorX = left * Column;
    b.CurrentX = right * Column;
    return b;
  }
  // Returns one string per laid-out line of the paragraph, in order, in the fixture's Shown
  // notation.
  std::vector<std::string> LinesOf(int32_t par) {
    std::vector<std::string> out;
    for (int32_t l = 0; l < Par(par).GetLineCount(); ++l) out.push_back(Shown(Par(par), *Par(par).GetLine(l)));
    return out;
  }

  // Smart is read on every call, so a test can set it after construction, as the JoinSplit tests
  // do.
  bool Smart = false;
  TScopedOverride<TInsertServices> Services{InsertServices(), TInsertServices(InsertServices())};
};

TEST(RectBlock, DeleteAndFormatTakeOnlyTheCoveredCharactersAndUndoExactly) {
  struct Case {
    const char* Name;
    std::vector<std::string_view> Pars;
    TBlockSelection Block;
    std::string Deleted;  // the text after deleting the block
    int32_t Corner;       // where the caret goes in the block's first paragraph
  };
  const Case cases[] = {
      {"three lines of one paragraph",
       {"aaaaaaaaaa1 bbbbbbbbbb2 cccccccccc3{P}"},
       BlockFixture::Block(0, 0, 0, 2, 2, 5),
       "aaaaaaa1 bbbbbbb2 ccccccc3", 2},
      {"one line each of three paragraphs, limits given right to left",
       {"abcdef{P}", "ghijkl{P}", "mnopqr{P}"},
       BlockFixture::Block(0, 0, 2, 0, 3, 1),
       "adef/gjkl/mpqr", 1},
      {"from the middle of one paragraph into the next",
       {"aaaaaaaaaa1 bbbbbbbbbb2{P}", "cccccccccc3 dddddddddd4{P}"},
       BlockFixture::Block(0, 1, 1, 0, 0, 2),
       "aaaaaaaaaa1 bbbbbbbb2/cccccccc3 dddddddddd4", 12},
      {"past the short lines' ends the paragraph marks stay",
       {"abcdefghij{P}", "ab{P}", "abcdefghij{P}"},
       BlockFixture::Block(0, 0, 2, 0, 1, 9),
       "aj/a/aj", 1},
  };
  for (const Case& c : cases) {
    BlockFixture f;
    f.FillPars(c.Pars);
    const std::string before = f.Bytes();
    // The deletion is recorded as one operation with name code 480. The caret goes to the block's
    // top-left corner.
    f.Doc->ExecuteOperation(okDeleteRectBlock, TBlockParams{c.Block});
    EXPECT_EQ(f.Text(), c.Deleted) << c.Name;
    EXPECT_EQ(f.History().GetOperation(0)->NameCode, 480) << c.Name;
    EXPECT_EQ(f.Doc->Caret.Par, c.Block.Top.Par) << c.Name << ": the caret at the block's corner";
    EXPECT_EQ(f.Doc->Caret.Pos, c.Corner) << c.Name;
    f.History().Undo();
    EXPECT_EQ(f.Bytes(), before) << c.Name;

    // Formatting marks exactly the characters the deletion took.
    f.Doc->ExecuteOperation(okFormatRectBlock, TFormatRectBlockParams{c.Block, f.CharDelta(caBold, 1)});
    std::string unbold;
    for (int32_t p = 0; p < f.Doc->GetParagraphCount(); ++p) {
      if (p) unbold += '/';
      for (int32_t i = 0; i + 1 < f.Par(p).PlainText.GetLength(); ++i)
        if (f.FormatAt(p, i)[caBold] != 1) unbold += char(f.Par(p).PlainText[i]);
    }
    EXPECT_EQ(unbold, c.Deleted) << c.Name;
    EXPECT_EQ(f.History().GetOperation(0)->NameCode, 500) << c.Name;
    f.History().Undo();
    EXPECT_EQ(f.Bytes(), before) << c.Name;
  }
}

// A block with equal limits covers no column, and columns 8 to 11 lie past the six-character
// lines. Neither block changes any text or adds anything to the history.
TEST(RectBlock, ABlockOfNothingChangesNothing) {
  BlockFixture f;
  f.FillPars({"abcdef{P}", "ghijkl{P}"});
  // Equal limits, and limits right of every line's text.
  for (const TBlockSelection& b : {BlockFixture::Block(0, 0, 1, 0, 3, 3), BlockFixture::Block(0, 0, 1, 0, 8, 11)}) {
    f.Doc->ExecuteOperation(okDeleteRectBlock, TBlockParams{b});
    f.Doc->ExecuteOperation(okFormatRectBlock, TFormatRectBlockParams{b, f.CharDelta(caBold, 1)});
  }
  EXPECT_EQ(f.Text(), "abcdef/ghijkl");
  EXPECT_EQ(f.History().GetCount(), 0);
}

// The sum's result text is collected in Clipboard and beeps are counted. SavedEdit is set up
// before this body, so the environment is restored when the fixture ends.
class BlockSum : public BlockFixture, public ::testing::Test {
 public:
  BlockSum() {
    EditEnvironment().CopyResultText = [this](const std::string& text) {
      Clipboard.push_back(text);
      return true;
    };
    EditEnvironment().MessageBeep = [this] { ++Beeps; };
  }
  // The calculation reports only through CopyResultText or a message box. It never edits the
  // document.
  void Sum(const TBlockSelection& block) { Doc->ExecuteOperation(okCalculateRectBlock, TBlockParams{block}); }

  TScopedOverride<TEditEnvironment> SavedEdit{EditEnvironment(), TEditEnvironment(EditEnvironment())};
  TScriptedDialogs Dialogs;
  std::vector<std::string> Clipboard;
  int Beeps = 0;
};

TEST_F(BlockSum, TheColumnsNumbersAddUpOnTheClipboardAndTheTextStays) {
  struct Case {
    const char* Name;
    std::vector<std::string_view> Pars;
    TBlockSelection Block;
    std::string Sum;
  };
  // Worked sums: 12 + 3.5 = 15.5. Columns 1 to 7 give 12 + 3.5 + 1000, skipping the short and
  // blank lines. 1250.75 + 2000 − 1000 + 12.5 = 2263.25, with the comma in "12,5" read as a
  // decimal point. −2 + 12 + 0.5 = 10.5.
  const Case cases[] = {
      {"12, 3.5 and an empty line", {"12{P}", "3.5{P}", "{P}"}, Block(0, 0, 2, 0, 0, 6), "15.5"},
      // A right-aligned column between labels, with a short line and a line of blanks.
      {"a column with blanks", {"a    12 x{P}", "b   3.5 y{P}", "c{P}", "d       z{P}", "e  1000 w{P}"},
       Block(0, 0, 4, 0, 1, 7), "1015.5"},
      {"thousands grouped by commas, blanks and apostrophes",
       {"1,250.75{P}", "2 000{P}", "-1'000{P}", "{P}", "12,5{P}"}, Block(0, 0, 4, 0, 0, 9), "2263.25"},
      {"negative numbers and expressions", {"-2{P}", "3*4{P}", "(1+1)/4{P}"}, Block(0, 0, 2, 0, 0, 8), "10.5"},
  };
  for (const Case& c : cases) {
    Renew();
    Clipboard.clear();
    FillPars(c.Pars);
    const std::string before = Bytes();
    Sum(c.Block);
    EXPECT_EQ(Clipboard, std::vector<std::string>{c.Sum}) << c.Name;
    EXPECT_EQ(Bytes(), before) << c.Name;
    EXPECT_EQ(History().GetCount(), 0) << c.Name;
    EXPECT_TRUE(Dialogs.Boxes.empty()) << c.Name;
  }
  // Beeps is never reset, so 4 means one beep for each successful sum.
  EXPECT_EQ(Beeps, 4);
}

// Summing stops at "abc" with message 6900 and no beep. That line is left selected, and the text
// and history are unchanged.
TEST_F(BlockSum, ALineThatIsNoNumberStopsTheSumAndIsSelected) {
  FillPars({"12{P}", "abc{P}", "3.5{P}"});
  Sum(Block(0, 0, 2, 0, 0, 4));
  EXPECT_TRUE(Clipboard.empty());
  EXPECT_EQ(Dialogs.Numbers(), std::vector<int32_t>{6900});
  EXPECT_EQ(Beeps, 0);
  EXPECT_EQ(Text(), "12/abc/3.5");
  EXPECT_EQ(History().GetCount(), 0);
  EXPECT_EQ(Doc->Selection.Start.Par, 1);
  EXPECT_EQ(Doc->Selection.End.Par, 1);
  EXPECT_GT(Doc->Selection.End.Pos, Doc->Selection.Start.Pos);
}

TEST(DragText, MovesTheTextWithItsSpacingAndUndoesToTheOriginal) {
  struct Case {
    const char* Name;
    std::vector<std::string_view> Pars;
    TParPoint Start, End, Target;
    TEditFlags Flags;
    std::string After;  // empty: nothing happens
    TParPoint SelStart, SelEnd;
  };
  // Moving "two" from [4,7) to 0 gives "twoone  three", or "two one three" with smart spacing. A
  // target at the range's start, at its end or inside it, or an empty range, does nothing.
  // Starting at (0,8), past the mark of "one two", moves "three" alone and leaves paragraph 1
  // empty.
  const Case cases[] = {
      {"to the paragraph's start", {"one two three{P}"}, {0, 4}, {0, 7}, {0, 0}, TEditFlags::SelectAfter, "twoone  three", {0, 0}, {0, 3}},
      {"to the start with smart spacing", {"one two three{P}"}, {0, 4}, {0, 7}, {0, 0}, TEditFlags::SelectAfter | TEditFlags::SmartSpacing,
       "two one three", {0, 0}, {0, 3}},
      {"forward with smart spacing", {"one two three{P}"}, {0, 0}, {0, 3}, {0, 13}, TEditFlags::SelectAfter | TEditFlags::SmartSpacing,
       "two three one", {0, 10}, {0, 13}},
      {"into the next paragraph", {"abc{P}", "def{P}"}, {0, 0}, {0, 1}, {1, 3}, TEditFlags::SelectAfter, "bc/defa", {1, 3}, {1, 4}},
      {"to its own end", {"one two three{P}"}, {0, 4}, {0, 7}, {0, 7}, TEditFlags::SelectAfter, "", {}, {}},
      {"to its own start", {"one two three{P}"}, {0, 4}, {0, 7}, {0, 4}, TEditFlags::SelectAfter, "", {}, {}},
      {"into itself", {"one two three{P}"}, {0, 4}, {0, 7}, {0, 5}, TEditFlags::SelectAfter, "", {}, {}},
      {"nothing to move", {"one two three{P}"}, {0, 4}, {0, 4}, {0, 0}, TEditFlags::SelectAfter, "", {}, {}},
      // A start after a paragraph mark moves no mark.
      {"from right after a paragraph mark", {"one two{P}", "three{P}"}, {0, 8}, {1, 5}, {0, 0}, TEditFlags::SelectAfter,
       "threeone two/", {0, 0}, {0, 5}},
      {"only a paragraph mark's far side", {"one two{P}", "three{P}"}, {0, 8}, {1, 0}, {0, 0}, TEditFlags::SelectAfter, "", {}, {}},
  };
  for (const Case& c : cases) {
    BlockFixture f;
    f.FillPars(c.Pars);
    const std::string text = f.Text(), before = f.Bytes();
    f.Doc->ExecuteOperation(okDragText, TMoveTextParams{c.Start, c.End, c.Target, c.Flags});
    // An empty expected text means the drag must change nothing and record no history.
    if (c.After.empty()) {
      EXPECT_EQ(f.Text(), text) << c.Name;
      EXPECT_EQ(f.History().GetCount(), 0) << c.Name;
      continue;
    }
    EXPECT_EQ(f.Text(), c.After) << c.Name;
    EXPECT_EQ(f.Doc->Selection.Start.Par, c.SelStart.Par) << c.Name;
    EXPECT_EQ(f.Doc->Selection.Start.Pos, c.SelStart.Pos) << c.Name;
    EXPECT_EQ(f.Doc->Selection.End.Par, c.SelEnd.Par) << c.Name;
    EXPECT_EQ(f.Doc->Selection.End.Pos, c.SelEnd.Pos) << c.Name;
    EXPECT_EQ(f.History().GetCount(), 1) << c.Name;
    f.History().Undo();
    EXPECT_EQ(f.Bytes(), before) << c.Name;
    // Redo must rebuild exactly the dragged text from the restored original.
    f.History().Redo();
    EXPECT_EQ(f.Text(), c.After) << c.Name;
  }
}

TEST(JoinSplit, JoinedParagraphsSplitBackAtTheirLines) {
  BlockFixture f;
  f.Smart = true;
  // "one two six " is exactly twelve characters, and "seven ten three" would not fit on one line.
  // So the joined paragraph breaks its lines at the old seams, and splitting at those line starts
  // restores the original.
  f.FillPars({"top{P}", "one two six{P}", "seven ten{P}", "three{P}", "end{P}"});
  const std::string before = f.Bytes();
  f.Doc->ExecuteOperation(okJoinParagraphs, TParagraphSpanParams{1, 3});
  EXPECT_EQ(f.Text(), "top/one two six seven ten three/end");
  // Joining is recorded with name code 420 and selects the whole joined paragraph.
  EXPECT_EQ(f.History().GetOperation(0)->NameCode, 420);
  EXPECT_EQ(f.Doc->Selection.Start.Par, 1);
  EXPECT_EQ(f.Doc->Selection.Start.Pos, 0);
  EXPECT_EQ(f.Doc->Selection.End.Par, 1);
  EXPECT_GE(f.Doc->Selection.End.Pos, f.Par(1).PlainText.GetLength() - 1) << "the whole paragraph";
  EXPECT_EQ(f.LinesOf(1), (std::vector<std::string>{"one two six ", "seven ten ", "three#"}));

  f.Doc->ExecuteOperation(okSplitParagraphs, TParagraphSpanParams{1, 1});
  EXPECT_EQ(f.Text(), "top/one two six/seven ten/three/end");
  // Splitting is recorded with name code 425 and selects paragraphs 1 to 3. The caret goes to the
  // end of "three", at (3,5).
  EXPECT_EQ(f.History().GetOperation(1)->NameCode, 425);
  EXPECT_EQ(f.Doc->Selection.Start.Par, 1);
  EXPECT_EQ(f.Doc->Selection.End.Par, 3);
  EXPECT_EQ(f.Doc->Caret.Par, 3);
  EXPECT_EQ(f.Doc->Caret.Pos, 5);
  EXPECT_EQ(f.Bytes(), before);

  f.History().Undo();
  EXPECT_EQ(f.Text(), "top/one two six seven ten three/end");
  f.History().Undo();
  EXPECT_EQ(f.Bytes(), before);
}

// Joining many paragraphs gives what deleting their marks one by one from the last up gives
// (spaces adjusted at each seam, the formats carried), as one step that undoes and redoes exactly.
TEST(JoinSplit, JoiningEqualsDeletingEachMarkFromTheLastUp) {
  struct Case {
    const char* Name;
    std::vector<std::string_view> Pars;
  };
  const Case cases[] = {
      {"words with blanks at the seams",
       {"top{P}", "one two three four five  {P}", "   six seven eight nine ten{P}", "eleven twelve thirteen{P}",
        "fourteen fifteen sixteen {P}", "end{P}"}},
      {"punctuation, brackets and short paragraphs",
       {"top{P}", "a sentence that ends.{P}", "(a bracket that opens it here){P}", "x{P}", "y{P}",
        "and so it goes on a while,{P}", "end{P}"}},
      {"empty and blank paragraphs between",
       {"top{P}", "some words at the start{P}", "{P}", "          {P}", "{P}", "  more words after the gap{P}",
        "   {P}", "end{P}"}},
      {"formats at the seams",
       {"top{P}", "{c1}red words here and there{P}", "{c2}blue words at the start {b1}bold{P}",
        "{b1}bold to begin with{b0} then plain text{P}", "{i1}   italic after blanks{P}", "end{P}"}},
      {"a long blank run before the first word",
       {"top{P}", "words before it{P}", "                              then text at last{P}",
        "and a last paragraph of words{P}", "end{P}"}},
  };
  for (const bool smart : {false, true}) {
    for (const Case& c : cases) {
      // last is the index of the paragraph before "end", the last one joined.
      const int32_t last = int32_t(c.Pars.size()) - 2;
      auto fill = [&](BlockFixture& f) {
        f.Smart = smart;
        f.FillPars(c.Pars);
        // Paragraph formats that differ, so that carrying them shows.
        for (int32_t i = 0; i < f.Doc->GetParagraphCount(); ++i) f.Par(i).Format[paAlignment] = i % 3;
      };
      BlockFixture reference;
      fill(reference);
      // Each step deletes paragraph p's final character, its mark, which joins p with p + 1. Going
      // from last − 1 down to 1 keeps the earlier paragraph indices valid.
      for (int32_t p = last - 1; p >= 1; --p) {
        const int32_t length = reference.Par(p).PlainText.GetLength();
        TDocUpdateInfo u = EmptyDocUpdateInfo;
        DeleteRange(*reference.Doc, {p, length - 1}, {p, length}, smart ? TEditFlags::SmartSpacing : TEditFlags::None, u, nullptr);
      }
      const std::string name = std::string(c.Name) + (smart ? ", smart spacing" : "");
      BlockFixture f;
      fill(f);
      const std::string before = f.Bytes();
      f.Doc->ExecuteOperation(okJoinParagraphs, TParagraphSpanParams{1, last});
      EXPECT_EQ(f.Text(), reference.Text()) << name;
      EXPECT_EQ(f.Bytes(), reference.Bytes()) << name;
      EXPECT_EQ(f.Doc->Caret.Par, reference.Doc->Caret.Par) << name;
      EXPECT_EQ(f.Doc->Caret.Pos, reference.Doc->Caret.Pos) << name;
      ASSERT_EQ(f.History().GetCount(), 1) << name;
      // The whole join must be a single sub-operation.
      EXPECT_EQ(f.History().GetOperation(0)->GetSubOperationCount(), 1) << name;
      const std::string joined = f.Bytes();
      f.History().Undo();
      EXPECT_EQ(f.Bytes(), before) << name;
      f.History().Redo();
      EXPECT_EQ(f.Bytes(), joined) << name;
    }
  }
}

// Splitting gives what inserting a paragraph end at each line start from the last up gives
// (spaces adjusted at each seam, the formats carried), as one step that undoes and redoes exactly.
TEST(JoinSplit, SplittingEqualsInsertingAMarkAtEachLineStartFromTheLastUp) {
  struct Case {
    const char* Name;
    std::vector<std::string_view> Pars;
  };
  const Case cases[] = {
      {"words with blanks at the seams",
       {"top{P}", "one two three  four five six  seven eight   nine ten eleven twelve  thirteen{P}", "end{P}"}},
      {"formats that change at and across line starts",
       {"top{P}", "{c1}red words here {b1}and there{b0} then {i1}more text in italic {c2}blue to the end{P}", "end{P}"}},
      {"a line of blanks alone",
       {"top{P}", "words before it                                    then text after the blanks{P}", "end{P}"}},
      {"tags at the start and a word longer than a line",
       {"top{P}", "{b1}{s28}averyveryverylongwordthatiscut and some short words{P}", "end{P}"}},
      {"several paragraphs, one of them a single line",
       {"top{P}", "first paragraph of a few lines{P}", "short{P}", "{u1}third one with{u0} its own lines{P}",
        "end{P}"}},
  };
  for (const bool smart : {false, true}) {
    for (const Case& c : cases) {
      // As in the join test, last is the index of the paragraph before "end".
      const int32_t last = int32_t(c.Pars.size()) - 2;
      auto fill = [&](BlockFixture& f) {
        f.Smart = smart;
        f.FillPars(c.Pars);
        for (int32_t i = 0; i < f.Doc->GetParagraphCount(); ++i) f.Par(i).Format[paAlignment] = i % 3;
      };
      BlockFixture reference;
      fill(reference);
      // Working from the last paragraph up, and within a paragraph from its last line start back,
      // keeps every remaining offset and index valid while "\r" is inserted.
      for (int32_t p = last; p >= 1; --p) {
        TParagraph& par = reference.Par(p);
        // The paragraph is laid out first, because line start offsets exist only after layout.
        if (!par.IsLaidOut()) par.Reformat(TReformatMode::LayOut);
        std::vector<int32_t> starts;
        for (int32_t l = 1; l < par.GetLineCount(); ++l) starts.push_back(par.GetLine(l)->PlainOffset);
        for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
          TTextPosition at;
          at.Par = p;
          at.Pos = *it;
          reference.Doc->PrepareInsertionFormats(at, false);
          TDocUpdateInfo u = EmptyDocUpdateInfo;
          InsertPlainTextAt(*reference.Doc, "\r", {p, *it}, smart ? TEditFlags::SmartSpacing : TEditFlags::None, u, nullptr);
        }
      }
      const std::string name = std::string(c.Name) + (smart ? ", smart spacing" : "");
      BlockFixture f;
      fill(f);
      const std::string before = f.Bytes();
      f.Doc->ExecuteOperation(okSplitParagraphs, TParagraphSpanParams{1, last});
      // This fails unless at least one paragraph actually split, since otherwise both documents
      // would trivially match.
      ASSERT_GT(reference.Doc->GetParagraphCount(), int32_t(c.Pars.size())) << name;
      EXPECT_EQ(f.Text(), reference.Text()) << name;
      EXPECT_EQ(f.Bytes(), reference.Bytes()) << name;
      // end is last shifted by the number of paragraphs the splits added. For example, 5
      // paragraphs with last = 3 that grow to 9 give end = 7, the final piece.
      const int32_t end = last + reference.Doc->GetParagraphCount() - int32_t(c.Pars.size());
      EXPECT_EQ(f.Doc->Caret.Par, end) << name;
      EXPECT_EQ(f.Doc->Selection.Start.Par, 1) << name;
      EXPECT_EQ(f.Doc->Selection.End.Par, end) << name;
      ASSERT_EQ(f.History().GetCount(), 1) << name;
      EXPECT_EQ(f.History().GetOperation(0)->GetSubOperationCount(), 1) << name;
      const std::string split = f.Bytes();
      f.History().Undo();
      EXPECT_EQ(f.Bytes(), before) << name;
      f.History().Redo();
      EXPECT_EQ(f.Bytes(), split) << name;
    }
  }
}

TEST(JoinSplit, OneParagraphIsRefusedAndOneLineSplitsIntoNothing) {
  BlockFixture f;
  f.FillPars({"short{P}", "also short{P}"});
  TScriptedDialogs dialogs;
  f.Doc->ExecuteOperation(okJoinParagraphs, TParagraphSpanParams{1, 1});
  // Joining a single paragraph is refused with box 2680, whose argument is the text of message
  // 4260.
  ASSERT_EQ(dialogs.Numbers(), std::vector<int32_t>{2680});
  EXPECT_EQ(dialogs.Boxes[0].Args, std::vector<std::string>{LoadMsg(4260)});
  // Both paragraphs fit on one line, so the split finds nothing to do. It records no history and
  // keeps the selection that was set here.
  f.Doc->SetSelection(0, 1, 0, 3);
  f.Doc->ExecuteOperation(okSplitParagraphs, TParagraphSpanParams{0, 1});
  EXPECT_EQ(f.Text(), "short/also short");
  EXPECT_EQ(f.History().GetCount(), 0);
  EXPECT_EQ(f.Doc->Selection.Start.Pos, 1) << "the selection comes back";
  EXPECT_EQ(f.Doc->Selection.End.Pos, 3);
}

TEST(SortParagraphs, EqualTextsKeepTheirOrderAndUndoRestoresTheOriginal) {
  BlockFixture f;
  // The a's differ only in colour, which shows their order.
  f.FillPars({"b{P}", "{c1}a{P}", "c{P}", "{c2}a{P}", "b{P}", "{c3}a{P}", "{c4}a{P}", "c{P}", "{c5}a{P}", "b{P}"});
  const std::string before = f.Bytes();
  // Collects the colour digit of each "a" paragraph, in document order.
  auto colours = [&] {
    std::string s;
    for (int32_t p = 0; p < f.Doc->GetParagraphCount(); ++p)
      if (f.Par(p).PlainText[0] == 'a') s += char('0' + f.FormatAt(p, 0)[caColor]);
    return s;
  };
  for (const bool descending : {false, true}) {
    f.Doc->ExecuteOperation(okSortParagraphs, TSortParagraphsParams{0, 9, descending});
    EXPECT_EQ(f.Text(), descending ? "c/c/b/b/b/a/a/a/a/a" : "a/a/a/a/a/b/b/b/c/c");
    // Both directions give "12345", so the sort keeps equal texts in their original order even
    // when descending. Each sort starts from the original, because the one before was undone.
    EXPECT_EQ(colours(), "12345") << descending;
    f.History().Undo();
    EXPECT_EQ(f.Bytes(), before) << descending;
  }
}

// Every paste is taken as a rectangular block from the fake clipboard. LoadMemory turns each
// '\n'-separated piece into a paragraph in the test notation.
class RectPaste : public BlockFixture, public ::testing::Test {
 public:
  RectPaste() {
    TInsertServices& s = InsertServices();
    s.Clipboard = [this] { return &Clipboard; };
    // "Memory" holds paragraphs in the test notation, one per line.
    s.LoadMemory = [](TDocument& doc, std::string_view data, bool rtf, std::string&) {
      int32_t i = 0;
      size_t start = 0;
      // The loop runs once more after a final '\n'. So "XY\nZW\n" gives "XY{P}", "ZW{P}" and an
      // empty last piece, while "XY" gives one piece with no mark.
      while (start <= data.size()) {
        size_t end = data.find('\n', start);
        if (end == std::string_view::npos) end = data.size();
        while (doc.GetParagraphCount() <= i) doc.AddParagraph(doc.GetParagraph(doc.GetParagraphCount() - 1));
        // Each piece is encoded on its own, so a tag such as {b1} reaches only the end of its own
        // line.
        std::string text = test_text::Encode(data.substr(start, end - start));
        if (end < data.size()) text += test_text::Encode("{P}");
        doc.GetParagraph(i++)->SetEncodedText(text);
        start = end + 1;
      }
      doc.Format = rtf ? RtfDocFormat : FirstTextDocFormat;
      return TLoadResult::Read;
    };
    Clipboard.Rectangular = true;
  }
  FakePasteSource Clipboard;
};

TEST_F(RectPaste, BlockLinesGoInAtTheCaretsColumnOnSuccessiveLines) {
  struct Case {
    const char* Name;
    int32_t Format;
    std::string Data;
    std::string After;
  };
  const Case cases[] = {
      // The caret's paragraph has two lines: the second block line goes into its second line.
      {"plain text past the document's end", cfText, "XY\nZW\nQR\nST\n",
       "aaaaXYaaaaaa1 bbbbZWbbbbbb2/ccccQRcccccc3/ST"},
      {"formatted text, with an empty line", FakePasteSource::Rtf, "{b1}XY\n\nQ{b0}R\n",
       "aaaaXYaaaaaa1 bbbbbbbbbb2/ccccQRcccccc3"},
      {"one line", cfText, "XY", "aaaaXYaaaaaa1 bbbbbbbbbb2/cccccccccc3"},
  };
  for (const Case& c : cases) {
    Renew();
    FillPars({"aaaaaaaaaa1 bbbbbbbbbb2{P}", "cccccccccc3{P}"});
    PlaceCaret(0, 4);
    Clipboard.Texts = {{c.Format, c.Data}};
    const std::string before = Bytes();
    Doc->ExecuteOperation(okPaste, TPasteParams{});
    EXPECT_EQ(Text(), c.After) << c.Name;
    EXPECT_EQ(History().GetCount(), 1) << c.Name;
    // Each paste is a single history entry, and undoing it restores the exact bytes.
    History().Undo();
    EXPECT_EQ(Bytes(), before) << c.Name;
  }
  // Formats come with the lines.
  Renew();
  FillPars({"abcdef{P}", "ghijkl{P}"});
  PlaceCaret(0, 2);
  Clipboard.Texts = {{FakePasteSource::Rtf, "{b1}XY\nZW\n"}};
  Doc->ExecuteOperation(okPaste, TPasteParams{});
  EXPECT_EQ(Text(), "abXYcdef/ghZWijkl");
  // XY arrives bold, but the c after it keeps its own format.
  EXPECT_EQ(FormatAt(0, 2)[caBold], 1);
  EXPECT_NE(FormatAt(0, 4)[caBold], 1);
  EXPECT_NE(FormatAt(1, 2)[caBold], 1) << "each line starts in the default format";
}

TEST_F(RectPaste, TheCaretsLineDecidesNotItsParagraphStart) {
  // The caret on the second line of a paragraph: the block starts there and goes on below.
  FillPars({"aaaaaaaaaa1 bbbbbbbbbb2{P}", "cccccccccc3{P}"});
  // Position 14 is column 2 of paragraph 0's second line, which starts at offset 12. So XY goes
  // there and ZW goes in at column 2 of paragraph 1.
  PlaceCaret(0, 14);
  Clipboard.Texts = {{cfText, "XY\nZW\n"}};
  Doc->ExecuteOperation(okPaste, TPasteParams{});
  EXPECT_EQ(Text(), "aaaaaaaaaa1 bbXYbbbbbbbb2/ccZWcccccccc3");
}

}  // namespace
