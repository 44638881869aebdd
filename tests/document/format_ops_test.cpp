// The formatting routines: stepped sizes, spacing and offset, indent pairs and indent steps, the
// word at the caret and the pending typing format, the format brush, shrinking the page count and
// the default language.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/services.h"
#include "document/selection.h"
#include "tests/document/format_fixture.h"
#include "tests/support/scripted_dialogs.h"

namespace {

class FormatOpsTest : public FormatFixture, public testing::Test {
 public:
  TScriptedDialogs Dialogs;
};

struct TStepCase {
  TCharAttr Slot;
  int32_t Initial;
  int32_t Step;
  int32_t Expected;
};

TEST_F(FormatOpsTest, SteppedValues) {
  const TStepCase cases[] = {
      {caSize, 20, 2000, 22},     // grow: 10 pt -> 11 pt
      {caSize, 144, 2000, 144},   // nothing above 72 pt
      {caSize, 150, 2000, 150},
      {caSize, 13, -2000, 12},    // shrink: 6.5 pt -> 6 pt
      {caSize, 12, -2000, 12},    // nothing below 6 pt
      {caSize, 11, -2000, 11},
      {caSize, 60, -2000, 56},    // 30 pt -> 28 pt
      {caSize, 20, 2150, 30},     // 150 %
      {caSize, 20, -1, 19},
      {caSize, 3, -5, 2},         // clamped to 1 pt
      {caSize, 1990, 100, 2000},  // and to 1000 pt
      {caSpacing, 33, 20, 60},
      {caSpacing, -29, -20, -40},
      {caSpacing, 19990, 100, 20000},
      {caOffset, 5, -3, 2},
      {caOffset, 990, 20, 1000},
      {caOffset, -995, -20, -1000},
  };
  for (const TStepCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "slot " << c.Slot << " " << c.Initial << " step " << c.Step);
    Renew();
    FillPars({"ab{P}"});
    TCharFormatAttrs start = CharDelta(c.Slot, c.Initial);
    Doc->ExecuteOperation(okFormatText, TFormatTextParams{Range(0, 0, 0, 3), start});
    Doc->ExecuteOperation(okStepCharAttribute, TStepCharAttributeParams{Range(0, 0, 0, 2), c.Slot, c.Step});
    EXPECT_EQ(FormatAt(0, 0)[c.Slot], c.Expected);
    EXPECT_EQ(FormatAt(0, 1)[c.Slot], c.Expected);
  }
}

TEST_F(FormatOpsTest, MixedSizesStepRunByRun) {
  Fill({"{s20}ab{s40}cd{P}"});
  Doc->ExecuteOperation(okStepCharAttribute, TStepCharAttributeParams{Range(0, 0, 0, 4), caSize, 2150});
  EXPECT_EQ(Notation(0), "{s30}ab{s60}cd{s40}{P}");
  EXPECT_EQ(History().GetCount(), 1);
  History().Undo();
  EXPECT_EQ(Notation(0), "{s20}ab{s40}cd{P}");
}

struct TIndentCase {
  int32_t First, Left;          // the paragraph's
  int32_t GivenFirst, GivenLeft;
  int32_t ExpectFirst, ExpectLeft;
};

TEST_F(FormatOpsTest, IndentPairResolvesAgainstTheParagraph) {
  const TIndentCase cases[] = {
      {-360, 720, 100, 200, 100, 200},                // both given: both taken
      {-360, 720, ValueNotSet, 1000, -360, 1360},     // left names the leftmost edge
      {200, 720, ValueNotSet, 1000, 200, 1000},
      {-360, 720, -500, ValueNotSet, -500, 860},      // the leftmost edge (360) stays
      {-360, 720, 300, ValueNotSet, 300, 360},
      {0, 720, 300, ValueNotSet, 300, 720},
  };
  for (const TIndentCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.First << "/" << c.Left << " <- " << c.GivenFirst << "/" << c.GivenLeft);
    Renew();
    FillPars({"abc{P}"});
    Par(0).Format[paFirstIndent] = c.First;
    Par(0).Format[paLeftIndent] = c.Left;
    TParFormatAttrs d;
    ClearParFormatAttrs(d);
    d[paFirstIndent] = c.GivenFirst;
    d[paLeftIndent] = c.GivenLeft;
    Doc->ExecuteOperation(okFormatParagraphs, TFormatParagraphsParams{Range(0, 0, 0, 0), d});
    EXPECT_EQ(Par(0).Format[paFirstIndent], c.ExpectFirst);
    EXPECT_EQ(Par(0).Format[paLeftIndent], c.ExpectLeft);
  }
}

struct TStepIndentCase {
  TStepIndentsMode Mode;
  int32_t Step;
  int32_t First, Left, Bullet;
  int32_t ExpectFirst, ExpectLeft, ExpectBullet;
};

TEST_F(FormatOpsTest, IndentSteps) {
  const int32_t width = 1440;  // the fixture's text width
  const TStepIndentCase cases[] = {
      {TStepIndentsMode::LeftIndent, 720, 0, 0, 0, 0, 720, 0},
      {TStepIndentsMode::LeftIndent, -720, -360, 360, 0, 0, 0, 0},  // the first line never goes left of the margin
      {TStepIndentsMode::LeftIndent, 720, 0, 1000, 0, 0, width, 0},
      {TStepIndentsMode::Outdent, 720, 0, 720, 0, -720, 1440, 0},  // the first line stays where it was
      {TStepIndentsMode::BulletsOn, 0, -360, 720, 0, -270, 630, 1},
      {TStepIndentsMode::BulletsOn, 0, 0, 0, 0, -270, 270, 1},
      {TStepIndentsMode::BulletsOff, 0, -270, 630, 1, 0, 360, 0},
  };
  for (const TStepIndentCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.Mode) << " on " << c.First << "/" << c.Left);
    Renew();
    FillPars({"ab{P}", "cd{P}"});
    for (int i = 0; i < 2; ++i) {
      Par(i).Format[paFirstIndent] = c.First;
      Par(i).Format[paLeftIndent] = c.Left;
      Par(i).Format[paBullet] = c.Bullet;
    }
    Doc->ExecuteOperation(okStepIndents, TStepIndentsParams{Range(0, 0, 1, 0), c.Mode, c.Step});
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(Par(i).Format[paFirstIndent], c.ExpectFirst);
      EXPECT_EQ(Par(i).Format[paLeftIndent], c.ExpectLeft);
      EXPECT_EQ(Par(i).Format[paBullet], c.ExpectBullet);
    }
  }
}

TEST_F(FormatOpsTest, EmptySelectionFormatsTheWordOrSetsThePendingFormat) {
  Fill({"one two{P}", "{P}"});
  // The range of an empty selection is the caret's place.
  auto caretAt = [&](int32_t par, int32_t pos) {
    Doc->Caret.Par = par;
    Doc->Caret.Pos = pos;
    return Range(par, pos, par, pos);
  };
  // Inside a word: the whole word.
  Doc->ExecuteOperation(okFormatText, TFormatTextParams{caretAt(0, 5), CharDelta(caBold, 1)});
  EXPECT_EQ(Notation(0), "one {b1}two{b0}{P}");
  EXPECT_EQ(History().GetCount(), 1);
  // At a word's edge or a space: nothing recorded, the next typed text is bold.
  Doc->NextUndoNameCode = 999;
  Doc->ExecuteOperation(okFormatText, TFormatTextParams{caretAt(0, 3), CharDelta(caItalic, 1)});
  EXPECT_EQ(Notation(0), "one {b1}two{b0}{P}");
  EXPECT_EQ(History().GetCount(), 1);
  EXPECT_EQ(Doc->NextUndoNameCode, 999);
  EXPECT_TRUE(Doc->HasState(dsTypingFormatPending));
  EXPECT_EQ(Doc->CurrentCharFormat[caItalic], 1);
  Doc->NextUndoNameCode = -1;
  // An empty paragraph: its mark.
  Doc->ExecuteOperation(okFormatText, TFormatTextParams{caretAt(1, 0), CharDelta(caSize, 40)});
  EXPECT_EQ(Notation(1), "{s40}{P}");
  EXPECT_EQ(History().GetCount(), 2);
}

TEST_F(FormatOpsTest, SelectionStaysUnlessAskedToClear) {
  Fill({"abcdef{P}"});
  for (const bool clear : {false, true}) {
    SCOPED_TRACE(clear);
    const TFormatTextFlags flags = clear ? TFormatTextFlags::ClearSelection : TFormatTextFlags::None;
    Doc->SetSelection(0, 1, 0, 4);
    Doc->ExecuteOperation(okFormatText, TFormatTextParams{Doc->Selection, CharDelta(caStrike, clear ? 0 : 1), flags});
    EXPECT_EQ(FormatAt(0, 2)[caStrike], clear ? 0 : 1);
    EXPECT_EQ(Doc->HasSelection(), !clear);
  }
}

TEST_F(FormatOpsTest, FormatBrushAppliesBothPartsAsOneOperation) {
  Fill({"abc{P}", "def{P}"});
  Doc->SetSelection(0, 1, 1, 2);
  TParFormatAttrs par;
  ClearParFormatAttrs(par);
  par[paAlignment] = 2;
  const std::string before = Bytes();
  Doc->ExecuteOperation(okFormatBrush, TFormatBrushParams{CharDelta(caUnderline, 1), par});
  EXPECT_EQ(AllNotation(), "a{u1}bc{P}|{u1}de{u0}f{P}");
  EXPECT_EQ(Par(0).Format[paAlignment], 2);
  EXPECT_EQ(Par(1).Format[paAlignment], 2);
  EXPECT_EQ(History().GetCount(), 1);
  History().Undo();
  EXPECT_EQ(Bytes(), before);
}

// Six lines of twelve characters to a page.
std::vector<std::string_view> FullLines(int count) {
  static const std::string_view line = "abcdefghijk{P}";
  return std::vector<std::string_view>(size_t(count), line);
}

TEST_F(FormatOpsTest, ShrinkPageCountStopsAtOnePageLess) {
  FillPars(FullLines(13));
  ASSERT_EQ(Doc->GetPageCount(), 3);
  Doc->ExecuteOperation(okShrinkPageCount, TNoParams{});
  EXPECT_EQ(Doc->GetPageCount(), 2);
  EXPECT_TRUE(Dialogs.Boxes.empty());
  EXPECT_LT(FormatAt(0, 0)[caSize], 24);
  EXPECT_EQ(History().GetCount(), 1);
  History().Undo();
  EXPECT_EQ(FormatAt(0, 0)[caSize], 24);
  EXPECT_EQ(Doc->GetPageCount(), 3);
}

TEST_F(FormatOpsTest, ShrinkPageCountReportsWhenItCannot) {
  // One page: nothing to shrink.
  FillPars({"abc{P}"});
  const std::string one = Bytes();
  Doc->ExecuteOperation(okShrinkPageCount, TNoParams{});
  EXPECT_EQ(Dialogs.Numbers(), std::vector<int32_t>{2020});  // only one page
  EXPECT_EQ(Bytes(), one);
  EXPECT_EQ(History().GetCount(), 0);
  // Page breaks keep the pages whatever the size: everything goes back at the smallest size.
  Dialogs.Boxes.clear();
  Renew();
  FillPars({"ab{G}cd{P}", "e{P}"});
  Doc->SetSelection(0, 1, 0, 2);
  const std::string broken = Bytes();
  const int32_t pages = Doc->GetPageCount();
  ASSERT_GE(pages, 2);
  Doc->ExecuteOperation(okShrinkPageCount, TNoParams{});
  EXPECT_EQ(Dialogs.Numbers(), std::vector<int32_t>{2040});  // cannot shrink
  EXPECT_EQ(Bytes(), broken);
  EXPECT_EQ(Doc->GetPageCount(), pages);
  EXPECT_EQ(History().GetCount(), 0);
  EXPECT_EQ(Doc->Selection.Start.Pos, 1);
  EXPECT_EQ(Doc->Selection.End.Pos, 2);
}

TEST_F(FormatOpsTest, DefaultLanguageChangesWithOrWithoutRecord) {
  Fill({"ab{P}", "cd{P}"});
  // Unrecorded: the change is made all the same.
  TDocUpdateInfo u = EmptyDocUpdateInfo;
  ChangeDefLangCoding(*Doc, 0x0407, u, nullptr);
  EXPECT_EQ(Doc->DefaultLanguageCoding, 0x0407);
  EXPECT_EQ(FormatAt(1, 1)[caLanguage], 0x0407);
  History().ApplyUpdate(u);
  // Recorded: Undo gives back the language and the text.
  const std::string before = Bytes();
  Doc->ExecuteOperation(okChangeDefLangCoding, TDefLangParams{0x0419});
  EXPECT_EQ(Doc->DefaultLanguageCoding, 0x0419);
  EXPECT_EQ(FormatAt(0, 0)[caLanguage], 0x0419);
  History().Undo();
  EXPECT_EQ(Doc->DefaultLanguageCoding, 0x0407);
  EXPECT_EQ(Bytes(), before);
  // The same language again records nothing.
  const int32_t count = History().GetCount();
  Doc->ExecuteOperation(okChangeDefLangCoding, TDefLangParams{0x0407});
  EXPECT_EQ(History().GetCount(), count);
  EXPECT_TRUE(History().CanRedo());
}

}  // namespace
