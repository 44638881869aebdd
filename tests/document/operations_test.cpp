// The operation dispatcher: parameter records checked per kind, undo names, what is committed and
// what a failing routine leaves behind.
#include "document/operations.h"

#include <exception>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include <gtest/gtest.h>

#include "document/document.h"
#include "tests/document/history_fixture.h"
#include "tests/support/stuck_step.h"

namespace {

// Flags are named: a bare number fits neither a record's flags nor the selection's.
static_assert(!std::is_constructible_v<TTypeTextParams, std::string_view, int>);
static_assert(std::is_constructible_v<TTypeTextParams, std::string_view, TEditFlags>);
// Both checks take the address of SetSelection, so they hold only while it has a single overload,
// and they test its declared parameter types directly.
static_assert(!std::is_invocable_v<decltype(&TDocument::SetSelection), TDocument&, int, int, int, int, int>);
static_assert(std::is_invocable_v<decltype(&TDocument::SetSelection), TDocument&, int, int, int, int, TSelectionFlags>);

// Each test starts from two paragraphs, which Text() shows joined by a slash as "abcdef/ghi";
// Replace stacks routine overrides that the destructor removes in reverse order.
class Dispatcher : public ::testing::Test, public HistoryFixture {
 protected:
  Dispatcher() { Fill({"abcdef{P}", "ghi{P}"}); }
  // Latest first, so that a kind replaced twice gets its own routine back.
  ~Dispatcher() override {
    while (!Overrides_.empty()) Overrides_.pop_back();
  }

  // Kind's routine replaced by Routine for the fixture's lifetime.
  void Replace(TOperationKind kind, TOperationRoutine routine) {
    // The override holds the table slot OperationRoutines().Run[kind] and takes over its routine;
    // a second Replace of the same kind stacks on the first, so removing the later one brings back
    // the earlier replacement, not the kind's own routine.
    Overrides_.push_back(std::make_unique<TScopedOverride<TOperationRoutine>>(OperationRoutines().Run[kind],
                                                                               std::move(routine)));
  }
  // A routine that inserts Text at the start of paragraph 0 as one step.
  static TOperationRoutine Inserting(std::string text) {
    // Text is captured by value, so the routine still holds its string after the caller's copy is
    // gone.
    return [text](TDocument& doc, const TOperationParams&, TDocUpdateInfo& u, TOperation* op) {
      // The step applies the insertion, and adding it to op records it for undo, so one call gives
      // one undoable step; "xy" turns "abcdef/ghi" into "xyabcdef/ghi".
      op->AddSubOperation(InsertTextStep(doc, 0, 0, text, u));
    };
  }

 private:
  // Held through pointers and emptied by the destructor's pop_back loop, so overrides always end
  // latest first, whatever order the vector's own destruction would use.
  std::vector<std::unique_ptr<TScopedOverride<TOperationRoutine>>> Overrides_;
};

// One kind can give different captions from its record: okResetFormat gives "font format" with
// true and "format paragraph" with false, and the conversion mode picks the caption for
// okConvertText.
TEST(OperationNames, CaptionsFollowTheKindAndItsParameters) {
  TTextRange r;
  struct Case {
    TOperationKind Kind;
    TOperationParams Params;
    const char* Caption;
  };
  const Case cases[] = {
      {okResetFormat, TResetFormatParams{r, true}, "font format"},
      {okResetFormat, TResetFormatParams{r, false}, "format paragraph"},
      {okConvertText, TConvertTextParams{TConversionMode::InvertCase, r, TConvertTextFlags::None, {}}, "invert case"},
      {okConvertText, TConvertTextParams{TConversionMode::CodePages, r, TConvertTextFlags::None, {}},
       "convert between code pages"},
      {okFormatStyleList, TFormatStyleListParams{r, nullptr}, "apply style"},
      {okChangePageSettings, TPageSettingsParams{}, "change page settings"},
      {okShrinkPageCount, TNoParams{}, "shrink page count"},
      {okTypeText, TTypeTextParams{}, "text input"},
      {okPasteClippyBank, TNoParams{}, "paste"},
      {okDeleteRectBlock, TBlockParams{}, "delete rectangular block"},
      {okUpdateStyle, TNoParams{}, "update style"},
      {okChangeDefLangCoding, TDefLangParams{}, "change default language coding"},
      {okClickTypeFormatting, TClickTypeParams{}, "Click & Type formatting"},
  };
  // OperationNameCode maps kind and record to a code, and UndoCaption maps the code to text; the
  // kind is streamed as a number so a failing row can be found.
  for (const Case& c : cases)
    EXPECT_EQ(UndoCaption(OperationNameCode(c.Kind, c.Params)), c.Caption) << int(c.Kind);
  // Every kind has a caption.
  for (int k = 0; k < OperationKindCount; ++k)
    EXPECT_FALSE(UndoCaption(OperationNameCode(TOperationKind(k), TOperationParams{})).empty()) << k;
}

// The record's type must match the kind: a TTypeTextParams given to okDeleteText, or the kind
// number 31, is refused with invalid_argument.
TEST_F(Dispatcher, ARecordOfAnotherKindIsRefusedUntouched) {
  const std::string before = Bytes();
  EXPECT_THROW(Doc->ExecuteOperation(okDeleteText, TTypeTextParams{"x"}), std::invalid_argument);
  EXPECT_THROW(Doc->ExecuteOperation(TOperationKind(31), TNoParams{}), std::invalid_argument);
  // Bytes() snapshots the whole document, so this shows neither refused call changed anything, and
  // the history stays empty.
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(History().GetCount(), 0);
}

// A pending NextUndoNameCode replaces the code the committed operation would get and is then reset
// to -1; the second insertion, with nothing pending, gets 220.
TEST_F(Dispatcher, ACommittedOperationTakesThePendingName) {
  Replace(okInsertText, Inserting("xy"));
  Doc->NextUndoNameCode = 240;
  Doc->ExecuteOperation(okInsertText, TInsertTextParams{"xy"});
  ASSERT_EQ(History().GetCount(), 1);
  EXPECT_EQ(History().GetOperation(0)->NameCode, 240);
  EXPECT_EQ(Doc->NextUndoNameCode, -1);
  EXPECT_TRUE(Doc->HasState(dsOperationCommitted));
  EXPECT_EQ(Text(), "xyabcdef/ghi");

  Doc->ExecuteOperation(okInsertText, TInsertTextParams{"xy"});
  EXPECT_EQ(History().GetOperation(1)->NameCode, 220);
  // Two undos take back both "xy" insertions, leaving the fixture's text.
  History().Undo();
  History().Undo();
  EXPECT_EQ(Text(), "abcdef/ghi");
}

// A routine that adds no step leaves no history entry and keeps the pending name; the next
// operation that does change the text takes 240.
TEST_F(Dispatcher, AnOperationThatChangedNothingLeavesTheNamePending) {
  Replace(okInsertText, [](TDocument&, const TOperationParams&, TDocUpdateInfo&, TOperation*) {});
  Doc->NextUndoNameCode = 240;
  Doc->ExecuteOperation(okInsertText, TInsertTextParams{""});
  EXPECT_EQ(History().GetCount(), 0);
  EXPECT_EQ(Doc->NextUndoNameCode, 240);
  EXPECT_FALSE(Doc->HasState(dsOperationCommitted));

  Replace(okInsertText, Inserting("z"));
  Doc->ExecuteOperation(okInsertText, TInsertTextParams{"z"});
  ASSERT_EQ(History().GetCount(), 1);
  EXPECT_EQ(History().GetOperation(0)->NameCode, 240);
}

// A failure part way through is rolled back: the steps already added are undone, the
// change-sensitive count returns to zero and the states set during the run are cleared.
TEST_F(Dispatcher, AFailingRoutineLeavesTextHistoryAndStatesAsTheyWere) {
  Replace(okInsertText, Inserting("q"));
  Doc->ExecuteOperation(okInsertText, TInsertTextParams{"q"});
  const std::string before = Bytes();
  int open = 0;
  // The count is reported as signed deltas; summing them into open shows that each opening was
  // matched by a closing even though the routine throws.
  TScopedOverride count(DocumentEnvironment().ChangeSensitiveCount, [&](TDocument&, int d) { open += d; });
  // Two steps run, then the routine fails.
  Replace(okPaste, [](TDocument& doc, const TOperationParams&, TDocUpdateInfo& u, TOperation* op) {
    op->AddSubOperation(InsertTextStep(doc, 0, 2, "12", u));
    TDocUpdateInfo u2;
    op->AddSubOperation(DeleteTextStep(doc, 1, 0, 1, 2, u2));
    // dsNoOverwrite is set while the routine runs; the checks after the throw show it cleared
    // again.
    EXPECT_TRUE(doc.HasState(dsNoOverwrite));
    throw std::runtime_error("disk full");
  });
  EXPECT_THROW(Doc->ExecuteOperation(okPaste, TPasteParams{}), std::runtime_error);
  EXPECT_EQ(Bytes(), before);
  // Only the earlier insertion of "q" remains in history.
  EXPECT_EQ(History().GetCount(), 1);
  EXPECT_EQ(open, 0);
  EXPECT_FALSE(Doc->HasState(dsNoOverwrite));
  EXPECT_FALSE(Doc->HasState(dsOperationCommitted));
  // The layout is whole again: the next edit and its undo work on it.
  History().Undo();
  EXPECT_EQ(Text(), "abcdef/ghi");
}

using qmtest::TStuckStep;

// The program's exception handler offers an emergency save only for a document whose failed
// change could not be taken back: only then does the update end while the exception passes.
TEST_F(Dispatcher, AFailedChangeEndsItsUpdateAsDoneOnlyWhenItWasTakenBack) {
  struct TCase {
    const char* Name;
    bool Stuck;
  };
  // Both cases run the same failing paste; only the stuck case also adds a TStuckStep after the
  // insertion.
  for (const TCase c : {TCase{"taken back", false}, TCase{"stuck", true}}) {
    SCOPED_TRACE(c.Name);
    // How the outermost update ended: the one the program's handler judges by.
    std::vector<bool> endedByException;
    int open = 0;
    // When the count falls back to zero, the outermost update has ended; the callback records at
    // that moment whether an exception is in flight.
    TScopedOverride count(DocumentEnvironment().ChangeSensitiveCount, [&](TDocument&, int d) {
      open += d;
      // std::uncaught_exceptions() is above zero only during stack unwinding, so true means the
      // update closed while the exception was passing.
      if (d < 0 && open == 0) endedByException.push_back(std::uncaught_exceptions() > 0);
    });
    // A scoped override per pass, so each case replaces the fixture's okPaste routine afresh and
    // gives it back at the end of the pass.
    TScopedOverride<TOperationRoutine> failing(
        OperationRoutines().Run[okPaste],
        [stuck = c.Stuck](TDocument& doc, const TOperationParams&, TDocUpdateInfo& u, TOperation* op) {
          op->AddSubOperation(InsertTextStep(doc, 0, 2, "12", u));
          if (stuck) op->AddSubOperation(std::make_unique<TStuckStep>(doc));
          throw std::runtime_error("disk full");
        });
    EXPECT_THROW(Doc->ExecuteOperation(okPaste, TPasteParams{}), std::runtime_error);
    // Exactly one outermost update closes per call: with no exception in flight when the step was
    // taken back, during unwinding when it was stuck.
    ASSERT_EQ(endedByException.size(), 1u);
    EXPECT_EQ(endedByException[0], c.Stuck);
  }
}

TEST_F(Dispatcher, KindsWithTheirOwnRules) {
  bool ran = false;
  Replace(okPasteClippyBank, [&](TDocument&, const TOperationParams&, TDocUpdateInfo&, TOperation*) { ran = true; });
  // While the collecting clipboard counts as empty, the dispatcher does not call the routine at
  // all.
  Doc->ExecuteOperation(okPasteClippyBank, TNoParams{});
  EXPECT_FALSE(ran) << "an empty collecting clipboard pastes nothing";
  {
    // Reporting the clipboard as not empty, only inside this block, lets the same call reach the
    // replaced routine.
    TScopedOverride full(DocumentEnvironment().ClippyBankIsEmpty, [] { return false; });
    Doc->ExecuteOperation(okPasteClippyBank, TNoParams{});
    EXPECT_TRUE(ran);
  }

  std::vector<int32_t> events;
  // okDeleteRectBlock fires exactly one event through FireEvent, recorded here by its number.
  TScopedOverride fire(DocumentEnvironment().FireEvent, [&](int32_t e) { events.push_back(e); });
  Doc->ExecuteOperation(okDeleteRectBlock, TBlockParams{});
  EXPECT_EQ(events, std::vector<int32_t>{2300});

  Replace(okClickTypeFormatting, Inserting("c"));
  // The state is cleared first, so the check afterwards shows that this operation set it.
  Doc->SetState(dsClickTypeDone, false);
  Doc->ExecuteOperation(okClickTypeFormatting, TClickTypeParams{});
  EXPECT_TRUE(Doc->HasState(dsClickTypeDone));
}

}  // namespace
