// Carrying out a Click & Type plan: one undoable operation of paragraphs, formats, tab stops and
// tab characters, with the caret where typing is to start.
#include <gtest/gtest.h>

#include "document/block_ops.h"
#include "document/tabs.h"
#include "tests/document/format_fixture.h"

namespace {

class ClickTypeFixture : public FormatFixture {
 public:
  void Run(int32_t par, std::vector<TClickTypeStep> steps) {
    TClickTypePlan plan;
    plan.Applicable = true;
    plan.Par = par;
    plan.Steps = std::move(steps);
    Doc->ExecuteOperation(okClickTypeFormatting, TClickTypeParams{plan});
  }
  std::vector<int32_t> Stops(int32_t par, std::vector<int32_t>* kinds = nullptr) {
    std::vector<int32_t> out;
    const int32_t t = Par(par).Format[paTabTable];
    if (t == ValueNotSet || t < 0) return out;
    const TTabTable& table = Doc->GetTabManager().GetTable(t);
    for (int32_t i = 0; i < table.GetCount(); ++i) {
      out.push_back(TabStopPosition(table.GetStop(i)));
      if (kinds) kinds->push_back(TabStopKind(table.GetStop(i)));
    }
    return out;
  }
};

TEST(ClickTypeFormatting, AppendsParagraphsAndFormatsTheLastOneWithTheCaretInIt) {
  ClickTypeFixture f;
  f.Fill({"abc{P}"});
  f.Run(2, {{ctsAddParagraphs, 2, 0}, {ctsSetAlignment, 1, 0}, {ctsSetFirstIndent, 720, 0}});
  EXPECT_EQ(f.AllNotation(), "abc{P}|{P}|{P}");
  EXPECT_EQ(f.Par(2).Format[paAlignment], 1);
  EXPECT_EQ(f.Par(2).Format[paFirstIndent], 720);
  EXPECT_NE(f.Par(0).Format[paAlignment], 1) << "the clicked text keeps its format";
  EXPECT_EQ(f.Doc->Caret.Par, 2);
  EXPECT_EQ(f.Doc->Caret.Pos, 0);
  EXPECT_FALSE(f.Doc->HasSelection());
  EXPECT_TRUE(f.Doc->HasState(dsClickTypeDone));
  f.History().Undo();
  EXPECT_EQ(f.AllNotation(), "abc{P}");
}

TEST(ClickTypeFormatting, TabStopsAndTabsGoToThePlannedParagraph) {
  ClickTypeFixture f;
  f.Fill({"abc{P}", "de{P}"});
  f.PlaceCaret(0, 1);
  // After an appended paragraph: the stop is the new paragraph's, not the caret's.
  f.Run(2, {{ctsAddParagraphs, 1, 0}, {ctsClearTabsFrom, 0, 0}, {ctsAddTabStop, 600, tabLeft}, {ctsInsertTab, 0, 0}});
  EXPECT_EQ(f.AllNotation(), "abc{P}|de{P}|{S5}{P}");
  EXPECT_EQ(f.Stops(2), std::vector<int32_t>{600});
  EXPECT_TRUE(f.Stops(0).empty());
  EXPECT_TRUE(f.Stops(1).empty());
  EXPECT_EQ(f.Doc->Caret.Par, 2);
  EXPECT_EQ(f.Doc->Caret.Pos, 1) << "after the tab";
  f.History().Undo();
  EXPECT_EQ(f.AllNotation(), "abc{P}|de{P}");

  // The caret left elsewhere: the plan's paragraph still takes the stop, and typing starts there.
  f.PlaceCaret(0, 1);
  f.Run(1, {{ctsAddTabStop, 600, tabCenter}, {ctsSetAlignment, 1, 0}});
  EXPECT_EQ(f.Stops(1), std::vector<int32_t>{600});
  EXPECT_TRUE(f.Stops(0).empty());
  EXPECT_EQ(f.Doc->Caret.Par, 1);
}

TEST(ClickTypeFormatting, StopsAreReplacedClearedAndTheCaretPlaced) {
  ClickTypeFixture f;
  f.Fill({"Title{P}"});
  f.PlaceCaret(0, 2);
  // A centred heading kept centred by a centre stop, with a right stop at the edge.
  f.Run(0, {{ctsSetAlignment, 0, 0},
            {ctsAddTabStop, 720, tabCenter},
            {ctsInsertTab, 0, 0},
            {ctsAddTabStop, 1440, tabRight},
            {ctsInsertTab, 6, 0}});
  EXPECT_EQ(f.Notation(0), "{S5}Title{S5}{P}");
  std::vector<int32_t> kinds;
  EXPECT_EQ(f.Stops(0, &kinds), (std::vector<int32_t>{720, 1440}));
  EXPECT_EQ(kinds, (std::vector<int32_t>{tabCenter, tabRight}));
  EXPECT_EQ(f.Doc->Caret.Pos, 7);

  // A stop at the same place changes its kind; clearing from a position drops the stops there
  // and right of it; the caret goes where the plan says.
  f.Run(0, {{ctsAddTabStop, 720, tabLeft}, {ctsClearTabsFrom, 1000, 0}, {ctsSetCaretPos, 1, 0}});
  kinds.clear();
  EXPECT_EQ(f.Stops(0, &kinds), std::vector<int32_t>{720});
  EXPECT_EQ(kinds, std::vector<int32_t>{tabLeft});
  EXPECT_EQ(f.Doc->Caret.Pos, 1);
  f.History().Undo();
  f.History().Undo();
  EXPECT_EQ(f.Notation(0), "Title{P}");
  EXPECT_TRUE(f.Stops(0).empty());
}

}  // namespace
