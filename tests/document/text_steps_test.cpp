// The insert/delete step at the edges that matter (formats at both ends of a deletion, joins and
// splits, whole paragraphs at the end, page breaks, pictures it owns, the two fast paths), and the
// sort and picture-geometry steps through their operations.
#include "document/text_steps.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "foundation/messages.h"
#include "document/doc_objects.h"
#include "document/edit_ops.h"
#include "document/operations.h"
#include "document/selection.h"
#include "tests/document/canonical_text.h"
#include "tests/document/history_fixture.h"
#include "tests/document/layout_check.h"
#include "tests/support/scripted_dialogs.h"

namespace {

// Lays the notation out in a paragraph that belongs to no document and returns its canonical
// encoding, so an expected text is in the same form as CanonicalEncoded of a document paragraph.
std::string Canon(std::string_view notation) {
  TParagraph p(nullptr);
  p.SetEncodedText(test_text::Encode(notation));
  return CanonicalEncoded(p);
}

// Paragraph i gets left indent 100 * i, so that each paragraph's format is its own.
void FillWithFormats(HistoryFixture& f, std::initializer_list<std::string_view> pars) {
  f.Fill(pars);
  // Paragraph i gets left indent 100 * i, so paragraph 5 has 500 and a joined paragraph's format
  // shows which paragraph it came from.
  for (int32_t i = 0; i < f.Doc->GetParagraphCount(); ++i) f.Par(i).Format[paLeftIndent] = 100 * i;
  // Runs only after every indent is set, so it sees the final formats.
  RelaidLayoutOf(*f.Doc);
}

// One deletion inside the middle paragraph: Before is its notation, Start and End are character
// positions in it, and After is the notation expected once the deletion is done.
struct DeleteCase {
  const char* Name;
  const char* Before;
  int32_t Start, End;
  const char* After;
};

TEST(InsertDeleteStep, DeletionInAParagraphKeepsTheFormatsOnBothSidesAndUndoRestoresThem) {
  // In the first case, "a{b1}bc{b0}d" has a at 0, b at 1, c at 2 and d at 3, so deleting 1 to 3
  // removes "bc" and the bold run with it, leaving "ad". In "from the start", the italic tag
  // standing at position 2 survives at the new start.
  const DeleteCase cases[] = {
      {"bold run removed", "a{b1}bc{b0}d{P}", 1, 3, "ad{P}"},
      {"the text after takes its format back", "a{b1}b{b0}cd{P}", 1, 3, "ad{P}"},
      {"from the start", "ab{i1}cd{P}", 0, 2, "{i1}cd{P}"},
      {"first character of a formatted start", "{b1}ab{b0}cd{P}", 0, 1, "{b1}b{b0}cd{P}"},
      {"before the mark", "a{b1}bc{P}", 2, 3, "a{b1}b{P}"},
      {"two slots change at the end", "{s30}ab{s24}{i1}cd{P}", 1, 3, "{s30}a{s24}{i1}d{P}"},
  };
  for (const DeleteCase& c : cases) {
    HistoryFixture f;
    // A paragraph before and one after keep the edited paragraph, index 1, away from both ends of
    // the document.
    f.Fill({"first{P}", c.Before, "last{P}"});
    const std::string before = CanonicalText(*f.Doc);
    f.Delete(1, c.Start, 1, c.End);
    EXPECT_EQ(CanonicalEncoded(f.Par(1)), Canon(c.After)) << c.Name;
    const std::string after = CanonicalText(*f.Doc);
    // Undo must give back the whole document text captured before the deletion, and Redo must give
    // back the text captured after it.
    f.History().Undo();
    EXPECT_EQ(CanonicalText(*f.Doc), before) << c.Name;
    f.History().Redo();
    EXPECT_EQ(CanonicalText(*f.Doc), after) << c.Name;
  }
}

// A deletion from Start to End across paragraphs, the notation of the paragraph that results, and
// the index, taken before the deletion, of the paragraph whose format it must keep.
struct JoinCase {
  const char* Name;
  TParPoint Start, End;
  const char* Joined;
  int32_t JoinedFormatOf;  // the paragraph whose format the joined one has
};

TEST(InsertDeleteStep, DeletionAcrossParagraphsJoinsThemAndUndoRestoresEveryFormat) {
  // In "middle of 3 to middle of 5", "a{b1}b" of paragraph 3 joins "{u1}fg" of paragraph 5. The
  // bold is closed by {b0}, because the joined text had no bold, and the result takes paragraph
  // 5's format. Deleting only the mark, {3, 3} to {4, 0}, takes paragraph 4's format.
  const JoinCase cases[] = {
      {"middle of 3 to middle of 5", {3, 2}, {5, 2}, "a{b1}b{b0}{u1}fg{P}", 5},
      {"a paragraph mark", {3, 3}, {4, 0}, "a{b1}bc{b0}mid{i1}dle{P}", 4},
      {"from a paragraph start", {3, 0}, {5, 1}, "e{u1}fg{P}", 5},
      {"to a paragraph start", {2, 1}, {5, 0}, "pde{u1}fg{P}", 5},
  };
  for (const JoinCase& c : cases) {
    HistoryFixture f;
    FillWithFormats(f, {"p0{P}", "p1{P}", "p2{P}", "a{b1}bc{P}", "mid{i1}dle{P}", "de{u1}fg{P}", "last{P}"});
    const std::string before = CanonicalText(*f.Doc);
    // Copied before the deletion, because the paragraphs after the joined one shift down and the
    // index no longer points at them afterwards.
    const TParFormatAttrs joinedFormat = f.Par(c.JoinedFormatOf).Format;
    f.Delete(c.Start.Par, c.Start.Pos, c.End.Par, c.End.Pos);
    // Paragraph count drops by the number of marks deleted; for {3, 2} to {5, 2} that is 7 - 2 =
    // 5.
    ASSERT_EQ(f.Doc->GetParagraphCount(), 7 - (c.End.Par - c.Start.Par)) << c.Name;
    EXPECT_EQ(CanonicalEncoded(f.Par(c.Start.Par)), Canon(c.Joined)) << c.Name;
    EXPECT_TRUE(f.Par(c.Start.Par).Format == joinedFormat) << c.Name;
    const std::string after = CanonicalText(*f.Doc);
    // After pagination, the layout the step left must equal FullLayoutOf the same document, both
    // after the step and after its Undo.
    PaginateAll(*f.Doc);
    EXPECT_EQ(LayoutOf(*f.Doc), FullLayoutOf(*f.Doc)) << c.Name;
    f.History().Undo();
    EXPECT_EQ(CanonicalText(*f.Doc), before) << c.Name;
    PaginateAll(*f.Doc);
    EXPECT_EQ(LayoutOf(*f.Doc), FullLayoutOf(*f.Doc)) << c.Name;
    f.History().Redo();
    EXPECT_EQ(CanonicalText(*f.Doc), after) << c.Name;
  }
}

TEST(InsertDeleteStep, WholeParagraphsToTheEndGoAndComeBackButNeverFromTheFirst) {
  HistoryFixture f;
  FillWithFormats(f, {"one{P}", "t{b1}wo{P}", "three{P}", "four{P}"});
  const std::string before = CanonicalText(*f.Doc);
  // The end paragraph 4 equals the paragraph count, so this deletes "three" and "four" whole,
  // marks included, to the end of the document.
  f.Delete(2, 0, 4, 0);
  EXPECT_EQ(f.Text(), "one/two");
  f.History().Undo();
  EXPECT_EQ(CanonicalText(*f.Doc), before);
  f.History().Redo();
  EXPECT_EQ(f.Text(), "one/two");

  TDocUpdateInfo u;
  // Deleting from the first paragraph to the end would leave no paragraph and is refused with
  // std::invalid_argument.
  EXPECT_THROW(DeleteTextStep(*f.Doc, 0, 0, f.Doc->GetParagraphCount(), 0, u), std::invalid_argument);
  // Running to the end is refused as well when it starts inside a paragraph, here at position 2 of
  // paragraph 1.
  EXPECT_THROW(DeleteTextStep(*f.Doc, 1, 2, f.Doc->GetParagraphCount(), 0, u), std::invalid_argument);
  // Neither refused call changed the text.
  EXPECT_EQ(f.Text(), "one/two");
}

TEST(InsertDeleteStep, PlacesOutsideTheDocumentAreRefusedAndBadUndoTextLosesNothing) {
  HistoryFixture f;
  f.Fill({"one{P}", "two{P}"});
  TDocUpdateInfo u;
  // A two-paragraph document has paragraphs 0 and 1, so paragraph 2 and paragraph -1 are both
  // outside it.
  EXPECT_THROW(InsertTextStep(*f.Doc, 2, 0, "x", u), std::invalid_argument);
  EXPECT_THROW(InsertTextStep(*f.Doc, -1, 0, "x", u), std::invalid_argument);
  // An end before the start is refused, as is end paragraph 3, which lies past the count of 2.
  EXPECT_THROW(DeleteTextStep(*f.Doc, 1, 0, 0, 1, u), std::invalid_argument);
  EXPECT_THROW(DeleteTextStep(*f.Doc, 0, 0, 3, 0, u), std::invalid_argument);
  EXPECT_EQ(f.Text(), "one/two");
  // A boundary whose format record is cut short still ends its paragraph; the text after the
  // insertion point stays.
  std::string text = test_text::Encode("x{P}|");
  // The UndoParFormat byte is followed by only three bytes instead of a full format record.
  text += char(UndoParFormat);
  text += "abc";
  auto step = InsertTextStep(*f.Doc, 0, 1, text, u);
  // "x" and its mark go in after the "o", the bytes after the short record do not appear as text,
  // and "ne" stays as the next paragraph.
  EXPECT_EQ(f.Text(), "ox/ne/two");
}

// Undo text is split at boundary bytes outside tags and format records: the same byte inside a
// tag's value or a format record splits nothing, and the parts come back byte for byte.
TEST(InsertDeleteStep, BoundaryBytesInsideTagsAndFormatRecordsSplitNothing) {
  HistoryFixture f;
  f.Fill({"one{P}", "two{P}"});
  TParFormatAttrs recorded = f.Par(0).Format;
  // Stored by StoreParFormat, these values put bytes into the record that the splitter must not
  // treat as boundaries, including UndoParFormat itself in the right indent.
  recorded[paLeftIndent] = 29;
  recorded[paFirstIndent] = 0x1E1D001D;
  recorded[paRightIndent] = UndoParFormat;
  // The record is the UndoParFormat byte followed by ParFormatBytes of stored format.
  uint8_t record[1 + ParFormatBytes];
  record[0] = UndoParFormat;
  StoreParFormat(recorded, record + 1);
  // Three parts: "a{c29}b" with its mark, then the format record, then "c{c7709}d", a boundary and
  // "e". Inserted after the "o" of "one", they give "oab", "cd" and "ene".
  const std::string text = test_text::Encode("a{c29}b{P}|") + std::string(reinterpret_cast<const char*>(record), sizeof record) +
                           test_text::Encode("c{c7709}d|e");
  const std::string before = f.Bytes();
  const TParFormatAttrs oldFormat = f.Par(0).Format;
  // The step is committed into this operation and the operation is added to the history, so Undo
  // and Redo run through the history.
  auto op = std::make_unique<TOperation>(*f.Doc, 220);
  TDocUpdateInfo u;
  auto step = InsertTextStep(*f.Doc, 0, 1, text, u);
  // The two marks are the one written in the first part and the one added for the second part.
  EXPECT_EQ(step->ParMarkCount, 2);
  f.Commit(std::move(step), u, 2, 1, op.get());
  f.History().AddOperation(std::move(op));
  ASSERT_EQ(f.Text(), "oab/cd/ene/two");
  EXPECT_EQ(Canon("oa{c29}b{P}"), CanonicalEncoded(f.Par(0)));
  EXPECT_EQ(Canon("c{c7709}d{P}"), CanonicalEncoded(f.Par(1)));  // the mark the part lacked
  // The record gives both inserted paragraphs its format, while the paragraph holding the old tail
  // "ne" keeps the format paragraph 0 had before.
  EXPECT_TRUE(f.Par(0).Format == recorded);
  EXPECT_TRUE(f.Par(1).Format == recorded);
  EXPECT_TRUE(f.Par(2).Format == oldFormat);
  const std::string after = f.Bytes();
  f.History().Undo();
  // Bytes compares the raw encoding, which is stricter than the canonical text.
  EXPECT_EQ(f.Bytes(), before);
  f.History().Redo();
  EXPECT_EQ(f.Bytes(), after);
}

TEST(InsertDeleteStep, DeletingAPageBreakRepaginatesFromItsParagraph) {
  HistoryFixture f;
  f.Fill({"top{P}", "ab{G}cd{P}", "end{P}"});
  const std::string before = CanonicalText(*f.Doc);
  auto op = std::make_unique<TOperation>(*f.Doc, 320);
  TDocUpdateInfo u;
  // Position 2 of "ab{G}cd" is the page break, so deleting 2 to 3 removes only the break.
  auto step = DeleteTextStep(*f.Doc, 1, 2, 1, 3, u);
  // The update asks for repagination from the break's own paragraph, which is no longer laid out
  // once the step has run and before it is committed.
  EXPECT_EQ(u.RepaginateFromPar, 1);
  EXPECT_FALSE(f.Par(1).IsLaidOut());
  f.Commit(std::move(step), u, 1, 2, op.get());
  f.History().AddOperation(std::move(op));
  EXPECT_EQ(f.Text(), "top/abcd/end");
  EXPECT_EQ(LayoutOf(*f.Doc), FullLayoutOf(*f.Doc));
  f.History().Undo();
  EXPECT_EQ(CanonicalText(*f.Doc), before);
}

// Twelve characters to a line: "aaaa bbbb " / "cccc dddd#" and so on.
struct FastCase {
  const char* Name;
  const char* Text;
  const char* Lines;
  int32_t Pos;
  bool Fast;
};

TEST(InsertDeleteStep, DeletionFastPathOnlyWhereTheLineCannotTakeTextFromBelow) {
  // Deleting at position 12 of "bbbbbbbbbbb |b#" removes the only character of the last line,
  // which would leave that line with just its mark, so this case takes no fast path.
  const FastCase cases[] = {
      {"full line, not the last", "aaaa bbbb cccc dddd{P}", "aaaa bbbb |cccc dddd#", 1, true},
      {"short line, not the last", "aaaa bbbbbbbbbb{P}", "aaaa |bbbbbbbbbb#", 1, false},
      {"last line keeps several characters", "aaaa bbbbbbbbbb{P}", "aaaa |bbbbbbbbbb#", 7, true},
      {"last line would keep only its mark", "bbbbbbbbbbb b{P}", "bbbbbbbbbbb |b#", 12, false},
      {"the only line", "ab{P}", "ab#", 0, true},
  };
  for (const FastCase& c : cases) {
    HistoryFixture f;
    f.Fill({"top{P}", c.Text, "end{P}"});
    ASSERT_EQ(LayoutFixture::Lines(f.Par(1)), c.Lines) << c.Name;
    const std::string before = CanonicalText(*f.Doc);
    f.Delete(1, c.Pos, 1, c.Pos + 1);
    // When the fast path is taken, paragraph 1 waits on the queue. Otherwise nothing is pending.
    EXPECT_EQ(f.Queue().Pending(), c.Fast ? std::vector<int32_t>{1} : std::vector<int32_t>{}) << c.Name;
    // The queue is flushed before paginating, so the layout check sees the queued work done.
    f.Queue().Flush();
    PaginateAll(*f.Doc);
    EXPECT_EQ(LayoutOf(*f.Doc), FullLayoutOf(*f.Doc)) << c.Name;
    f.History().Undo();
    EXPECT_EQ(CanonicalText(*f.Doc), before) << c.Name;
  }
}

TEST(InsertDeleteStep, TypingFastPathInsideALineButNotAtItsEnd) {
  // Position 10 is where the first line "aaaa bbbb " ends and the second begins; typing there
  // takes no fast path, while positions 2 and 12 lie inside a line.
  const FastCase cases[] = {
      {"inside the first line", "aaaa bbbb cccc dddd{P}", "aaaa bbbb |cccc dddd#", 2, true},
      {"at the end of a line", "aaaa bbbb cccc dddd{P}", "aaaa bbbb |cccc dddd#", 10, false},
      {"inside the last line", "aaaa bbbb cccc dddd{P}", "aaaa bbbb |cccc dddd#", 12, true},
  };
  for (const FastCase& c : cases) {
    HistoryFixture f;
    f.Fill({"top{P}", c.Text, "end{P}"});
    ASSERT_EQ(LayoutFixture::Lines(f.Par(1)), c.Lines) << c.Name;
    f.PlaceCaret(1, c.Pos);
    f.Type("x");
    EXPECT_EQ(f.Queue().Pending(), c.Fast ? std::vector<int32_t>{1} : std::vector<int32_t>{}) << c.Name;
    f.Queue().Flush();
    PaginateAll(*f.Doc);
    EXPECT_EQ(LayoutOf(*f.Doc), FullLayoutOf(*f.Doc)) << c.Name;
  }
}

TEST(InsertDeleteStep, TextEndingInAParagraphMarkAndTagsLeavesTheTypingFormat) {
  HistoryFixture f;
  f.Fill({"abc{P}"});
  // Bold is set in InsertionFormats[2] before the insertion.
  f.Doc->InsertionFormats[2][caBold] = 1;
  TDocUpdateInfo u;
  // The inserted text is a mark, a boundary and a bold tag, so "abc" splits into "a" and "bc" and
  // the trailing tag is left over.
  auto step = InsertTextStep(*f.Doc, 0, 1, test_text::Encode("{P}|{b1}"), u);
  EXPECT_EQ(f.Text(), "a/bc");
  // The tag after the last mark becomes a pending typing format instead of text, and the current
  // character format turns bold.
  EXPECT_TRUE(f.Doc->HasState(dsTypingFormatPending));
  EXPECT_EQ(f.Doc->CurrentCharFormat[caBold], 1);
}

// A picture owned by the step goes with it only while its text is out of the document.
struct OwnershipCase {
  // Owns is passed to DeleteTextStep, KeepDeleted sets dsKeepDeletedObjects while the history is
  // cleared, UndoFirst is explained on its field, and Alive is whether the object manager still
  // finds the picture at the end.
  const char* Name;
  bool Owns;
  bool KeepDeleted;
  bool UndoFirst;  // undone before the history is cleared: the text is back in the document
  bool Alive;
};

TEST(InsertDeleteStep, DeletedPictureComesBackAndIsFreedOnlyWithItsTextOutOfTheDocument) {
  const OwnershipCase cases[] = {
      {"deleted text discarded", true, false, false, false},
      {"restored text discarded", true, false, true, true},
      {"kept by the document state", true, true, false, true},
      {"not the step's", false, false, false, true},
  };
  for (const OwnershipCase& c : cases) {
    HistoryFixture f;
    auto pic = std::make_unique<TDocPicture>(f.Doc.get());
    // The 300 bytes of stored data make the owned step weigh at least 300 in GetMemorySize.
    pic->Width = pic->Height = 200;
    pic->Image->Kind = TStoredKind::Bitmap;
    pic->Image->StoredData.assign(300, 7);
    TObjectManager& objects = f.Doc->GetObjectManager();
    const int32_t id = objects.AddObject(std::move(pic));
    // The picture stands at position 1 of "a?b", so deleting 1 to 2 removes only it.
    f.Fill({"a{X" + std::to_string(id) + "}b{P}"});

    auto op = std::make_unique<TOperation>(*f.Doc, 320);
    TDocUpdateInfo u;
    auto step = DeleteTextStep(*f.Doc, 0, 1, 0, 2, u, c.Owns);
    // The step records object data exactly when it owns the picture.
    EXPECT_EQ(step->ObjectsSize > 0, c.Owns) << c.Name;
    EXPECT_GE(step->GetMemorySize(), c.Owns ? 300 : 0) << c.Name;
    f.Commit(std::move(step), u, 0, 1, op.get());
    f.History().AddOperation(std::move(op));
    EXPECT_EQ(f.Text(), "ab") << c.Name;
    // Right after the deletion the picture is still registered, since the history can still bring
    // it back.
    ASSERT_NE(objects.Find(id), nullptr) << c.Name;

    if (c.UndoFirst) {
      f.History().Undo();
      // Undo puts the same object back at position 1 of paragraph 0.
      EXPECT_EQ(f.Doc->GetObjectAt(0, 1), objects.Find(id)) << c.Name;
    }
    if (c.KeepDeleted) f.Doc->SetState(dsKeepDeletedObjects, true);
    f.History().ClearUndoHistory();
    f.History().ClearRedoHistory();
    // The state is reset once clearing is done, so only the clearing itself runs with it.
    f.Doc->SetState(dsKeepDeletedObjects, false);
    EXPECT_EQ(objects.Find(id) != nullptr, c.Alive) << c.Name;
  }
}

TEST(SortStep, SortUndoAndRedoFollowTheRecordedExchanges) {
  HistoryFixture f;
  f.Fill({"b{P}", "a{P}", "c{P}"});
  // Sorts paragraphs 0 to 2 in ascending order.
  f.Doc->ExecuteOperation(okSortParagraphs, TSortParagraphsParams{0, 2, false});
  EXPECT_EQ(f.Text(), "a/b/c");
  // The recorded operation carries the sort's name code.
  EXPECT_EQ(f.History().GetOperation(0)->NameCode, 430);
  f.History().Undo();
  EXPECT_EQ(f.Text(), "b/a/c");
  f.History().Redo();
  EXPECT_EQ(f.Text(), "a/b/c");
  // After Redo, every paragraph's Index matches its place again.
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(f.Par(i).Index, i);
  EXPECT_EQ(LayoutOf(*f.Doc), FullLayoutOf(*f.Doc));
}

TEST(SortStep, DescendingOrderAndASortedRangeInsideTheDocument) {
  HistoryFixture f;
  f.Fill({"top{P}", "apple{P}", "pear{P}", "fig{P}", "plum{P}", "bottom{P}"});
  // Only paragraphs 1 to 4 are sorted, in descending order; "top" and "bottom" stay where they
  // are.
  f.Doc->ExecuteOperation(okSortParagraphs, TSortParagraphsParams{1, 4, true});
  EXPECT_EQ(f.Text(), "top/plum/pear/fig/apple/bottom");
  f.History().Undo();
  EXPECT_EQ(f.Text(), "top/apple/pear/fig/plum/bottom");
  // Sorting what is in order already changes nothing and records nothing.
  f.Doc->ExecuteOperation(okSortParagraphs, TSortParagraphsParams{1, 2, false});
  EXPECT_EQ(f.Text(), "top/apple/pear/fig/plum/bottom");
  // The earlier sort was undone and the second sort added nothing, so no operation is current.
  EXPECT_EQ(f.History().GetCurrent(), -1);
}

TEST(SortStep, OneParagraphIsRefusedWithAMessage) {
  HistoryFixture f;
  f.Fill({"b{P}", "a{P}"});
  // Records the message boxes shown while it lives.
  TScriptedDialogs dialogs;
  // A range of one paragraph, 1 to 1, is refused: nothing is recorded and one message box is shown
  // with the expected argument.
  f.Doc->ExecuteOperation(okSortParagraphs, TSortParagraphsParams{1, 1, false});
  EXPECT_EQ(f.History().GetCount(), 0);
  ASSERT_EQ(dialogs.Numbers(), std::vector<int32_t>{2680});
  EXPECT_EQ(dialogs.Boxes[0].Args, std::vector<std::string>{LoadMsg(4270)});
}

TEST(SortStep, EqualTextsOrderByLengthThenBytes) {
  TParagraph a(nullptr), b(nullptr), c(nullptr);
  a.SetEncodedText(test_text::Encode("abc{P}"));
  b.SetEncodedText(test_text::Encode("abc{P}"));
  c.SetEncodedText(test_text::Encode("abd{P}"));
  // Same bytes and length compare equal; "abc" and "abd" first differ in their third byte, which
  // orders them both ways.
  EXPECT_EQ(CompareParagraphTexts(a, b), 0);
  EXPECT_EQ(CompareParagraphTexts(a, c), -1);
  EXPECT_EQ(CompareParagraphTexts(c, a), 1);
}

TEST(FormatObjectStep, GeometryIsExchangedAndUnchangedGeometryRecordsNothing) {
  HistoryFixture f;
  auto pic = std::make_unique<TDocPicture>(f.Doc.get());
  pic->Width = 400;
  pic->Height = 300;
  TObjectManager& objects = f.Doc->GetObjectManager();
  const int32_t id = objects.AddObject(std::move(pic));
  f.Fill({"top{P}", "a{X" + std::to_string(id) + "}b{P}"});
  TDocObject& o = *objects.Find(id);

  // The geometry asked for equals what the picture already has, so no operation is recorded.
  f.Doc->ExecuteOperation(okFormatPicture, TFormatPictureParams{{1, 1}, {400, 300, 100, 100}});
  EXPECT_EQ(f.History().GetCount(), 0);

  // A new width and new scales give exactly one operation, and it carries the picture format's
  // name code.
  f.Doc->ExecuteOperation(okFormatPicture, TFormatPictureParams{{1, 1}, {800, 300, 50, 200}});
  ASSERT_EQ(f.History().GetCount(), 1);
  EXPECT_EQ(f.History().GetOperation(0)->NameCode, 520);
  EXPECT_EQ((TObjectGeometry{o.Width, o.Height, o.ScaleX, o.ScaleY}), (TObjectGeometry{800, 300, 50, 200}));
  f.History().Undo();
  // Undo restores all four geometry fields, not only the width.
  EXPECT_EQ((TObjectGeometry{o.Width, o.Height, o.ScaleX, o.ScaleY}), (TObjectGeometry{400, 300, 100, 100}));
  f.History().Redo();
  EXPECT_EQ(o.Width, 800);
}

}  // namespace
