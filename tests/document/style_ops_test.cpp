/*
 * Tests the document's style operations: mapping old style indices onto a new list when styles are
 * deleted or changed, replacing the style list, redefining a style from the selection, applying
 * and resetting styles, and the name codes their history entries carry. The StyleOps fixture
 * builds a document with three styles and four paragraphs, each already carrying its style's
 * effective formats, so each test starts from text and styles that agree. Every operation goes
 * through ExecuteOperation and is checked against the history. Each operation leaves exactly one
 * entry, and undo and redo restore the exact bytes from Bytes() and, where checked, the very same
 * style objects.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/messages.h"
#include "document/format_ops.h"
#include "document/operations.h"
#include "document/style_steps.h"
#include "document/styles.h"
#include "tests/document/history_fixture.h"

namespace {

// A style row: name, based on, and a few own slots (ValueNotSet: open).
struct StyleRow {
  const char* name;
  // -1 means no parent; a ValueNotSet slot is left for an ancestor or the default to fill.
  int32_t basedOn = -1;
  int32_t italic = ValueNotSet;
  int32_t bold = ValueNotSet;
  int32_t leftIndent = ValueNotSet;
};

// Styles are added in row order, so a row's place is its list index, and basedOn refers to those
// indices, earlier or later ones alike.
void FillList(TStyleList& list, std::initializer_list<StyleRow> rows) {
  for (const StyleRow& r : rows) {
    auto* s = new TStyle(&list);
    s->Name = s->DisplayName = r.name;
    s->BasedOn = r.basedOn;
    s->CharFormat[caItalic] = r.italic;
    s->CharFormat[caBold] = r.bold;
    s->ParFormat[paLeftIndent] = r.leftIndent;
    list.AddStyle(s);
  }
}

std::vector<std::string> Names(const TStyleList& list) {
  std::vector<std::string> v;
  for (int32_t i = 0; i < list.GetCount(); ++i) v.push_back(list.GetStyle(i)->Name);
  return v;
}

TEST(StyleMapping, DeletedStylesGoByNameThenAncestorThenNormal) {
  struct Case {
    const char* what;
    std::initializer_list<StyleRow> oldRows, newRows;
    std::vector<int32_t> deleted, changed;
    std::vector<int32_t> newIndex;
    std::vector<uint8_t> restyle;
  };
  // Third case traced: Child (1) is deleted and is based on Parent at old index 3. With one style
  // gone before it, Parent sits at 2 in the new list, so Child's paragraphs map to 2 and are
  // restyled, while Other moves from 2 to 1 untouched. In the first case Quote is deleted, yet the
  // new list still has a Quote at 2, and the name match wins.
  const Case cases[] = {
      {"a style of the same display name in the new list takes the paragraphs",
       {{"Normal"}, {"Quote"}, {"Note"}},
       {{"Normal"}, {"Note"}, {"Quote"}},
       {1},
       {},
       {0, 2, 1},
       {0, 1, 0}},
      {"the nearest surviving ancestor, parent first",
       {{"Normal"}, {"Base", 0}, {"Mid", 1}, {"Leaf", 2}},
       {{"Normal"}, {"Base", 0}},
       {2, 3},
       {},
       {0, 1, 1, 1},
       {0, 0, 1, 1}},
      {"an ancestor placed after the style is found at its shifted index",
       {{"Normal"}, {"Child", 3}, {"Other"}, {"Parent"}},
       {{"Normal"}, {"Other"}, {"Parent"}},
       {1},
       {},
       {0, 2, 1, 2},
       {0, 1, 0, 0}},
      {"no surviving ancestor: Normal",
       {{"Normal"}, {"Lone"}, {"Kept"}},
       {{"Normal"}, {"Kept"}},
       {1},
       {},
       {0, 0, 1},
       {0, 1, 0}},
      {"a changed style keeps its shifted place and is re-styled",
       {{"Normal"}, {"Gone"}, {"Changed"}},
       {{"Normal"}, {"Changed"}},
       {1},
       {2},
       {0, 0, 1},
       {0, 1, 1}},
      {"indices past a list that does not agree with them go to Normal",
       {{"Normal"}, {"A"}, {"B"}},
       {{"Normal"}},
       {},
       {},
       {0, 0, 0},
       {0, 1, 1}},
  };
  for (const Case& c : cases) {
    TStyleList oldList(nullptr, nullptr), newList(nullptr, nullptr);
    FillList(oldList, c.oldRows);
    FillList(newList, c.newRows);
    // NewIndex and Restyle hold one entry per old style; Restyle marks deleted and changed styles,
    // and also any index the new list cannot hold, as the last case with empty deleted and changed
    // lists shows.
    const TStyleMapping m = MapStyles(oldList, newList, c.deleted, c.changed);
    EXPECT_EQ(m.NewIndex, c.newIndex) << c.what;
    EXPECT_EQ(m.Restyle, c.restyle) << c.what;
  }
}

// Four paragraphs of the styles Normal, Quote, Note (based on Quote) and Quote, each carrying
// its style's formats.
class StyleOps : public HistoryFixture, public ::testing::Test {
 public:
  // Quote sets italic 1 and left indent 720 over Normal; Note, based on Quote, adds bold 1, so its
  // effective format is italic, bold and 720, matching the paragraph markup below.
  StyleOps() {
    FillList(Doc->GetStyleList(), {{"Normal"}, {"Quote", 0, 1, ValueNotSet, 720}, {"Note", 1, ValueNotSet, 1}});
    Fill({"plain{P}", "{i1}quoted{P}", "{i1}{b1}noted{P}", "{i1}again{P}"});
    SetStyle(0, 0);
    SetStyle(1, 1);
    SetStyle(2, 2);
    SetStyle(3, 1);
  }

  // The bullet slot comes back unset from GetEffectiveFormat, so it is put back to the default
  // after the style's paragraph format is copied in.
  void SetStyle(int32_t par, int32_t style) {
    TCharFormatAttrs ch;
    TParFormatAttrs pf;
    Doc->GetStyleList().GetStyle(style)->GetEffectiveFormat(ch, pf);
    Par(par).Format = pf;
    Par(par).Format[paStyle] = style;
    Par(par).Format[paBullet] = DefaultParFormat[paBullet];  // styles leave bullets open
  }

  // Asks at column index + 1, so CharAt(p, 0) gives the first character's format: in the
  // apply-style test "pl{i1}ai{i0}n" shows italic only for k = 2 and 3.
  TCharFormatAttrs CharAt(int32_t par, int32_t index) {
    TCharFormatAttrs f;
    Doc->GetCharFormatAt({par, index + 1}, f);
    return f;
  }

  // Pointers are collected so that comparisons across undo and redo check object identity, not
  // just equal contents.
  std::vector<const TStyle*> StyleObjects() {
    std::vector<const TStyle*> v;
    for (int32_t i = 0; i < Doc->GetStyleList().GetCount(); ++i) v.push_back(Doc->GetStyleList().GetStyle(i));
    return v;
  }

  void Run(TOperationKind kind, const TOperationParams& params) { Doc->ExecuteOperation(kind, params); }
  // Spans from the start of paragraph first to the end of paragraph last's plain text.
  TTextRange Pars(int32_t first, int32_t last) { return {{first, 0}, {last, Par(last).PlainText.GetLength()}}; }
};

TEST_F(StyleOps, RedoAfterUndoReinstallsTheSameListAndRestylesTheSameParagraphs) {
  int stale = 0;
  // Counts ToolbarsStale calls for the scope of this test, so the check below can see that
  // replacing the list triggers it.
  TScopedOverride hook(StyleServices().ToolbarsStale, [&](TDocument&) { ++stale; });
  const std::string before = Bytes();
  const std::vector<const TStyle*> oldStyles = StyleObjects();

  auto info = std::make_shared<TFormatStyleListInfo>();
  info->NewStyleList = std::make_unique<TStyleList>(Doc.get(), &Doc->GetTabManager());
  info->NewStyleList->Assign(Doc->GetStyleList());
  info->NewStyleList->DeleteStyle(1);  // Quote goes; Note is based on Normal now
  info->DeletedStyles = {1};
  Run(okFormatStyleList, TFormatStyleListParams{Doc->Selection, info});

  ASSERT_EQ(History().GetCount(), 1);
  EXPECT_EQ(History().GetOperation(0)->NameCode, 160);
  EXPECT_EQ(Names(Doc->GetStyleList()), (std::vector<std::string>{"Normal", "Note"}));
  // Quote's paragraphs took Normal with its formats; Note's paragraph only moved to its new index.
  for (int32_t p : {1, 3}) {
    EXPECT_EQ(Par(p).Format[paStyle], 0) << p;
    EXPECT_EQ(Par(p).Format[paLeftIndent], 0) << p;
    EXPECT_EQ(CharAt(p, 0)[caItalic], 0) << p;
  }
  // Note lost its parent Quote but was neither deleted nor changed, so its paragraph keeps italic
  // and indent 720 and only its index drops from 2 to 1.
  EXPECT_EQ(Par(2).Format[paStyle], 1);
  EXPECT_EQ(Par(2).Format[paLeftIndent], 720);
  EXPECT_EQ(CharAt(2, 0)[caItalic], 1);
  const std::string after = Bytes();
  const std::vector<const TStyle*> newStyles = StyleObjects();
  EXPECT_GT(stale, 0);

  History().Undo();
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(StyleObjects(), oldStyles);
  EXPECT_EQ(Names(Doc->GetStyleList()), (std::vector<std::string>{"Normal", "Quote", "Note"}));

  History().Redo();
  EXPECT_EQ(Bytes(), after);
  EXPECT_EQ(StyleObjects(), newStyles);
  // Each reinstalled style points back to the document's list as its owner, even though that list
  // was built as a separate TStyleList.
  for (const TStyle* s : StyleObjects()) EXPECT_EQ(s->Owner, &Doc->GetStyleList());

  History().Undo();
  EXPECT_EQ(Bytes(), before);
}

TEST_F(StyleOps, UpdateStyleRedefinesFromTheSelectionAndUndoRestoresIt) {
  // Paragraph 1 indented further by hand; its style is redefined from it.
  Par(1).Format[paLeftIndent] = 1440;
  // The selection lies inside paragraph 1, so the current paragraph format reports Quote (1), the
  // style that gets redefined.
  Doc->SetSelection(1, 0, 1, 3);
  ASSERT_EQ(Doc->CurrentParFormat[paStyle], 1);
  const TParFormatAttrs quoteBefore = Doc->GetStyleList().GetStyle(1)->ParFormat;
  const std::string before = Bytes();

  Run(okUpdateStyle, TNoParams{});
  ASSERT_EQ(History().GetCount(), 1);
  EXPECT_EQ(Doc->GetStyleList().GetStyle(1)->ParFormat[paLeftIndent], 1440);
  EXPECT_EQ(Par(3).Format[paLeftIndent], 1440);  // the style's other paragraph follows
  EXPECT_EQ(Par(2).Format[paLeftIndent], 720);   // a child style is not re-styled

  History().Undo();
  EXPECT_EQ(Doc->GetStyleList().GetStyle(1)->ParFormat, quoteBefore);
  EXPECT_EQ(Bytes(), before);
}

TEST_F(StyleOps, ANewListWithRedefinitionFromTheSelectionUndoesAsOne) {
  // The style dialog: a list with Note renamed, and Quote redefined from the selection.
  Par(1).Format[paLeftIndent] = 1440;
  Doc->SetSelection(1, 0, 1, 3);
  const std::string before = Bytes();
  const std::vector<const TStyle*> oldStyles = StyleObjects();
  auto info = std::make_shared<TFormatStyleListInfo>();
  info->NewStyleList = std::make_unique<TStyleList>(Doc.get(), &Doc->GetTabManager());
  info->NewStyleList->Assign(Doc->GetStyleList());
  info->NewStyleList->GetStyle(2)->Name = "Remark";
  // StyleToApply together with RedefineFromSelection makes the new list's Quote take paragraph 1's
  // hand-set indent of 1440; the rename and the redefinition share one history entry.
  info->StyleToApply = 1;
  info->RedefineFromSelection = true;
  Run(okFormatStyleList, TFormatStyleListParams{Doc->Selection, info});

  ASSERT_EQ(History().GetCount(), 1);
  EXPECT_EQ(Names(Doc->GetStyleList()), (std::vector<std::string>{"Normal", "Quote", "Remark"}));
  EXPECT_EQ(Doc->GetStyleList().GetStyle(1)->ParFormat[paLeftIndent], 1440);
  EXPECT_EQ(Par(3).Format[paLeftIndent], 1440);
  const std::string after = Bytes();

  History().Undo();
  EXPECT_EQ(StyleObjects(), oldStyles);
  EXPECT_EQ(Names(Doc->GetStyleList()), (std::vector<std::string>{"Normal", "Quote", "Note"}));
  EXPECT_EQ(Doc->GetStyleList().GetStyle(1)->ParFormat[paLeftIndent], 720);
  EXPECT_EQ(Bytes(), before);
  History().Redo();
  EXPECT_EQ(Doc->GetStyleList().GetStyle(1)->ParFormat[paLeftIndent], 1440);
  EXPECT_EQ(Bytes(), after);
}

TEST_F(StyleOps, UpdateStyleRefusesMixedStylesAndIgnoresNoChange) {
  std::vector<std::string> shown;
  TScopedOverride box(StyleServices().ShowInformation, [&](const std::string& t) { shown.push_back(t); });
  const std::string before = Bytes();

  // The selection runs from paragraph 0 (Normal) into paragraph 1 (Quote), so its style is
  // ValueNotSet and the operation only shows an information message and records nothing.
  Doc->SetSelection(0, 2, 1, 3);
  ASSERT_EQ(Doc->CurrentParFormat[paStyle], ValueNotSet);
  Run(okUpdateStyle, TNoParams{});
  EXPECT_EQ(shown, (std::vector<std::string>{FormatMsg(2685, {LoadMsg(4275)})}));

  // A paragraph that looks exactly like its style changes nothing.
  Doc->SetSelection(3, 0, 3, 2);
  // Paragraph 3 carries exactly Quote's formats, so there is no second message, no history entry
  // and no change in bytes.
  Run(okUpdateStyle, TNoParams{});
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(History().GetCount(), 0);
  EXPECT_EQ(Bytes(), before);
}

TEST_F(StyleOps, ApplyStyleWithCharFormatKeepsLocalEmphasis) {
  // "plain" with "ai" in italics: italic is mixed in the paragraph and stays; bold is uniform
  // (off) and takes Note's bold.
  Fill({"pl{i1}ai{i0}n{P}", "{i1}quoted{P}", "{i1}{b1}noted{P}", "{i1}again{P}"});
  SetStyle(0, 0);
  // The last argument applies Note's character format as well; the left indent of 720 is inherited
  // from Quote.
  Run(okApplyStyle, TApplyStyleParams{Pars(0, 0), 2, true});
  EXPECT_EQ(Par(0).Format[paStyle], 2);
  EXPECT_EQ(Par(0).Format[paLeftIndent], 720);
  const int32_t italic[] = {0, 0, 1, 1, 0};
  for (int32_t k = 0; k < 5; ++k) {
    EXPECT_EQ(CharAt(0, k)[caBold], 1) << k;
    EXPECT_EQ(CharAt(0, k)[caItalic], italic[k]) << k;
  }
  History().Undo();
  EXPECT_EQ(Par(0).Format[paStyle], 0);
  EXPECT_EQ(CharAt(0, 0)[caBold], 0);
}

TEST_F(StyleOps, ResetFormatGoesBackToTheStyleAndNamesItsOperation) {
  struct Case {
    bool charFormat;
    int32_t caption;
  };
  // The true case resets the character format and the false case resets the paragraph format, and
  // each expects its own name code.
  for (const Case c : {Case{true, 180}, Case{false, 100}}) {
    // Paragraph 1 (Quote): bold and moved by hand.
    Fill({"plain{P}", "{i1}{b1}quoted{P}", "{i1}{b1}noted{P}", "{i1}again{P}"});
    SetStyle(1, 1);
    Par(1).Format[paLeftIndent] = 2000;
    // The loop runs twice, so clearing here lets the check below count only this iteration's
    // reset.
    History().ClearUndoHistory();
    Run(okResetFormat, TResetFormatParams{Pars(1, 1), c.charFormat});
    ASSERT_EQ(History().GetCount(), 1) << c.charFormat;
    EXPECT_EQ(History().GetOperation(0)->NameCode, c.caption);
    // Resetting characters drops the hand-set bold (Quote sets none) but keeps Quote's italic and
    // the hand indent 2000; resetting the paragraph gives back Quote's 720 and leaves bold alone.
    EXPECT_EQ(CharAt(1, 2)[caBold], c.charFormat ? 0 : 1);
    EXPECT_EQ(CharAt(1, 2)[caItalic], 1);
    EXPECT_EQ(Par(1).Format[paLeftIndent], c.charFormat ? 2000 : 720);
  }
}

TEST_F(StyleOps, ApplyingAStyleFromTheListNamesItApplyStyle) {
  // An Info without a list only applies its style (the style box choosing an existing style).
  auto info = std::make_shared<TFormatStyleListInfo>();
  info->StyleToApply = 1;
  // OperationNameCode yields the name without running the operation; with no NewStyleList it
  // differs from the list-replacing code checked earlier.
  EXPECT_EQ(OperationNameCode(okFormatStyleList, TFormatStyleListParams{{}, info}), 140);
  Run(okFormatStyleList, TFormatStyleListParams{Pars(0, 0), info});
  ASSERT_EQ(History().GetCount(), 1);
  EXPECT_EQ(Par(0).Format[paStyle], 1);
  EXPECT_EQ(CharAt(0, 0)[caItalic], 1);
}

}  // namespace
