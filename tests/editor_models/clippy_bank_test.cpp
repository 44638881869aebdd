// The Zevara Vido: collecting selections at its end, pasting them whole, emptying it, and what a
// failure leaves.
#include "editor/clippy_bank.h"

#include <gtest/gtest.h>

#include "document/undo.h"
#include "tests/editor_models/clipboard_wiring.h"
#include "tests/editor_models/document_fixture.h"

namespace {

// Headless documents with the clipboard manager wired in; the bank is reached through the manager.
struct ClippyBankTest : ::testing::Test, THeadlessDocuments, TClipboardWiring {};

// A range within one paragraph, its end one past the last letter: Range(0, 0, 5) covers "alpha".
TTextRange Range(int32_t par, int32_t from, int32_t to) {
  TTextRange r;
  r.Start.Par = r.End.Par = par;
  r.Start.Pos = from;
  r.End.Pos = to;
  return r;
}

TEST_F(ClippyBankTest, ThreeSelectionsAreCollectedAndPastedInOrderAndOneUndoRemovesThePaste) {
  TDocument* source = FromRtf("{\\rtf1\\ansi alpha {\\b beta} gamma\\par}");
  TPiggyBank& bank = Manager.GetClippyBank();
  EXPECT_TRUE(bank.IsEmpty());
  // Each appended selection becomes a paragraph of its own in the bank, in the order appended.
  for (const TTextRange& r : {Range(0, 0, 5), Range(0, 6, 10), Range(0, 11, 16)})
    ASSERT_TRUE(bank.Append(*source, r));
  EXPECT_FALSE(bank.IsEmpty());
  EXPECT_EQ(Text(bank.Document()), "alpha|beta|gamma");
  EXPECT_EQ(Text(*source), "alpha beta gamma");  // appending takes nothing away

  TDocument* target = FromRtf("{\\rtf1\\ansi before\\par}");
  TDocument& doc = *target;
  // The caret is at the end of "before", so the first collected paragraph joins it.
  doc.Caret.Pos = 6;
  doc.ExecuteOperation(okPasteClippyBank, TNoParams{});
  // No paragraph mark of the Zevara Vido's own comes along.
  EXPECT_EQ(Text(doc), "beforealpha|beta|gamma");
  TTextPosition beta;
  beta.Par = 1;
  TCharFormatAttrs f;
  doc.GetCharFormatAt(beta, f);
  // "beta" keeps its bold through collecting and pasting.
  EXPECT_EQ(f[caBold], 1);
  doc.OperationManager()->Undo();
  EXPECT_EQ(Text(doc), "before");
  // Pasting copies from the bank without emptying it.
  EXPECT_EQ(Text(bank.Document()), "alpha|beta|gamma");
}

TEST_F(ClippyBankTest, AppendGoesToTheEndWhereverTheUserLeftTheCaret) {
  TDocument* source = FromRtf("{\\rtf1\\ansi one two three\\par}");
  TPiggyBank& bank = Manager.GetClippyBank();
  ASSERT_TRUE(bank.Append(*source, Range(0, 0, 3)));
  ASSERT_TRUE(bank.Append(*source, Range(0, 4, 7)));
  // The user edited the Zevara Vido and left its caret inside the first paragraph.
  bank.Document().Caret.Par = 0;
  bank.Document().Caret.Pos = 1;
  ASSERT_TRUE(bank.Append(*source, Range(0, 8, 13)));
  // The third selection still lands after "two" and not at the caret.
  EXPECT_EQ(Text(bank.Document()), "one|two|three");
  // Each append is one step of the Zevara Vido's own history.
  bank.Document().OperationManager()->Undo();
  EXPECT_EQ(Text(bank.Document()), "one|two");
}

TEST_F(ClippyBankTest, ClearEmptiesAsOneUndoableStepAndDoesNothingWhenEmpty) {
  TPiggyBank& bank = Manager.GetClippyBank();
  TOperationManager& history = *bank.Document().OperationManager();
  // Clearing an empty bank records no step in its history.
  bank.Clear();
  EXPECT_FALSE(history.CanUndo());

  TDocument* source = FromRtf("{\\rtf1\\ansi kept words\\par}");
  ASSERT_TRUE(bank.Append(*source, Range(0, 0, 4)));
  ASSERT_TRUE(bank.Append(*source, Range(0, 5, 10)));
  bank.Clear();
  EXPECT_TRUE(bank.IsEmpty());
  // The environment hook reports the same emptiness as the bank.
  EXPECT_TRUE(DocumentEnvironment().ClippyBankIsEmpty());
  history.Undo();
  // One Undo restores both collected paragraphs.
  EXPECT_EQ(Text(bank.Document()), "kept|words");
  EXPECT_FALSE(DocumentEnvironment().ClippyBankIsEmpty());
}

TEST_F(ClippyBankTest, ARangeThatCannotBeWrittenOrReadChangesNothing) {
  TDocument* source = FromRtf("{\\rtf1\\ansi some text\\par}");
  TPiggyBank& bank = Manager.GetClippyBank();
  ASSERT_TRUE(bank.Append(*source, Range(0, 0, 4)));
  {
    // With RTF writing failing, Append returns false.
    TScopedOverride fail(InsertServices().WriteRtfRange,
                         [](TDocument&, const TTextRange&, std::string&) { return false; });
    EXPECT_FALSE(bank.Append(*source, Range(0, 5, 9)));
  }
  {
    // With reading into the bank failing, Append also returns false.
    TScopedOverride fail(InsertServices().LoadMemory, [](TDocument&, std::string_view, bool, std::string&) {
      return TLoadResult::Failed;
    });
    EXPECT_FALSE(bank.Append(*source, Range(0, 5, 9)));
  }
  // Neither failure left a partial paragraph; the bank still holds only "some".
  EXPECT_EQ(Text(bank.Document()), "some");
}

}  // namespace
