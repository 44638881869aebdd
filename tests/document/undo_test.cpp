// The undo history: grouping of typing, the modified flag, the memory cap and its accounting,
// and the merging of update records.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/document/history_fixture.h"

namespace {

// A step that only weighs something; its weight may change with each run, as a real step's does
// when its text moves in or out of the document.
class WeightStep : public TSelfInvertingOperation {
 public:
  // A step whose only effect is its reported size: each run adds Grow on odd runs and takes it off
  // on even ones. Size 1000 with Grow 50 reads 1050 after the first run and 1000 after the second.
  WeightStep(TDocument& doc, int32_t id, int32_t size, int32_t grow = 0)
      : TSelfInvertingOperation(doc), Id(id), Size(size), Grow(grow) {}
  int32_t GetMemorySize() const override { return Size; }
  int32_t Id, Size, Grow;
  int Runs = 0;

 protected:
  void Run(TDocUpdateInfo&) override {
    ++Runs;
    Size += (Runs % 2) ? Grow : -Grow;
  }
};

// An operation holding one WeightStep, so the history's accounting can be driven by chosen sizes.
std::unique_ptr<TOperation> WeightOp(TDocument& doc, int32_t id, int32_t size, int32_t grow = 0) {
  auto op = std::make_unique<TOperation>(doc, 0);
  op->AddSubOperation(std::make_unique<WeightStep>(doc, id, size, grow));
  return op;
}

// The cast assumes sub-operation 0 is a WeightStep, which holds only for operations made by
// WeightOp.
int32_t IdOf(const TOperation& op) { return static_cast<const WeightStep*>(op.GetSubOperation(0))->Id; }

// Adds up in 64 bits the sizes the stored operations report now, to compare with what the history
// has counted.
int64_t SumOfSizes(const TOperationManager& h) {
  int64_t sum = 0;
  for (int32_t i = 0; i < h.GetCount(); ++i) sum += h.GetOperation(i)->GetMemorySize();
  return sum;
}

// Script: characters are typed at the caret, '<' is a Backspace, '>' moves the caret to the end
// of the next paragraph, '+' joins the next operation to the one before it.
struct GroupingCase {
  // AfterEachUndo lists the text after each Undo until none is left, and AfterEachRedo the text
  // after each Redo after that.
  const char* Name;
  const char* Script;
  bool Group;
  std::vector<std::string> AfterEachUndo;  // until nothing is left to undo
  std::vector<std::string> AfterEachRedo;  // then until nothing is left to redo
};

class Grouping : public ::testing::TestWithParam<GroupingCase> {};

TEST_P(Grouping, UndoAndRedoTakeWholeGroups) {
  const GroupingCase& c = GetParam();
  HistoryFixture f;
  f.Group = c.Group;
  // Two empty paragraphs; in Text() paragraphs are separated by '/', so the start reads "/".
  f.Fill({"{P}", "{P}"});
  bool join = false;
  for (const char* s = c.Script; *s; ++s) {
    // '+' only arms the join; it takes effect on the next edit.
    if (*s == '+') {
      join = true;
      continue;
    }
    if (*s == '<') f.Backspace();
    else if (*s == '>') f.PlaceCaret(f.Doc->Caret.Par + 1, f.Par(f.Doc->Caret.Par + 1).PlainText.GetLength() - 1);
    else f.Type(std::string(1, *s));
    // A caret move is no edit, so an armed join waits for the next character or Backspace.
    if (join && *s != '>') {
      f.History().GetOperation(f.History().GetCurrent())->JoinedToPrevious = 1;
      join = false;
    }
  }
  const std::string final = f.Text();
  std::vector<std::string> undos, redos;
  while (f.History().CanUndo()) {
    f.History().Undo();
    undos.push_back(f.Text());
  }
  while (f.History().CanRedo()) {
    f.History().Redo();
    redos.push_back(f.Text());
  }
  EXPECT_EQ(undos, c.AfterEachUndo);
  EXPECT_EQ(redos, c.AfterEachRedo);
  EXPECT_EQ(f.Text(), final);
}

// "ab cd" grouped undoes " cd" first and then "ab", so a space goes with the word after it. In
// "ab+cd" without grouping, the joined "c" goes with "b", so one Undo takes "bc" away. The '|' of
// "a|b" splits the paragraph, and that split is an undo step of its own.
INSTANTIATE_TEST_SUITE_P(
    History, Grouping,
    ::testing::Values(
        GroupingCase{"WordWithTheSpaceBeforeIt", "ab cd", true, {"ab/", "/"}, {"ab /", "ab cd/"}},
        GroupingCase{"OneCharacterEachWithoutGrouping", "ab c", false, {"ab /", "ab/", "a/", "/"},
                     {"a/", "ab/", "ab /", "ab c/"}},
        GroupingCase{"TrailingSpaceGoesWithItsWord", "ab ", true, {"/"}, {"ab /"}},
        GroupingCase{"SecondSpaceStartsAGroup", "a  b", true, {"a /", "/"}, {"a /", "a  b/"}},
        GroupingCase{"DifferentParagraphsNeverGroup", "ab>cd", true, {"ab/", "/"}, {"ab/", "ab/cd"}},
        GroupingCase{"BackspaceGroupsWithTyping", "abc<<", true, {"/"}, {"a/"}},
        GroupingCase{"JoinedOperationsGoTogether", "ab+cd", false, {"abc/", "a/", "/"}, {"a/", "abc/", "abcd/"}},
        GroupingCase{"ParagraphSplitIsNoTyping", "a|b", true, {"a//", "a/", "/"}, {"a/", "a//", "a/b/"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Script: 'e' an edit, 'u' Undo, 'r' Redo, 's' save, 'c' the undo history cleared; the flag
// after each.
struct ModifiedCase {
  // Modified holds one '0' or '1' per script character, for the flag after that action.
  const char* Script;
  const char* Modified;
};

TEST(History, ModifiedFlagFollowsTheSavedState) {
  const ModifiedCase cases[] = {
      {"seu", "010"},
      {"esur", "1010"},
      {"eesuue", "110111"},  // the saved state was discarded: modified until saved again
      {"eesuues", "1101110"},
      {"esceu", "10010"},    // clearing the history keeps the saved state as the current one
      {"eeuscru", "1110010"},
      {"euuu", "1000"},       // Undo with nothing left changes nothing
  };
  for (const ModifiedCase& c : cases) {
    HistoryFixture f;
    // Without grouping, each typed "x" is its own operation.
    f.Group = false;
    f.Fill({"{P}"});
    std::string flags;
    for (const char* s = c.Script; *s; ++s) {
      TOperationManager& h = f.History();
      switch (*s) {
        case 'e': f.Type("x"); break;
        // Undo and Redo are guarded, so surplus 'u' or 'r' steps change nothing.
        case 'u': if (h.CanUndo()) h.Undo(); break;
        case 'r': if (h.CanRedo()) h.Redo(); break;
        case 's': h.MarkSaved(); break;
        case 'c': h.ClearUndoHistory(); break;
      }
      flags += f.Doc->IsModified() ? '1' : '0';
    }
    EXPECT_EQ(flags, c.Modified) << c.Script;
  }
}

TEST(History, AutosaveFlagFollowsTheAutosavedState) {
  HistoryFixture f;
  f.Group = false;
  f.Fill({"{P}"});
  f.Type("a");
  // Typing sets the autosave flag and MarkAutosaved clears it. Undo away from the autosaved state
  // sets it again, and Redo back to that state clears it.
  EXPECT_TRUE(f.Doc->HasState(dsChangedSinceAutosave));
  f.History().MarkAutosaved();
  EXPECT_FALSE(f.Doc->HasState(dsChangedSinceAutosave));
  f.History().Undo();
  EXPECT_TRUE(f.Doc->HasState(dsChangedSinceAutosave));
  f.History().Redo();
  EXPECT_FALSE(f.Doc->HasState(dsChangedSinceAutosave));
}

TEST(History, CapEvictsTheOldestOperationsFirst) {
  HistoryFixture f;
  TOperationManager& h = f.History();
  // Saved before anything is done, the saved index is -1, which is the state eviction of the first
  // operation removes.
  h.MarkSaved();  // saved with nothing done: that state goes with the first eviction
  // Six operations of 1,000,000 each leave four, so MemoryCap is at least 4,000,000 and below
  // 5,000,000. Ids 0 and 1 go first.
  for (int32_t id = 0; id < 6; ++id) h.AddOperation(WeightOp(*f.Doc, id, 1000000));
  ASSERT_EQ(h.GetCount(), 4);
  EXPECT_EQ(IdOf(*h.GetOperation(0)), 2);
  EXPECT_EQ(h.GetCurrent(), 3);
  EXPECT_EQ(h.GetSavedIndex(), ValueNotSet);
  EXPECT_LE(h.GetMemoryUsed(), TOperationManager::MemoryCap);
  int undos = 0;
  while (h.CanUndo()) h.Undo(), ++undos;
  EXPECT_EQ(undos, 4);
  EXPECT_TRUE(f.Doc->IsModified());
}

TEST(History, SavedMarkerMovesWithEvictionAndSurvivesIt) {
  HistoryFixture f;
  TOperationManager& h = f.History();
  // Saved after three operations, the saved index is 2. Evicting operation 0 moves it to 1, and
  // two Undos from current 3 reach it.
  for (int32_t id = 0; id < 3; ++id) h.AddOperation(WeightOp(*f.Doc, id, 1000000));
  h.MarkSaved();
  h.AddOperation(WeightOp(*f.Doc, 3, 1000000));
  h.AddOperation(WeightOp(*f.Doc, 4, 1000000));  // evicts 0
  EXPECT_EQ(h.GetSavedIndex(), 1);
  h.Undo(), h.Undo();
  EXPECT_FALSE(f.Doc->IsModified());
}

TEST(History, OperationLargerThanTheCapIsKeptAlone) {
  HistoryFixture f;
  TOperationManager& h = f.History();
  h.AddOperation(WeightOp(*f.Doc, 0, 1000));
  h.AddOperation(WeightOp(*f.Doc, 1, 1000));
  // An operation of 5,000,000 exceeds the cap alone. The two small ones before it are evicted, and
  // it is kept as the only one.
  h.AddOperation(WeightOp(*f.Doc, 2, 5000000));
  ASSERT_EQ(h.GetCount(), 1);
  EXPECT_EQ(IdOf(*h.GetOperation(0)), 2);
  EXPECT_EQ(h.GetMemoryUsed(), h.GetOperation(0)->GetMemorySize());
  // Any further operation, even a small one, then evicts the large one.
  h.AddOperation(WeightOp(*f.Doc, 3, 1000));
  ASSERT_EQ(h.GetCount(), 1);
  EXPECT_EQ(IdOf(*h.GetOperation(0)), 3);
}

TEST(History, EmptyOperationIsNotStored) {
  HistoryFixture f;
  // An operation with no sub-operations is dropped and does not mark the document modified.
  f.History().AddOperation(std::make_unique<TOperation>(*f.Doc, 220));
  EXPECT_EQ(f.History().GetCount(), 0);
  EXPECT_FALSE(f.Doc->IsModified());
}

// Whatever the sequence, the memory the history counts is what its operations hold.
TEST(History, MemoryUsedIsTheSumOfStepSizesAfterAnySequence) {
  HistoryFixture f;
  TOperationManager& h = f.History();
  // A fixed seed makes the 3000-step sequence the same on every run.
  std::mt19937 rng(5);
  int32_t id = 0;
  for (int i = 0; i < 3000; ++i) {
    // Out of eight, three add an operation, two undo, one redoes, and the last two rarely undo or
    // redo everything or clear a history. Growing steps change size on every Undo and Redo, so the
    // count must follow each run.
    switch (rng() % 8) {
      case 0: case 1: case 2:
        h.AddOperation(WeightOp(*f.Doc, id++, int32_t(rng() % 600000), int32_t(rng() % 50000)));
        break;
      case 3: case 4: if (h.CanUndo()) h.Undo(); break;
      case 5: if (h.CanRedo()) h.Redo(); break;
      case 6: if (rng() % 10 == 0) h.UndoAll(); else if (rng() % 10 == 0) h.RedoAll(); break;
      case 7:
        if (rng() % 20 == 0) h.ClearUndoHistory();
        else if (rng() % 20 == 0) h.ClearRedoHistory();
        break;
    }
    ASSERT_EQ(h.GetMemoryUsed(), SumOfSizes(h)) << "step " << i;
    ASSERT_GE(h.GetCurrent(), -1);
    ASSERT_LT(h.GetCurrent(), h.GetCount());
    // Each marker is either unset or an index from -1 to the last operation.
    for (int32_t m : {h.GetSavedIndex(), h.GetAutosavedIndex()})
      ASSERT_TRUE(m == ValueNotSet || (m >= -1 && m < h.GetCount())) << "step " << i;
  }
}

TEST(History, ClearingRemapsTheMarkers) {
  HistoryFixture f;
  TOperationManager& h = f.History();
  for (int32_t id = 0; id < 4; ++id) h.AddOperation(WeightOp(*f.Doc, id, 100));
  // Four operations of 100 each.
  h.MarkSaved();  // 3
  h.Undo(), h.Undo();
  h.MarkAutosaved();  // 1
  // Clearing the undo history removes the operations up to the current one, 0 and 1, so saved 3
  // becomes 1 and autosaved 1 becomes -1.
  h.ClearUndoHistory();  // operations 0 and 1 go
  EXPECT_EQ(h.GetCount(), 2);
  EXPECT_EQ(h.GetSavedIndex(), 1);
  EXPECT_EQ(h.GetAutosavedIndex(), -1);
  // With current at -1, clearing the redo history removes both remaining operations and the saved
  // state, index 1, with them. Autosaved -1 stays.
  h.ClearRedoHistory();
  EXPECT_EQ(h.GetSavedIndex(), ValueNotSet);
  EXPECT_EQ(h.GetAutosavedIndex(), -1);
}

struct MergeCase {
  const char* Name;
  TDocUpdateInfo Target, Source;
  // Full, Par and Page are the FullRepaint and repagination expected after merging Source into
  // Target.
  uint8_t Full;
  int32_t Par, Page;
};

TEST(UpdateInfo, MergeTable) {
  // An update asking for repagination from paragraph par on page page.
  auto rep = [](int32_t par, int32_t page) {
    TDocUpdateInfo u;
    u.RepaginateFromPar = par;
    u.RepaginateFromPage = page;
    return u;
  };
  TDocUpdateInfo full;
  full.FullRepaint = 1;
  TDocUpdateInfo fullWithPar = rep(5, 1);
  fullWithPar.FullRepaint = 1;
  const MergeCase cases[] = {
      {"full absorbs a repagination", rep(5, 1), full, 1, ValueNotSet, ValueNotSet},
      {"a repagination merged into full stays full", full, rep(5, 1), 1, ValueNotSet, ValueNotSet},
      {"a full record's own paragraph is dropped", EmptyDocUpdateInfo, fullWithPar, 1, ValueNotSet, ValueNotSet},
      {"the earlier paragraph wins", rep(5, 1), rep(7, 3), 0, 5, 1},
      {"an earlier one replaces a later", rep(7, 3), rep(5, 1), 0, 5, 1},
      {"none takes the source's", EmptyDocUpdateInfo, rep(7, 3), 0, 7, 3},
      {"an empty source keeps the target's", rep(7, 3), EmptyDocUpdateInfo, 0, 7, 3},
  };
  for (const MergeCase& c : cases) {
    TDocUpdateInfo t = c.Target;
    MergeUpdateInfo(t, c.Source);
    EXPECT_EQ(t.FullRepaint, c.Full) << c.Name;
    EXPECT_EQ(t.RepaginateFromPar, c.Par) << c.Name;
    // The page is checked only where a paragraph is expected.
    if (c.Par != ValueNotSet) {
      EXPECT_EQ(t.RepaginateFromPage, c.Page) << c.Name;
    }
  }
  // The later step decides the caret and the selection, including a selection left alone.
  TDocUpdateInfo t;
  // The target has a selection start; the source sets only a caret.
  t.CaretPar = 1, t.CaretPos = 2, t.CaretLine = 3, t.SelStartPar = 1, t.SelStartPos = 0;
  TDocUpdateInfo s;
  s.CaretPar = 4, s.CaretPos = 5, s.CaretLine = 6;
  MergeUpdateInfo(t, s);
  EXPECT_EQ(t.CaretPar, 4);
  EXPECT_EQ(t.CaretPos, 5);
  EXPECT_EQ(t.CaretLine, 6);
  // The source's lack of a selection replaces the target's selection.
  EXPECT_FALSE(t.HasSelection());
}

TEST(UpdateInfo, RepaginationStartsAtAKeepWithNextChainAndOnlyForPlacedLines) {
  HistoryFixture f;
  f.Fill({"a{P}", "b{P}", "c{P}", "d{P}"});
  f.Par(1).Format[paKeepWithNext] = 1;
  f.Par(2).Format[paKeepWithNext] = 1;
  TDocUpdateInfo u;
  // Paragraphs 1 and 2 keep with the next one, so a change at 3 repaginates from 1, the start of
  // that chain, on page 0.
  SetRepaginateFrom(*f.Doc, u, 3);
  EXPECT_EQ(u.RepaginateFromPar, 1);
  EXPECT_EQ(u.RepaginateFromPage, 0);
  // Once paragraph 0 has no lines placed, asking to repaginate from it asks for nothing.
  f.Par(0).Reformat(TReformatMode::DropLines);
  SetRepaginateFrom(*f.Doc, u, 0);
  EXPECT_FALSE(u.Repaginates());
}

// A page recorded before other pages went away still repaginates correctly.
TEST(UpdateInfo, ApplyUpdateClampsAPageThatNoLongerExists) {
  HistoryFixture f;
  f.Fill({"aaa{P}", "bbb{P}", "ccc{P}"});
  // Paragraph 1 now wraps to two lines, so the three paragraphs make four lines.
  f.Par(1).SetEncodedText(test_text::Encode("bbbbbb bbbbbb{P}"));
  f.Par(1).Reformat(TReformatMode::DropLines);
  TDocUpdateInfo u;
  u.RepaginateFromPar = 1;
  // Page 40 is far past the last page, so ApplyUpdate must clamp it for the repagination to work.
  u.RepaginateFromPage = 40;
  f.History().ApplyUpdate(u);
  PaginateAll(*f.Doc);
  ASSERT_EQ(f.Doc->GetPageCount(), 1);
  EXPECT_EQ(GetPage(*f.Doc, 0)->GetLineCount(), 4);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(f.Par(i).GetLine(0)->Page, GetPage(*f.Doc, 0));
}

TEST(History, UndoPutsBackTheCaretOnItsLine) {
  HistoryFixture f;
  f.Group = false;
  f.Fill({"aaaa bbbbbbb cc{P}"});
  // The caret after "bbbbbbb " at the soft line end: its line hint keeps it on the first line.
  f.View->SetCaret(0, 13, 0, TCaretMoveFlags::NoSnap);
  ASSERT_EQ(f.Doc->Caret.Line, 0);
  f.Type("x");
  f.History().Undo();
  // Undo of the typed "x" brings back the position and also the line hint.
  EXPECT_EQ(f.Doc->Caret.Pos, 13);
  EXPECT_EQ(f.Doc->Caret.Line, 0);
}

TEST(History, HeadlessDocumentHasNoHistory) {
  TDocument doc(TDocumentKind::Headless);
  // A headless document has neither an operation manager nor a reformatting manager.
  EXPECT_EQ(doc.OperationManager(), nullptr);
  EXPECT_EQ(doc.ReformatingManager(), nullptr);
}

// A selection an update gives repaints the lines whose highlight changed, never the whole view;
// with a repagination only those above the changed paragraph, the pages from it on being painted.
TEST(HistoryRepaint, ASelectionFromAnUpdateRepaintsTheLinesWhoseHighlightChanged) {
  struct Case {
    const char* Name;
    // Before and After give a selection as start paragraph, start position, end paragraph and end
    // position.
    int32_t Before[4], After[4];
    int32_t RepaginateFrom;
    // One entry per repaint logged: the paragraph whose first line it matched, or -1 when it
    // matched none.
    std::vector<int32_t> Lines;  // paragraphs whose line was repainted, -1 for the pages painted
  };
  const Case cases[] = {
      {"extended over a paragraph", {1, 0, 1, 2}, {1, 0, 2, 2}, ValueNotSet, {1, 2}},
      {"shrunk at its start", {0, 1, 3, 1}, {2, 1, 3, 1}, ValueNotSet, {0, 1, 2}},
      {"moved elsewhere", {0, 1, 0, 2}, {4, 0, 4, 2}, ValueNotSet, {0, 4}},
      {"made from nothing", {2, 1, 2, 1}, {2, 0, 3, 1}, ValueNotSet, {2, 3}},
      {"unchanged", {1, 0, 2, 1}, {1, 0, 2, 1}, ValueNotSet, {}},
      {"grown into repaginated paragraphs", {0, 0, 1, 2}, {0, 0, 4, 1}, 3, {1, 2, -1}},
      {"changed only after the repaginated paragraph", {3, 0, 3, 1}, {3, 0, 4, 1}, 3, {-1}},
  };
  for (const Case& c : cases) {
    HistoryFixture f;
    f.Fill({"aaaa{P}", "bbbb{P}", "cccc{P}", "dddd{P}", "eeee{P}"});
    f.Doc->SetSelection(c.Before[0], c.Before[1], c.Before[2], c.Before[3]);
    // Only repaints caused by ApplyUpdate are logged and counted.
    f.Host.Log.clear();
    const int paintsBefore = f.View->PaintCount;
    TDocUpdateInfo u = EmptyDocUpdateInfo;
    if (c.RepaginateFrom != ValueNotSet) SetRepaginateFrom(*f.Doc, u, c.RepaginateFrom);
    u.SelStartPar = c.After[0];
    u.SelStartPos = c.After[1];
    u.SelEndPar = c.After[2];
    u.SelEndPos = c.After[3];
    // The caret goes to the selection's end.
    u.CaretPar = c.After[2];
    u.CaretPos = c.After[3];
    f.History().ApplyUpdate(u);
    std::vector<int32_t> lines;
    for (const std::string& entry : f.Host.Log) {
      int32_t l = 0, t = 0, r = 0, b = 0;
      // Entries that are not repaints with four numbers are skipped.
      if (sscanf(entry.c_str(), "repaint %d %d %d %d", &l, &t, &r, &b) != 4) continue;
      int32_t found = -1;
      for (int32_t i = 0; i < f.Doc->GetParagraphCount(); ++i) {
        const TParLine& line = *f.Par(i).GetLine(0);
        // A repaint belongs to a paragraph when its top is that paragraph's first line top in the
        // window. Rectangles 100 pixels high or more match no line, so a page paint counts as -1.
        if (f.View->PageRectInWindow(*line.Page).Top + f.Doc->ZoomY(line.Top) == t && b - t < 100) found = i;
      }
      lines.push_back(found);
    }
    EXPECT_EQ(lines, c.Lines) << c.Name;
    // A repagination paints the view exactly once, and without one nothing is painted whole; no
    // case invalidates the window.
    EXPECT_EQ(f.View->PaintCount - paintsBefore, c.RepaginateFrom == ValueNotSet ? 0 : 1) << c.Name;
    EXPECT_EQ(f.Host.Count("invalidate"), 0) << c.Name;
    EXPECT_EQ(f.Doc->Selection.Start.Par, c.After[0]) << c.Name;
    EXPECT_EQ(f.Doc->Selection.End.Par, c.After[2]) << c.Name;
  }
}

}  // namespace
