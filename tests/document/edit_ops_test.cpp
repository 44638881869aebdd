// Typing, inserting, replacing and deleting through the operation dispatcher, the smart spacing at
// the seams, and the step that moves text.
#include "document/edit_ops.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/doc_objects.h"
#include "document/move_step.h"
#include "document/operations.h"
#include "document/styles.h"
#include "tests/document/history_fixture.h"

namespace {

// Runs the HistoryFixture helpers under gtest. The destructor deletes the manager's objects from
// the back until none remain, so pictures added by a test do not outlive it.
class EditOpsTest : public ::testing::Test, public HistoryFixture {
 public:
  ~EditOpsTest() {
    TObjectManager& objects = Doc->GetObjectManager();
    while (!objects.Objects().empty()) objects.DeleteObject(objects.Objects().back().get());
  }

  void TypeKeys(std::string_view keys) {
    // Each character is its own okTypeText operation, as separate key presses would be.
    for (char c : keys) Doc->ExecuteOperation(okTypeText, TTypeTextParams{std::string_view(&c, 1)});
  }
  // Sets the selection with selNoRefresh, so no repaint is requested.
  void Select(int32_t sp, int32_t spos, int32_t ep, int32_t epos) { Doc->SetSelection(sp, spos, ep, epos, selNoRefresh); }

  // Per paragraph: its characters, each with its bold slot, and its alignment - what Undo and Redo
  // must give back even when they encode the tags differently.
  std::string Snapshot() const {
    std::string s;
    for (int32_t i = 0; i < Doc->GetParagraphCount(); ++i) {
      const TParagraph& p = *Doc->GetParagraph(i);
      for (int32_t k = 0; k + 1 < p.PlainText.GetLength(); ++k) {
        TTextPosition at;
        at.Par = i;
        at.Pos = k + 1;
        TCharFormatAttrs f;
        Doc->GetCharFormatAt(at, f);
        s += char(p.PlainText[k]);
        if (f[caBold] == 1) s += '*';
      }
      s += "/a" + std::to_string(p.Format[paAlignment]) + ' ';
    }
    return s;
  }
  // Alignment equals the paragraph index, so after a join the alignment shows whose paragraph
  // format survived.
  void SetAlignments() {
    for (int32_t i = 0; i < Doc->GetParagraphCount(); ++i) Par(i).Format[paAlignment] = i;
  }
  int32_t Alignment(int32_t par) { return Par(par).Format[paAlignment]; }
  // Removes all paragraphs but the first and then fills one paragraph per entry. It renumbers
  // Index, lays out and paginates from scratch, and puts the caret at 0,0.
  void FillAll(const std::vector<std::string_view>& pars) {
    while (Doc->GetParagraphCount() > 1) Doc->ParagraphList().FreeAndDelete<TParagraph>(Doc->GetParagraphCount() - 1);
    for (size_t i = 0; i < pars.size(); ++i) {
      if (i > 0) Doc->AddParagraph(Doc->GetParagraph(int32_t(i) - 1));
      Par(int32_t(i)).SetEncodedText(test_text::Encode(pars[i]));
    }
    for (int32_t i = 0; i < Doc->GetParagraphCount(); ++i) Doc->GetParagraph(i)->Index = i;
    InvalidateParagraphLayouts(*Doc);
    FreePages(*Doc);
    PaginateAll(*Doc);
    View->SetCaret(0, 0, 0, TCaretMoveFlags::None);
  }
};

// After typing "ab cd", each Undo takes back one word as asserted, and the caret sits after all
// five characters.
TEST_F(EditOpsTest, UndoAfterTypedWordsRemovesOneWordAtATime) {
  Fill({"{P}"});
  TypeKeys("ab cd");
  EXPECT_EQ(Text(), "ab cd");
  EXPECT_EQ(Doc->Caret.Pos, 5);
  History().Undo();
  EXPECT_EQ(Text(), "ab");
  History().Undo();
  EXPECT_EQ(Text(), "");
  History().Redo();
  EXPECT_EQ(Text(), "ab ");
}

// Typing over the selection "two" (positions 4..7) replaces it, and one Undo restores it.
TEST_F(EditOpsTest, TypingReplacesTheSelection) {
  Fill({"one two{P}"});
  Select(0, 4, 0, 7);
  TypeKeys("x");
  EXPECT_EQ(Text(), "one x");
  EXPECT_FALSE(Doc->HasSelection());
  History().Undo();
  EXPECT_EQ(Text(), "one two");
}

// In overwrite mode a typed character replaces the one after the caret. At position 3, where only
// the paragraph mark follows, it is inserted instead. The history is cleared after each case so
// the next Undo sees only its own edit.
TEST_F(EditOpsTest, OverwriteModeReplacesTheNextCharacterButNotTheMark) {
  TScopedOverride<std::function<bool()>> overwrite(EditEnvironment().OverwriteMode, [] { return true; });
  struct Case {
    int32_t Caret;
    const char* Expected;
  };
  for (const Case c : {Case{0, "xbc"}, Case{2, "abx"}, Case{3, "abcx"}}) {
    SCOPED_TRACE(c.Caret);
    Fill({"abc{P}"});
    PlaceCaret(0, c.Caret);
    TypeKeys("x");
    EXPECT_EQ(Text(), c.Expected);
    EXPECT_EQ(Doc->Caret.Pos, c.Caret + 1);
    History().Undo();
    EXPECT_EQ(Text(), "abc");
    History().ClearUndoHistory();
  }
}

// Text() joins paragraphs with '/', and the expected strings show how line ends, tabs, form feeds
// and dashes map to document characters.
TEST_F(EditOpsTest, PlainTextBecomesParagraphsAndSpecialCharacters) {
  struct Case {
    std::string Typed;
    std::string Expected;
  };
  const std::vector<Case> cases = {
      {"a\r\n\r\nb", "a//b"},       // each CR LF pair is one paragraph end
      {"a\n\rb", "a/b"},            // so is LF CR
      {"a\n\nb", "a//b"},           // two LFs, or two CRs, are two line ends
      {"a\r\rb", "a//b"},
      {"a\rb\nc", "a/b/c"},
      {"a\tb", "a\x05" "b"},        // tab
      {"a\x0c" "b", "a\x04" "b"},   // form feed: page break
      {"a\x96\x97" "b", "a\x0b\x0a" "b"},  // en and em dash
      {"a\x01\x1b" "b", "ab"},      // other control bytes go
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Expected);
    Fill({"{P}"});
    Doc->ExecuteOperation(okTypeText, TTypeTextParams{c.Typed});
    EXPECT_EQ(Text(), c.Expected);
    History().Undo();
    EXPECT_EQ(Text(), "");
    History().ClearUndoHistory();
  }
  // Nothing left to insert: nothing is recorded.
  Fill({"ab{P}"});
  Doc->ExecuteOperation(okTypeText, TTypeTextParams{"\x01"});
  EXPECT_FALSE(History().CanUndo());
}

// Inserting with SmartSpacing leaves exactly one blank between words. No blank is added after an
// opening bracket or before the comma.
TEST_F(EditOpsTest, SmartSpacingLeavesOneBlankBetweenWords) {
  struct Case {
    const char* Before;
    int32_t At;
    const char* Inserted;
    const char* Expected;
  };
  const Case cases[] = {
      {"onetwo{P}", 3, "word", "one word two"},
      {"one two{P}", 4, "word", "one word two"},
      {"one  two{P}", 5, "word", "one word two"},  // one of the blanks before goes
      {"one.{P}", 4, "word", "one. word"},
      {"(x){P}", 1, "word", "(word x)"},           // none after an opening bracket
      {"one{P}", 0, "word", "word one"},
      {"one{P}", 3, ",", "one,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Expected);
    Fill({c.Before});
    PlaceCaret(0, c.At);
    Doc->ExecuteOperation(okInsertText, TInsertTextParams{c.Inserted, 0, TEditFlags::SmartSpacing});
    EXPECT_EQ(Text(), c.Expected);
    History().Undo();
    // Undo must give back the original text, which is Before without its trailing 3-character
    // "{P}".
    EXPECT_EQ(Text(), std::string(c.Before).substr(0, std::string(c.Before).size() - 3));
    History().ClearUndoHistory();
  }
  // The inserted text is selected without the blanks around it.
  Fill({"onetwo{P}"});
  PlaceCaret(0, 3);
  // "word" is inserted into "onetwo" as "one word two". Its selection 4..8 covers only the word,
  // not the added blanks.
  Doc->ExecuteOperation(okInsertText, TInsertTextParams{"word", 0, TEditFlags::SmartSpacing | TEditFlags::SelectAfter});
  EXPECT_EQ(Doc->Selection.Start.Pos, 4);
  EXPECT_EQ(Doc->Selection.End.Pos, 8);
}

// Deleting with SmartSpacing from "one word two" collapses leftover blanks: 4..8 leaves "one  two"
// and becomes "one two". Deleting 4..12 would leave "one " and loses the trailing blank.
TEST_F(EditOpsTest, SmartSpacingAfterDeletion) {
  struct Case {
    int32_t Start, End;
    const char* Expected;
  };
  for (const Case c : {Case{4, 9, "one two"}, Case{4, 8, "one two"}, Case{3, 8, "one two"}, Case{4, 12, "one"},
                       Case{0, 4, "word two"}}) {
    SCOPED_TRACE(c.Expected);
    Fill({"one word two{P}"});
    Doc->ExecuteOperation(okDeleteText, TDeleteTextParams{{0, c.Start}, {0, c.End}, TEditFlags::SmartSpacing});
    EXPECT_EQ(Text(), c.Expected);
    History().Undo();
    EXPECT_EQ(Text(), "one word two");
    History().ClearUndoHistory();
  }
}

// The low byte is the class before the position and the high byte the class at it. In "a (b). c",
// the blank is 0, '(' and the paragraph start are 1, ')', '.' and the paragraph mark are 2, and
// letters are 3. Position 5, for example, lies between ')' and '.', so it gives 2 and 2.
TEST_F(EditOpsTest, BoundaryClasses) {
  Fill({"a (b). c{P}"});
  struct Case {
    int32_t Pos;
    int Before, At;
  };
  for (const Case c : {Case{0, 1, 3}, Case{1, 3, 0}, Case{2, 0, 1}, Case{3, 1, 3}, Case{4, 3, 2}, Case{5, 2, 2},
                       Case{6, 2, 0}, Case{8, 3, 2}}) {
    SCOPED_TRACE(c.Pos);
    const uint16_t k = ClassifyBoundary(*Doc, {0, c.Pos});
    EXPECT_EQ(k & 0xFF, c.Before);
    EXPECT_EQ(k >> 8, c.At);
  }
}

// Alignments are 0, 1 and 2. Deleting from a paragraph's start keeps the last paragraph's format,
// and deleting from inside keeps the first one's unless NoParFormatCarry is set. Ending at
// position 3 of "def" stops at its mark, and ending at 4 runs through it into "ghi". The caret
// ends at the range start, and Undo and Redo must reproduce both snapshots exactly.
TEST_F(EditOpsTest, DeletingAcrossParagraphsKeepsTheRightParagraphFormat) {
  struct Case {
    TParPoint Start, End;
    TEditFlags Flags;
    const char* Text;
    int32_t Alignment;  // of the joined paragraph
  };
  const Case cases[] = {
      {{1, 0}, {2, 2}, TEditFlags::None, "abc/i", 2},  // from a paragraph's start: the last paragraph's format
      {{1, 2}, {2, 2}, TEditFlags::None, "abc/dei", 1},  // from inside: the first paragraph's
      {{1, 2}, {2, 2}, TEditFlags::NoParFormatCarry, "abc/dei", 2},
      {{0, 1}, {1, 3}, TEditFlags::None, "a/ghi", 0},    // up to a mark
      {{0, 1}, {1, 4}, TEditFlags::None, "aghi", 0},     // through it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    Fill({"abc{P}", "def{P}", "ghi{P}"});
    SetAlignments();
    const std::string before = Snapshot();
    Doc->ExecuteOperation(okDeleteText, TDeleteTextParams{c.Start, c.End, c.Flags});
    EXPECT_EQ(Text(), c.Text);
    EXPECT_EQ(Alignment(c.Start.Par), c.Alignment);
    EXPECT_EQ(Doc->Caret.Par, c.Start.Par);
    EXPECT_EQ(Doc->Caret.Pos, c.Start.Pos);
    const std::string after = Snapshot();
    History().Undo();
    EXPECT_EQ(Snapshot(), before);
    History().Redo();
    EXPECT_EQ(Snapshot(), after);
    History().ClearUndoHistory();
  }
}

// With WholeParagraphs, the range from paragraph 1 up to the paragraph count removes paragraphs 1
// and 2 entirely. Undo brings them back with their bold tag.
TEST_F(EditOpsTest, WholeParagraphsToTheEndGoWholeAndComeBack) {
  Fill({"abc{P}", "d{b1}ef{P}", "ghi{P}"});
  const std::string before = Snapshot();
  Doc->ExecuteOperation(okDeleteText, TDeleteTextParams{{1, 0}, {3, 0}, TEditFlags::WholeParagraphs});
  EXPECT_EQ(Text(), "abc");
  History().Undo();
  EXPECT_EQ(Snapshot(), before);
  History().Redo();
  EXPECT_EQ(Text(), "abc");
}

// Whatever the range, including a paragraph index far past the end, the document's last paragraph
// still ends with scParagraphEnd afterwards.
TEST_F(EditOpsTest, TheLastParagraphMarkSurvivesEveryDeletion) {
  const std::vector<std::pair<TParPoint, TParPoint>> ranges = {
      {{0, 0}, {2, 4}}, {{0, 0}, {3, 0}}, {{0, 0}, {99, 0}}, {{1, 3}, {2, 4}}};
  for (const auto& [start, end] : ranges) {
    for (TEditFlags flags : {TEditFlags::None, TEditFlags::WholeParagraphs}) {
      SCOPED_TRACE(std::to_string(start.Par) + ":" + std::to_string(end.Par) + " flags " + std::to_string(int(flags)));
      Fill({"abc{P}", "def{P}", "ghi{P}"});
      Doc->ExecuteOperation(okDeleteText, TDeleteTextParams{start, end, flags});
      const TParagraph& last = Par(Doc->GetParagraphCount() - 1);
      ASSERT_GE(last.PlainText.GetLength(), 1);
      EXPECT_EQ(last.PlainText[last.PlainText.GetLength() - 1], scParagraphEnd);
      History().Undo();
      EXPECT_EQ(Text(), "abc/def/ghi");
      History().ClearUndoHistory();
    }
  }
}

// "def" (4..7) is replaced by "xy", which takes the bold of 'd', the first replaced character.
TEST_F(EditOpsTest, ReplacingTakesTheFormatOfTheFirstReplacedCharacter) {
  Fill({"abc {b1}def{b0} ghi{P}"});
  const std::string before = Snapshot();
  Doc->ExecuteOperation(okReplaceText, TReplaceTextParams{{0, 4}, {0, 7}, "xy"});
  EXPECT_EQ(Snapshot(), "abc x*y* ghi/a0 ");
  History().Undo();
  EXPECT_EQ(Snapshot(), before);
  History().Redo();
  EXPECT_EQ(Snapshot(), "abc x*y* ghi/a0 ");
}

// Replacing the selected text leaves no selection and the caret after the replacement; an empty
// one leaves it at the range's start.
TEST_F(EditOpsTest, ReplacingASelectionLeavesTheCaretAfterTheReplacement) {
  // Select "-" (1..2) and replace it: with "xy" the caret is at 1 + 2 = 3; with an empty
  // replacement it stays at 1.
  const std::pair<const char*, int32_t> cases[] = {{"xy", 3}, {"", 1}};
  for (const auto& [text, caret] : cases) {
    Fill({"a--b{P}"});
    Select(0, 1, 0, 2);
    Doc->ExecuteOperation(okReplaceText, TReplaceTextParams{{0, 1}, {0, 2}, text});
    EXPECT_FALSE(Doc->HasSelection()) << text;
    EXPECT_EQ(Doc->Caret.Par, 0) << text;
    EXPECT_EQ(Doc->Caret.Pos, caret) << text;
  }
}

// "c" stays bold after the non-bold "xy" is inserted before it, and the caret lands after the
// inserted text at 4. The two-paragraph insert splits "abc" around it and leaves the caret at
// (1,1).
TEST_F(EditOpsTest, InsertedTaggedTextEndsInTheFormatThatFollows) {
  Fill({"a{b1}bc{P}"});
  PlaceCaret(0, 2);
  Doc->ExecuteOperation(okInsertText, TInsertTextParams{test_text::Encode("{b0}xy")});
  EXPECT_EQ(Snapshot(), "ab*xyc*/a0 ");
  EXPECT_EQ(Doc->Caret.Pos, 4);
  // Two paragraphs inserted into the middle of one.
  Fill({"abc{P}"});
  PlaceCaret(0, 1);
  Doc->ExecuteOperation(okInsertText, TInsertTextParams{test_text::Encode("x{P}|y"), 1});
  EXPECT_EQ(Text(), "ax/ybc");
  EXPECT_EQ(Doc->Caret.Par, 1);
  EXPECT_EQ(Doc->Caret.Pos, 1);
}

// Makes sure a style 0 exists, then adds a heading whose NextStyle is 0. Enter at the end of
// "Title" gives the new paragraph style 0. Enter at position 2 splits the paragraph, and both
// halves keep the heading.
TEST_F(EditOpsTest, EnterAtTheEndOfAParagraphGivesTheNextStyle) {
  TStyleList& styles = Doc->GetStyleList();
  if (styles.GetCount() == 0) {
    auto* normal = new TStyle(&styles);
    normal->Name = normal->DisplayName = "Normal";
    styles.AddStyle(normal);
  }
  auto* heading = new TStyle(&styles);
  heading->Name = heading->DisplayName = "Heading";
  heading->NextStyle = 0;
  heading->ParFormat[paLeftIndent] = 720;
  const int32_t h = styles.AddStyle(heading);
  struct Case {
    int32_t Caret;
    int32_t NewStyle;
  };
  for (const Case c : {Case{5, 0}, Case{2, h}}) {
    SCOPED_TRACE(c.Caret);
    Fill({"Title{P}"});
    Par(0).Format[paStyle] = h;
    PlaceCaret(0, c.Caret);
    TypeKeys("\r");
    ASSERT_EQ(Doc->GetParagraphCount(), 2);
    EXPECT_EQ(Par(0).Format[paStyle], h);
    EXPECT_EQ(Par(1).Format[paStyle], c.NewStyle);
    EXPECT_EQ(Doc->Caret.Par, 1);
    EXPECT_EQ(Doc->Caret.Pos, 0);
    History().Undo();
    EXPECT_EQ(Text(), "Title");
    EXPECT_EQ(Par(0).Format[paStyle], h);
    History().ClearUndoHistory();
  }
}

// --- Moving text

class MoveTextTest : public EditOpsTest {
 public:
  // The move as one undoable operation.
  bool Move(TParPoint start, TParPoint end, TParPoint target) {
    // When MoveTextStep returns null, nothing is moved and nothing is recorded. Otherwise the
    // update is applied before the operation is added to the history.
    auto op = std::make_unique<TOperation>(*Doc, 340);
    TDocUpdateInfo u;
    auto step = MoveTextStep(*Doc, start, end, target, u);
    if (!step) return false;
    op->AddSubOperation(std::move(step));
    History().ApplyUpdate(u);
    History().AddOperation(std::move(op));
    return true;
  }
};

// Targets are given in the text before the move. For example, "bc" (1..3) moved to 5 in "abcdef"
// gives "adebcf". Each case checks Undo, Redo and Undo again against the snapshots.
TEST_F(MoveTextTest, MovesForwardAndBackwardWithinAndAcrossParagraphs) {
  struct Case {
    std::vector<std::string_view> Pars;
    TParPoint Start, End, Target;
    const char* Expected;
  };
  const std::vector<Case> cases = {
      {{"abcdef{P}"}, {0, 1}, {0, 3}, {0, 5}, "adebcf"},
      {{"abcdef{P}"}, {0, 4}, {0, 6}, {0, 0}, "efabcd"},
      {{"abc{P}", "def{P}"}, {0, 1}, {0, 2}, {1, 2}, "ac/debf"},
      {{"abc{P}", "def{P}"}, {1, 0}, {1, 2}, {0, 1}, "adebc/f"},
      {{"abc{P}", "def{P}", "ghi{P}"}, {0, 1}, {1, 1}, {2, 1}, "aef/gbc/dhi"},
      {{"abc{P}", "def{P}", "ghi{P}"}, {1, 1}, {2, 1}, {0, 1}, "aef/gbc/dhi"},
      {{"abc{P}", "def{P}", "ghi{P}"}, {0, 2}, {1, 1}, {1, 3}, "abefc/d/ghi"},
      {{"abcd{P}", "ef{P}", "gh{P}"}, {1, 1}, {2, 1}, {0, 2}, "abf/gcd/eh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Expected);
    FillAll(c.Pars);
    SetAlignments();
    const std::string before = Snapshot();
    ASSERT_TRUE(Move(c.Start, c.End, c.Target));
    EXPECT_EQ(Text(), c.Expected);
    const std::string after = Snapshot();
    History().Undo();
    EXPECT_EQ(Snapshot(), before);
    History().Redo();
    EXPECT_EQ(Snapshot(), after);
    History().Undo();
    EXPECT_EQ(Snapshot(), before);
    History().ClearUndoHistory();
  }
}

// A target at the range's start or end, or inside it, makes MoveTextStep return null and leaves
// the text unchanged. A TMoveTextOperation built with such a target also changes nothing when
// redone.
TEST_F(MoveTextTest, TargetAtOrInsideTheTextMovesNothing) {
  Fill({"abc{P}", "def{P}"});
  for (TParPoint target : {TParPoint{0, 1}, TParPoint{1, 1}, TParPoint{0, 2}, TParPoint{1, 0}}) {
    SCOPED_TRACE(std::to_string(target.Par) + ":" + std::to_string(target.Pos));
    EXPECT_FALSE(Move({0, 1}, {1, 1}, target));
    EXPECT_EQ(Text(), "abc/def");
  }
  TMoveTextOperation inside(*Doc, {0, 1}, {0, 3}, {0, 2});
  TDocUpdateInfo u;
  inside.Redo(u);
  EXPECT_EQ(Text(), "abc/def");
}

// "b" and the picture character \x06 are moved into "ef" and keep their bold. The picture object
// stays in the manager after the move, the Undo and the Redo.
TEST_F(MoveTextTest, MovedTextKeepsItsFormatAndItsPictures) {
  auto picture = std::make_unique<TDocPicture>(Doc.get());
  picture->Width = 200;
  picture->Height = 200;
  picture->Image->Kind = TStoredKind::Bitmap;
  const int32_t id = Doc->GetObjectManager().AddObject(std::move(picture));
  Fill({"a{b1}b{X" + std::to_string(id) + "}{b0}cd{P}", "ef{P}"});
  ASSERT_TRUE(Move({0, 1}, {0, 3}, {1, 1}));
  EXPECT_EQ(Text(), "acd/eb\x06" "f");
  EXPECT_EQ(Snapshot(), "acd/a0 eb*\x06*f/a0 ");
  EXPECT_NE(Doc->GetObjectManager().Find(id), nullptr);
  History().Undo();
  EXPECT_EQ(Snapshot(), "ab*\x06*cd/a0 ef/a0 ");
  EXPECT_NE(Doc->GetObjectManager().Find(id), nullptr);
  History().Redo();
  EXPECT_NE(Doc->GetObjectManager().Find(id), nullptr);
}

}  // namespace

namespace {

// The language comes from the keyboard by default, or from the system or the clipboard when those
// states are set. The stub font is font × 100 + the language's low byte, so 0x0419 gives 500 + 25
// = 525. A document coding of 0x10415 overrides the clipboard and gives 0x0415 and font 521.
// dsLangKeep leaves both outputs as they were.
TEST(InsertionLanguageTest, ComesFromTheStateTheDocumentIsIn) {
  TEditEnvironment env;
  env.ClipboardLanguage = [] { return 0x0407; };
  env.SystemLanguage = [] { return 0x040c; };
  env.KeyboardLanguage = [] { return 0x0419; };
  env.FontForLanguage = [](int32_t font, int32_t language) { return font * 100 + (language & 0xFF); };
  TScopedOverride<TEditEnvironment> installed(EditEnvironment(), env);
  struct Case {
    int State;  // -1: none
    int32_t DocumentLanguage;
    int32_t Language, Font;
  };
  const Case cases[] = {
      {-1, 0, 0x0419, 525},
      {dsLangSystemDefault, 0, 0x040c, 512},
      {dsLangFromClipboard, 0, 0x0407, 507},
      {dsLangFromClipboard, 0x10415, 0x0415, 521},  // the document's own language wins
      {dsLangKeep, 0x0415, 1, 5},                   // kept as it was
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.State);
    TDocument doc(TDocumentKind::Headless);
    doc.DefaultLanguageCoding = c.DocumentLanguage;
    if (c.State >= 0) doc.SetState(c.State, true);
    int32_t language = 1, font = 5;
    SetInsertionLanguage(doc, 5, language, font);
    EXPECT_EQ(language, c.Language);
    EXPECT_EQ(font, c.Font);
  }
}

}  // namespace
namespace {
// Typing in the middle of a long line leaves the paragraph queued for a deferred re-layout rather
// than laid out at once.
TEST_F(EditOpsTest, TypingMidLineTakesTheFastPath) {
  Fill({"abcdefgh ijklmnop qrstuvwx yzabcdef ghijklmn{P}"});
  PlaceCaret(0, 3);
  Doc->ExecuteOperation(okTypeText, TTypeTextParams{"Z"});
  EXPECT_EQ(Text().substr(0, 6), "abcZde");
  EXPECT_TRUE(Queue().HasPending()) << "the paragraph waits for its deferred re-layout";
}

// The host log must never contain a repaint of the whole text area when typing at positions 1 and
// 3, which turns "abc" into "axbxc". Typing over the selection "de" replaces it with "y".
TEST_F(EditOpsTest, TypingWithoutASelectionNeverRepaintsTheWholeView) {
  Fill({"abc{P}", "def{P}"});
  const TRect area = View->TextArea();
  const std::string whole = "repaint " + std::to_string(area.Left) + " " + std::to_string(area.Top) + " " +
                            std::to_string(area.Right) + " " + std::to_string(area.Bottom);
  for (int32_t pos : {1, 3}) {  // mid-line and at the paragraph's end
    PlaceCaret(0, pos);
    Host.Log.clear();
    Doc->ExecuteOperation(okTypeText, TTypeTextParams{"x"});
    EXPECT_EQ(Host.Count(whole), 0) << pos;
  }
  // A selection typed over has its highlight painted away.
  Select(1, 0, 1, 2);
  Host.Log.clear();
  Doc->ExecuteOperation(okTypeText, TTypeTextParams{"y"});
  EXPECT_EQ(Text(), "axbxc/yf");
}
}  // namespace
