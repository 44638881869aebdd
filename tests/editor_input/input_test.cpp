// The document window's input controller without a toolkit: clicks and multiple clicks,
// extending, dragging with auto-scroll, moving text, blocks, pictures, addresses, the mouse tools,
// the wheel, hot keys and chords, the remembered column, typing in the keyboard's language, drops
// and what the window is asked to do; and the arithmetic behind resizing, auto-scroll and the wheel.
#include <array>
#include <set>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/fake/files_fake.h"
#include "foundation/eighths.h"
#include "foundation/font_manager.h"
#include "foundation/keyboard_layouts.h"
#include "foundation/messages.h"
#include "foundation/services.h"
#include "foundation/streams.h"
#include "document/block_selection.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/edit_ops.h"
#include "document/insert_ops.h"
#include "document/line_breaking.h"
#include "document/move_step.h"
#include "document/operations.h"
#include "document/pages.h"
#include "document/par_line.h"
#include "document/paragraph.h"
#include "document/styles.h"
#include "document/undo.h"
#include "document/view.h"
#include "formats/bitmap.h"
#include "formats/encryption.h"
#include "formats/insert_services.h"
#include "formats/png.h"
#include "editor/input/document_input.h"
#include "editor/input/hit_test.h"
#include "editor/input/mouse_input.h"
#include "tests/editor_input/input_fixture.h"

namespace {

// Returns the paragraph's plain text without its last byte, so "alpha beta gamma\par" reads back
// as "alpha beta gamma"; the bytes come back as stored, in their code page, as the Cyrillic test
// relies on.
std::string Text(const TDocument& doc, int32_t par) {
  const TParagraph& p = *doc.GetParagraph(par);
  return std::string(reinterpret_cast<const char*>(p.PlainText.Bytes()), size_t(p.PlainText.GetLength() - 1));
}

// The text moves and copies the window asks for. Moving is done by the engine's move step, so that
// the test sees the text move and come back whatever routine the dispatcher has for it.
struct TMoveRecorder {
  // One recorded call: which operation ran and the move parameters it got.
  struct TCall {
    TOperationKind Kind;
    TMoveTextParams Params;
  };
  std::vector<TCall> Calls;
  // Builds a routine for one operation kind that records every call; only a drag also moves the
  // text, through MoveTextStep, while a duplicate is recorded and changes nothing.
  TOperationRoutine Route(TOperationKind kind) {
    return [this, kind](TDocument& doc, const TOperationParams& p, TDocUpdateInfo& u, TOperation* op) {
      const auto& m = std::get<TMoveTextParams>(p.Value);
      Calls.push_back({kind, m});
      if (kind != okDragText) return;
      auto step = MoveTextStep(doc, m.Start, m.End, m.Target, u);
      // The step becomes a sub-operation of the running operation so that undoing that operation
      // reverses the move; with no step or no operation nothing is added.
      if (step && op) op->AddSubOperation(std::move(step));
    };
  }
  // Both routes are swapped in while the recorder lives, so a test only has to create one before
  // it drags.
  TScopedOverride<TOperationRoutine> Drag{OperationRoutines().Run[okDragText], Route(okDragText)};
  TScopedOverride<TOperationRoutine> Duplicate{OperationRoutines().Run[okDuplicateText], Route(okDuplicateText)};
};

TEST_F(InputFixture, AClickPutsTheCaretWhereTheHitTestSays) {
  Open("alpha beta gamma\\par second line here\\par");
  // Points a little right of, a little left of and exactly on boundaries; each click must land
  // where HitTest, asked first, puts it.
  for (TPoint p : {PointOf(0, 3) + TPoint{2, 0}, PointOf(1, 7) + TPoint{-1, 0}, PointOf(1, 2)}) {
    const THitTestInfo hit = HitTest(View(), p.X, p.Y);
    Click(p);
    EXPECT_EQ(Doc().Caret.Par, hit.Pos.Par);
    EXPECT_EQ(Doc().Caret.Pos, hit.Pos.Pos);
    EXPECT_FALSE(Doc().HasSelection());
  }
}

TEST_F(InputFixture, MultipleClicksSelectWordParagraphLineAndAll) {
  Open("alpha beta gamma\\par second line\\par");
  // Boundary 8 is inside "beta", which spans 6..10.
  DoubleClick(PointOf(0, 8));
  ASSERT_TRUE(Doc().HasSelection());
  EXPECT_EQ(Doc().Selection.Start.Pos, 6);
  EXPECT_EQ(Doc().Selection.End.Pos, 10);

  // A click inside the selection soon after selects the paragraph...
  Mouse(Press, PointOf(0, 8), ksLeftButton, ksLeftButton, 0, Clock + 100);
  Mouse(Release, PointOf(0, 8), ksLeftButton, 0, 0, Clock + 110);
  EXPECT_EQ(Doc().Selection.Start.Pos, 0);
  EXPECT_EQ(Doc().Selection.Start.Par, 0);
  EXPECT_GE(Doc().Selection.End.Pos, 16);

  // ...but three moves in between make it an ordinary click.
  DoubleClick(PointOf(0, 8));
  // Moves between the double click and the next press stop it counting as a third click; three are
  // enough here.
  for (int i = 0; i < 3; ++i) Mouse(MoveEv, PointOf(0, 8) + TPoint{i, 0}, 0, 0);
  Mouse(Press, PointOf(0, 8), ksLeftButton, ksLeftButton, 0, Clock + 100);
  Mouse(Release, PointOf(0, 8), ksLeftButton, 0, 0, Clock + 110);
  EXPECT_FALSE(Doc().HasSelection());

  // The selection bar: a click selects the line, a quick one after a double click all.
  const TPoint bar = PointOf(1, 0) - TPoint{30, 0};
  // The point 30 pixels left of the second line's start must fall in the selection bar for the
  // clicks below to test the bar.
  ASSERT_EQ(HitTest(View(), bar.X, bar.Y).Zone, hzSelectionBar);
  Click(bar);
  // One click there selects paragraph 1's line from its beginning.
  EXPECT_EQ(Doc().Selection.Start.Par, 1);
  EXPECT_EQ(Doc().Selection.Start.Pos, 0);
  DoubleClick(bar);
  // The press 100 ms after the double click counts as a third click and selects from the first
  // paragraph to the last.
  Mouse(Press, bar, ksLeftButton, ksLeftButton, 0, Clock + 100);
  Mouse(Release, bar, ksLeftButton, 0, 0, Clock + 110);
  EXPECT_EQ(Doc().Selection.Start.Par, 0);
  EXPECT_EQ(Doc().Selection.End.Par, Doc().GetParagraphCount() - 1);
}

TEST_F(InputFixture, ShiftClickExtendsFromTheAnchor) {
  Open("alpha beta gamma\\par second line\\par");
  Click(PointOf(0, 2));
  // Words are taken whole here: the anchor at 2 inside "alpha" widens to 0 and the end at 4 inside
  // "second" to 6.
  Click(PointOf(1, 4), ksShift);
  // Across words the selection takes them whole (the option SelWholeWords is on by default).
  EXPECT_EQ(Doc().Selection.Start.Par, 0);
  EXPECT_EQ(Doc().Selection.Start.Pos, 0);
  EXPECT_EQ(Doc().Selection.End.Par, 1);
  EXPECT_EQ(Doc().Selection.End.Pos, 6);
  // Extending again keeps the same anchor, backwards too; inside one word it is exact.
  Click(PointOf(0, 1), ksShift);
  EXPECT_EQ(Doc().Selection.Start.Pos, 1);
  EXPECT_EQ(Doc().Selection.End.Pos, 2);
  EXPECT_EQ(Doc().Caret.Pos, 1);
}

TEST_F(InputFixture, DraggingWholeWordsWidensOnlyAcrossWords) {
  Open("alpha beta gamma\\par");
  // The clock moves on so the press is not taken as part of an earlier click.
  Clock += 1000;
  Mouse(Press, PointOf(0, 2), ksLeftButton, ksLeftButton);
  // Held is ksLeftButton during moves, which makes them a drag.
  Mouse(MoveEv, PointOf(0, 4), 0, ksLeftButton);
  EXPECT_EQ(Doc().Selection.Start.Pos, 2);  // inside one word: characters
  EXPECT_EQ(Doc().Selection.End.Pos, 4);
  // Boundary 8 is in "beta", so both words become whole: 0..10.
  Mouse(MoveEv, PointOf(0, 8), 0, ksLeftButton);
  EXPECT_EQ(Doc().Selection.Start.Pos, 0);  // into the next word: both whole
  EXPECT_EQ(Doc().Selection.End.Pos, 10);
  Mouse(Release, PointOf(0, 8), ksLeftButton, 0);
}

TEST_F(InputFixture, ADragPastTheBottomAutoScrollsAndExtends) {
  std::string body;
  // 200 lines give the view room to scroll down.
  for (int i = 0; i < 200; ++i) body += "line " + std::to_string(i) + "\\par ";
  Open(body);
  Clock += 1000;
  Mouse(Press, PointOf(0, 1), ksLeftButton, ksLeftButton);
  const int32_t bottom = View().TextArea().Bottom;
  // 20 pixels below the text area's bottom; the steps expected below are AutoScrollStep of 21 here
  // and of 61 for 60 below.
  const TPoint below(100, bottom + 20);
  Mouse(MoveEv, below, 0, ksLeftButton);
  ASSERT_TRUE(Input().AutoScrolling());
  const int32_t before = View().ScrollPos.Y;
  const int32_t endBefore = Doc().Selection.End.Par;
  // The tick is run by hand instead of by the window's timer; it scrolls and extends the selection
  // into the text it reaches.
  Input().AutoScrollTick();
  EXPECT_EQ(View().ScrollPos.Y - before, AutoScrollStep(21));
  EXPECT_GT(Doc().Selection.End.Par, endBefore);
  // Further out, the steps are longer.
  const int32_t endFirst = Doc().Selection.End.Par;
  Mouse(MoveEv, below + TPoint{0, 40}, 0, ksLeftButton);
  const int32_t second = View().ScrollPos.Y;
  Input().AutoScrollTick();
  EXPECT_EQ(View().ScrollPos.Y - second, AutoScrollStep(61));
  EXPECT_GT(Doc().Selection.End.Par, endFirst);
  // The anchor stays at the document's start throughout.
  EXPECT_EQ(Doc().Selection.Start.Par, 0);
  Mouse(Release, below, ksLeftButton, 0);
  // Releasing the button ends auto-scroll.
  EXPECT_FALSE(Input().AutoScrolling());
}

TEST_F(InputFixture, DraggingTextMovesItAndOneUndoPutsItBack) {
  TMoveRecorder moves;
  Open("alpha beta gamma\\par second\\par");
  // The double click selects "beta", boundaries 6..10.
  DoubleClick(PointOf(0, 7));  // "beta"
  ASSERT_EQ(Doc().Selection.End.Pos - Doc().Selection.Start.Pos, 4);
  Clock += 1000;
  // A press inside a selection starts a text drag instead of a new selection.
  Mouse(Press, PointOf(0, 7), ksLeftButton, ksLeftButton);
  // Two moves, the second to boundary 6 of "second", its end.
  Mouse(MoveEv, PointOf(1, 3), 0, ksLeftButton);
  Mouse(MoveEv, PointOf(1, 6), 0, ksLeftButton);
  EXPECT_EQ(Input().CursorNumber(), crDragText);
  Mouse(Release, PointOf(1, 6), ksLeftButton, 0);
  ASSERT_EQ(moves.Calls.size(), 1u);
  EXPECT_EQ(moves.Calls[0].Params.Start, (TParPoint{0, 6}));
  EXPECT_EQ(moves.Calls[0].Params.End, (TParPoint{0, 10}));
  EXPECT_EQ(moves.Calls[0].Params.Target, (TParPoint{1, 6}));  // the word's end: the drop snapped there
  EXPECT_EQ(moves.Calls[0].Params.Flags, TEditFlags::SelectAfter | TEditFlags::WholeParagraphs | TEditFlags::SmartSpacing);  // whole words with WiseCut&Paste
  EXPECT_NE(Text(Doc(), 1).find("beta"), std::string::npos) << Text(Doc(), 1);
  EXPECT_EQ(Text(Doc(), 0).find("beta"), std::string::npos) << Text(Doc(), 0);
  // Undo reverses the sub-operation MoveTextStep added, restoring both paragraphs.
  Doc().OperationManager()->Undo();
  EXPECT_EQ(Text(Doc(), 0), "alpha beta gamma");
  EXPECT_EQ(Text(Doc(), 1), "second");
}

// The same drag through the engine's own move routine: smart spacing closes the gap it leaves
// and opens one where the word lands.
TEST_F(InputFixture, DraggingAWordWithTheRealMoveKeepsTheSpacingRight) {
  // No TMoveRecorder here, so the dispatcher's own drag routine runs.
  Open("alpha beta gamma\\par second\\par");
  DoubleClick(PointOf(0, 7));
  Clock += 1000;
  Mouse(Press, PointOf(0, 7), ksLeftButton, ksLeftButton);
  Mouse(MoveEv, PointOf(1, 3), 0, ksLeftButton);
  Mouse(MoveEv, PointOf(1, 6), 0, ksLeftButton);
  Mouse(Release, PointOf(1, 6), ksLeftButton, 0);
  // The space before "beta" went with it, and a space was put before it in "second".
  EXPECT_EQ(Text(Doc(), 0), "alpha gamma");
  EXPECT_EQ(Text(Doc(), 1), "second beta");
  Doc().OperationManager()->Undo();
  EXPECT_EQ(Text(Doc(), 0), "alpha beta gamma");
  EXPECT_EQ(Text(Doc(), 1), "second");
}

TEST_F(InputFixture, ReleasingInsideTheSelectionOrDroppingOntoItChangesNoText) {
  TMoveRecorder moves;
  Open("alpha beta gamma\\par");
  DoubleClick(PointOf(0, 7));
  Clock += 1000;
  Mouse(Press, PointOf(0, 7), ksLeftButton, ksLeftButton);
  // Press and release with no move: the selection goes and the caret lands where the hit test puts
  // the point, as for a plain click.
  Mouse(Release, PointOf(0, 7), ksLeftButton, 0);
  EXPECT_FALSE(Doc().HasSelection());
  EXPECT_EQ(Doc().Caret.Pos, HitTest(View(), PointOf(0, 7).X, PointOf(0, 7).Y).Pos.Pos);

  DoubleClick(PointOf(0, 7));
  Clock += 1000;
  Mouse(Press, PointOf(0, 7), ksLeftButton, ksLeftButton);
  // Boundary 8 is inside "beta" itself, so the drop is onto the selection: no text changes and no
  // routine is called.
  Mouse(MoveEv, PointOf(0, 8), 0, ksLeftButton);
  Mouse(Release, PointOf(0, 8), ksLeftButton, 0);
  EXPECT_EQ(Text(Doc(), 0), "alpha beta gamma");
  EXPECT_TRUE(moves.Calls.empty());
  EXPECT_FALSE(Doc().HasSelection());

  // With Ctrl the drop onto the selection's edge duplicates it.
  DoubleClick(PointOf(0, 7));
  Clock += 1000;
  // Ctrl is held from the press through the release, which makes the drag a copy and its cursor
  // crDuplicateText.
  Mouse(Press, PointOf(0, 7), ksLeftButton, ksLeftButton, ksCtrl);
  Mouse(MoveEv, PointOf(0, 10), 0, ksLeftButton, ksCtrl);
  EXPECT_EQ(Input().CursorNumber(), crDuplicateText);
  Mouse(Release, PointOf(0, 10), ksLeftButton, 0, ksCtrl);
  ASSERT_EQ(moves.Calls.size(), 1u);
  EXPECT_EQ(moves.Calls[0].Kind, okDuplicateText);
  EXPECT_EQ(moves.Calls[0].Params.Target, (TParPoint{0, 10}));
}

TEST_F(InputFixture, AltDragMakesABlockThatTheReleaseHandsOnByItsMode) {
  std::vector<TBlockSelection> deleted;
  // Records the block of each rectangular delete instead of deleting it.
  TScopedOverride<TOperationRoutine> route{OperationRoutines().Run[okDeleteRectBlock],
                                           [&](TDocument&, const TOperationParams& p, TDocUpdateInfo&, TOperation*) {
                                             deleted.push_back(std::get<TBlockParams>(p.Value).Block);
                                           }};
  // The block's lines are copied through the program's RTF writer and reader.
  struct TRealInsertServices {
    TInsertServices Saved = InsertServices();
    TRealInsertServices() { InstallInsertServices(); }
    ~TRealInsertServices() { InsertServices() = Saved; }
  } rtf;
  std::vector<std::string> copies;
  // Replaces clipboard copying with a recorder that joins the copied paragraphs' texts with "/"
  // and keeps only copies marked cmRectangular.
  TScopedOverride<std::function<bool(TDocument&, const TTextRange&, uint8_t)>> clipboard{
      EditEnvironment().CopyRangeToClipboard, [&](TDocument& holder, const TTextRange& r, uint8_t markers) {
        std::string text;
        for (int32_t par = r.Start.Par; par <= r.End.Par; ++par) text += (par ? "/" : "") + Text(holder, par);
        if (markers == cmRectangular) copies.push_back(text);
        return true;
      }};
  Open("alpha beta gamma\\par second line\\par third line\\par");
  struct Case {
    uint8_t mods;
    TBlockMode mode;
  };
  // Alt makes the block copy, Ctrl added makes it delete and Shift added sum; each mode is checked
  // while dragging and handed on at the release.
  for (const Case& c : {Case{ksAlt, TBlockMode::Copy}, Case{ksAlt | ksCtrl, TBlockMode::Delete},
                        Case{ksAlt | ksCtrl | ksShift, TBlockMode::Sum}}) {
    Clock += 1000;
    // A fresh press each round, 1000 ms after the last, so none is taken as a double click.
    Mouse(Press, PointOf(0, 2), ksLeftButton, ksLeftButton, c.mods);
    Mouse(MoveEv, PointOf(2, 4), 0, ksLeftButton, c.mods);
    EXPECT_EQ(Input().BlockSelection.Mode, c.mode);
    EXPECT_TRUE(View().BlockSelection.has_value());
    // The block replaces the ordinary selection while it is dragged.
    EXPECT_FALSE(Doc().HasSelection());
    EXPECT_EQ(Input().BlockSelection.Top.Par, 0);
    EXPECT_EQ(Input().BlockSelection.Top.Pos, 0);  // the first line's start
    EXPECT_EQ(Input().BlockSelection.Bottom.Par, 2);
    // The drag went right, from boundary 2 to boundary 4, so the current x is right of the anchor.
    EXPECT_LT(Input().BlockSelection.AnchorX, Input().BlockSelection.CurrentX);
    EXPECT_EQ(Input().BlockSelection.AnchorX % 2, 0);
    Mouse(Release, PointOf(2, 4), ksLeftButton, 0, c.mods);
    // The release clears the block from the view.
    EXPECT_FALSE(View().BlockSelection.has_value());
  }
  ASSERT_EQ(deleted.size(), 1u);  // only Ctrl deletes
  EXPECT_EQ(deleted[0].Mode, TBlockMode::Delete);
  // Alt alone copies the block: a piece of each line, each ending a paragraph, marked rectangular.
  ASSERT_EQ(copies.size(), 1u);
  const std::string lines[] = {"alpha beta gamma", "second line", "third line"};
  // Walks the copy: three non-empty pieces, each followed by "/", and nothing after the last
  // slash.
  size_t from = 0;
  for (const std::string& line : lines) {
    const size_t slash = copies[0].find('/', from);
    ASSERT_NE(slash, std::string::npos) << copies[0];
    const std::string piece = copies[0].substr(from, slash - from);
    EXPECT_FALSE(piece.empty()) << copies[0];
    EXPECT_NE(line.find(piece, 1), std::string::npos) << piece;  // from within the line, not its start
    from = slash + 1;
  }
  EXPECT_EQ(from, copies[0].size());
}

TEST_F(InputFixture, MouseToolsAndTheClicksThatRunCommands) {
  std::string body;
  for (int i = 0; i < 200; ++i) body += "line\\par ";
  Open(body);
  // The hand: dragging up scrolls down by as much.
  Host.Tool = mtEasyHand;
  Mouse(Press, TPoint{200, 200}, ksLeftButton, ksLeftButton);
  EXPECT_EQ(Input().CursorNumber(), crFist);
  Mouse(MoveEv, TPoint{200, 150}, 0, ksLeftButton);
  // A 50-pixel drag upward scrolls the view down 50 pixels.
  EXPECT_EQ(View().ScrollPos.Y, 50);
  Mouse(Release, TPoint{200, 150}, ksLeftButton, 0);
  // The press and the release each record one host event.
  EXPECT_EQ(Host.Events, (std::vector<int32_t>{10040, 10060}));
  // Escape switches an active tool off.
  Key(vk::Escape);
  // Escape with a tool active sends one command; the test sets Host.Tool back itself.
  EXPECT_EQ(Host.Commands, (std::vector<int32_t>{700}));
  Host.Tool = mtNone;
  Host.Commands.clear();
  // A double click beside the page asks for the page settings.
  const TRect page = View().GetPageRect(0);
  // 3 pixels above page 0's top edge, in the gap over it, as a window point.
  const TPoint gap = Input().DocToWindow({page.Left + 20, page.Top - 3});
  ASSERT_EQ(HitTest(View(), gap.X, gap.Y).Zone, hzNoPage);
  DoubleClick(TPoint{gap.X, gap.Y});
  // The double click off the pages sends a single command.
  EXPECT_EQ(Host.Commands, (std::vector<int32_t>{260}));
  // The right button: the text's menu, with the clipboard's after it.
  Mouse(Press, PointOf(5, 2), ksRightButton, ksRightButton);
  Mouse(Release, PointOf(5, 2), ksRightButton, 0);
  ASSERT_EQ(Host.Popups.size(), 1u);
  EXPECT_EQ(Host.Popups[0], (std::vector<std::string>{"TEXTFORMATMENU", "CLIPBOARDMENU"}));
  EXPECT_EQ(Doc().Caret.Par, 5);
}

TEST_F(InputFixture, TheFormatBrushFormatsWhatIsDraggedOverAndThePickerTakesAFormat) {
  // "beta" (boundaries 6..10) is bold, the rest not.
  Open("alpha \\b beta\\b0  gamma\\par");
  auto boldAt = [&](int32_t pos) {
    TTextPosition at;
    at.Pos = pos;
    TCharFormatAttrs f;
    Doc().GetCharFormatAt(at, f);
    return f[caBold];
  };
  // The brush: the dragged-over text takes its format, the selection goes.
  Host.Tool = mtFormatByTemplate;
  Host.BrushPresent = true;
  ClearCharFormatAttrs(Host.BrushChar);
  Host.BrushChar[caItalic] = 1;
  ClearParFormatAttrs(Host.BrushPar);
  Host.BrushPar[paAlignment] = 1;
  Clock += 1000;
  // Dragging from 0 to 3 formats "alp" only: position 1 turns italic and position 8 in "beta" does
  // not.
  Mouse(Press, PointOf(0, 0), ksLeftButton, ksLeftButton);
  Mouse(MoveEv, PointOf(0, 3), 0, ksLeftButton);
  Mouse(Release, PointOf(0, 3), ksLeftButton, 0);
  TTextPosition at;
  at.Pos = 1;
  TCharFormatAttrs f;
  Doc().GetCharFormatAt(at, f);
  EXPECT_EQ(f[caItalic], 1);
  at.Pos = 8;
  Doc().GetCharFormatAt(at, f);
  EXPECT_NE(f[caItalic], 1);
  // The brush's paragraph format is applied too.
  EXPECT_EQ(Doc().GetParagraph(0)->Format[paAlignment], 1);
  EXPECT_FALSE(Doc().HasSelection());
  EXPECT_EQ(Host.Events, (std::vector<int32_t>{10080}));  // and no click sound
  // A brush that carries nothing leaves the text alone.
  Host.BrushPresent = false;
  Host.Events.clear();
  Clock += 1000;
  // A drag over 12..15 with an empty brush records no event.
  Mouse(Press, PointOf(0, 12), ksLeftButton, ksLeftButton);
  Mouse(MoveEv, PointOf(0, 15), 0, ksLeftButton);
  Mouse(Release, PointOf(0, 15), ksLeftButton, 0);
  EXPECT_TRUE(Host.Events.empty());

  // The picker: the format under the point goes to the palette and the tool ends; beside the
  // page nothing happens.
  Host.Tool = mtFormatPicker;
  Host.Commands.clear();
  const TRect page = View().GetPageRect(0);
  const TPoint gap = Input().DocToWindow({page.Left + 20, page.Top - 3});
  Click(TPoint{gap.X, gap.Y});
  EXPECT_TRUE(Host.PickedFormats.empty());
  // Boundary 8 is in bold "beta", so the picked format has bold set, command 700 ends the tool,
  // and the text keeps its format.
  Click(PointOf(0, 8));
  ASSERT_EQ(Host.PickedFormats.size(), 1u);
  EXPECT_EQ(Host.PickedFormats[0][caBold], 1);
  EXPECT_EQ(Host.Commands, (std::vector<int32_t>{700}));
  EXPECT_EQ(boldAt(8), 1);
}

// The rhythm of typing goes into the encryption's pool after each key: the gap since the previous
// key-down, by the platform's clock.
TEST_F(InputFixture, KeyGapsByThePlatformClockFeedTheEntropyPool) {
  Open("x");
  // The tick count is fixed at 0, so the key and the clock gap are the only inputs that change.
  TScopedOverride ticks(EncryptionServices().TickCount, [] { return 0u; });
  int64_t now = 5000;
  TScopedOverride clock(sysclock::ClockServices().MonotonicMilliseconds, [&] { return now; });
  // The first key-down sets the time the next gap is measured from.
  Input().KeyDown({'A', 0, false, false});
  now += 300;
  // Snapshot before the second key; XOR with the pool after it shows what was mixed in.
  const std::array<uint8_t, 32> before = GetEncryptionManager().EntropyPool();
  Input().KeyDown({'B', 0, false, false});
  const std::array<uint8_t, 32>& after = GetEncryptionManager().EntropyPool();
  // Looks for three bytes in a row, wrapping round the 32-byte pool, that changed by "B", then 44
  // (300 & 0xFF), then 1 (300 >> 8): the key and the gap, low byte first.
  bool found = false;
  for (size_t i = 0; i < 32; ++i) {
    const auto fed = [&](size_t k) { return uint8_t(before[(i + k) % 32] ^ after[(i + k) % 32]); };
    found = found || (fed(0) == 'B' && fed(1) == (300 & 0xFF) && fed(2) == (300 >> 8));
  }
  EXPECT_TRUE(found);
}

TEST_F(InputFixture, KeySoundsAndTheLockAndLineEndWarnings) {
  constexpr int32_t DefaultKey = 12000, KeyA = 12100, Digit5 = 12205, CapsLock = 12420, NumLock = 12430,
                    LockWarning = 12470, LineEndWarning = 12500;
  Open("x\\par");
  struct Case {
    const char* Name;
    std::set<int32_t> WithSound, Disabled;
    uint8_t Lock;  // pressed first, unless Key_unknown
    const char* Typed;
    std::vector<int32_t> Events;
  } cases[] = {
      {"a letter without a sound of its own", {}, {}, 0, "a", {DefaultKey}},
      {"a letter with its own sound", {KeyA}, {}, 0, "a", {KeyA}},
      {"a digit with its own sound", {Digit5}, {}, 0, "5", {Digit5}},
      {"typing sounds off", {KeyA, LockWarning}, {DefaultKey}, vk::Capital, "a", {LockWarning}},
      {"Caps Lock warns once, in the key sound's place", {LockWarning}, {}, vk::Capital, "ab",
       {CapsLock, LockWarning, DefaultKey}},
      {"no warning sound: the key sound", {}, {}, vk::Capital, "a", {CapsLock, DefaultKey}},
      {"the warning turned off", {LockWarning}, {LockWarning}, vk::Capital, "a", {CapsLock, DefaultKey}},
      {"Num Lock warns only of a digit", {LockWarning}, {}, vk::NumLock, "a", {NumLock, DefaultKey}},
      {"Num Lock then a digit", {LockWarning}, {}, vk::NumLock, "5", {NumLock, LockWarning}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case sets which events have a sound and which are switched off, then compares the
    // events recorded while it types.
    Host.EventsWithSound = c.WithSound;
    Host.DisabledEvents = c.Disabled;
    Host.Events.clear();
    // The lock key goes in as a key press of its own and records its own event before the typing.
    if (c.Lock != 0) Key(c.Lock);
    // Every character arrives on key "A" with its own text, so the sound follows the typed
    // character, as "5" with Digit5 shows.
    for (const char* t = c.Typed; *t; ++t) Key('A', 0, std::u32string(1, char32_t(*t)));
    EXPECT_EQ(Host.Events, c.Events);
  }

  // Near the right end of a left-aligned line the end-of-line warning sounds instead of the key;
  // not in a centred paragraph, not over a selection.
  std::string words;
  // Forty "word " runs make 200 characters, more than one line, so each paragraph's first line
  // ends short of its text.
  for (int i = 0; i < 40; ++i) words += "word ";
  Open(words + "\\par\\qc " + words + "\\par");
  Host.EventsWithSound = {LineEndWarning};
  Host.DisabledEvents = {};
  for (int32_t par : {0, 1}) {
    const TParLine& first = *Doc().GetParagraph(par)->GetLine(0);
    // The caret goes before the last character of the first line, where a left-aligned line gives
    // the end-of-line warning.
    View().SetCaret(par, first.CharCount - 1, 0, TCaretMoveFlags::ClearSelection);
    Host.Events.clear();
    Key('A', 0, U"a");
    EXPECT_EQ(Host.Events, (std::vector<int32_t>{par == 0 ? LineEndWarning : DefaultKey})) << par;
  }
  const int32_t end = Doc().GetParagraph(0)->GetLine(0)->CharCount - 1;
  View().SetCaret(0, end, 0, TCaretMoveFlags::ClearSelection);
  // With a selection the same place gives the ordinary key sound.
  Doc().SetSelection(0, end - 3, 0, end);
  ASSERT_TRUE(Doc().HasSelection());
  Host.Events.clear();
  Key('A', 0, U"a");
  EXPECT_EQ(Host.Events, (std::vector<int32_t>{DefaultKey}));
}

TEST_F(InputFixture, DraggingAPicturesCornerScalesItInProportionAndUndoes) {
  // A 4 x 3 picture shown at 1 x 0.5 inch (96 x 48 pixels).
  TBitmap bitmap(4, 3, TPixelFormat::pf24bit);
  TPNGImage png;
  png.Assign(bitmap);
  TMemoryStream stream;
  png.SaveToStream(stream);
  std::string hex;
  for (uint8_t c : stream.Bytes()) hex += {"0123456789abcdef"[c >> 4], "0123456789abcdef"[c & 15]};
  // Same sizing as the hit-test picture fixture: the object's own width, height and scales.
  TScopedOverride<std::function<bool(TDocument&, int32_t, TLayoutObjectSize&)>> sizes{
      DocumentEnvironment().LayoutObjectSize, [](TDocument& doc, int32_t id, TLayoutObjectSize& size) {
        const TDocObject* o = doc.GetObjectManager().Find(id);
        if (!o) return false;
        size = {o->Width, o->Height, o->ScaleX, o->ScaleY};
        return true;
      }};
  // picwgoal1440 and pichgoal720 are twips: at 15 a pixel, 96 x 48.
  Open("ab{\\pict\\pngblip\\picw4\\pich3\\picwgoal1440\\pichgoal720 " + hex + "}cd\\par");
  TDocObject* o = Doc().GetObjectAt(0, 2);
  ASSERT_NE(o, nullptr);
  // A click on the picture selects it.
  const TPoint inside = PointOf(0, 2) + TPoint{40, 0};
  THitTestInfo hit = HitTest(View(), inside.X, inside.Y);
  ASSERT_TRUE(hit.OnObject);
  const TRect box = hit.ObjectRect;
  Click(inside);
  ASSERT_TRUE(Doc().IsObjectSelected());
  // Its bottom-right handle, dragged 48 pixels to the right: half as wide again, and as tall.
  const TPoint corner = Input().DocToWindow({box.Right - 3, box.Bottom - 3});
  hit = HitTest(View(), corner.X, corner.Y);
  ASSERT_EQ(hit.Handle, 8);
  Clock += 1000;
  Mouse(Press, TPoint{corner.X, corner.Y}, ksLeftButton, ksLeftButton);
  // 48 pixels more on a 96-pixel width is 150 %, and the corner keeps proportions, so the height
  // goes to 150 % too.
  Mouse(MoveEv, TPoint{corner.X + 48, corner.Y}, 0, ksLeftButton);
  EXPECT_EQ(Input().CursorNumber(), crSizeNWSE);
  ASSERT_FALSE(Host.StatusMessages.empty());
  EXPECT_EQ(Host.StatusMessages.back(), "Scaling: 150% on width, 150% on height");
  Mouse(Release, TPoint{corner.X + 48, corner.Y}, ksLeftButton, 0);
  // The object is fetched again after the release rather than through the old pointer.
  o = Doc().GetObjectAt(0, 2);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->ScaleX, 150);
  EXPECT_EQ(o->ScaleY, 150);
  // One undo returns both scales to 100.
  Doc().OperationManager()->Undo();
  o = Doc().GetObjectAt(0, 2);
  EXPECT_EQ(o->ScaleX, 100);
  EXPECT_EQ(o->ScaleY, 100);
}

TEST_F(InputFixture, CtrlClickOpensOnlyWebAndMailAddresses) {
  sysfiles::TScopedFakeUrlOpener fake;
  Open("go www.example.com now\\par run C:\\\\x\\\\run.exe.com now\\par try --opt=x.yz now\\par");
  Click(PointOf(0, 8), ksCtrl);
  ASSERT_EQ(fake.Opener.Opened.size(), 1u);
  EXPECT_EQ(fake.Opener.Opened[0], "http://www.example.com");
  // Boundary 8 of paragraph 1 is inside the program path and of paragraph 2 inside the option
  // text; neither adds to the opened list.
  Click(PointOf(1, 8), ksCtrl);
  Click(PointOf(2, 8), ksCtrl);
  EXPECT_EQ(fake.Opener.Opened.size(), 1u) << fake.Opener.Opened.back();
  EXPECT_FALSE(Dialogs.Boxes.empty());  // the browser error for a refused one
}

TEST_F(InputFixture, WheelStepsGatherFromSmallDeltasAndCtrlZooms) {
  std::string body;
  for (int i = 0; i < 200; ++i) body += "line\\par ";
  Open(body);
  const int32_t start = View().ScrollPos.Y;
  // Seven deltas of -15 add up to -105, less than a notch of 120, so nothing scrolls.
  for (int i = 0; i < 7; ++i) Wheel(-15);
  EXPECT_EQ(View().ScrollPos.Y, start);
  Wheel(-15);  // the eighth makes a notch
  // A notch down scrolls 16 pixels for each of WheelLines lines.
  EXPECT_EQ(View().ScrollPos.Y, start + 16 * Input().WheelLines);
  // A full notch up scrolls back to the start.
  Wheel(120);
  EXPECT_EQ(View().ScrollPos.Y, start);
  Host.Commands.clear();
  // With Ctrl the wheel sends commands instead of scrolling: one for the 360 up and one for the
  // 120 down.
  Wheel(360, ksCtrl);
  Wheel(-120, ksCtrl);
  EXPECT_EQ(Host.Commands, (std::vector<int32_t>{6196, 6195}));
}

TEST_F(InputFixture, ArrowKeysKeepTheColumnAcrossShortLines) {
  Open("alpha beta gamma delta\\par ab\\par alpha beta gamma delta");
  // Boundary 14 is inside "gamma" of the first paragraph.
  Click(PointOf(0, 14));
  const int32_t x0 = View().CaretX;
  Key(vk::Down);
  EXPECT_EQ(Doc().Caret.Par, 1);
  EXPECT_EQ(Doc().Caret.Pos, 2);  // the short line's end
  Key(vk::Down);
  EXPECT_EQ(Doc().Caret.Par, 2);
  // The remembered x brings the caret back to boundary 14 in the third paragraph, at the first
  // line's x.
  EXPECT_EQ(Doc().Caret.Pos, 14);
  EXPECT_EQ(View().CaretX, x0);
  Key(vk::Up);
  Key(vk::Left);  // forgets the column
  Key(vk::Down);
  EXPECT_EQ(Doc().Caret.Par, 2);
  // Once forgotten, the column comes from boundary 1 of "ab", which lands at boundary 1 below
  // since both lines start with "a".
  EXPECT_EQ(Doc().Caret.Pos, 1);

  // Down alone does nothing on the last line; Shift+Down selects to the end.
  Key(vk::Down);
  Key(vk::Down);
  const TTextPosition last = Doc().Caret;
  Key(vk::Down);
  EXPECT_TRUE(SamePlace(Doc().Caret, last));
  // Shift+Down on the last line extends the selection to the document's end.
  Key(vk::Down, ksShift);
  EXPECT_TRUE(Doc().HasSelection());
  EXPECT_EQ(Doc().Selection.End.Par, Doc().GetParagraphCount() - 1);
  // Left with a selection goes to its start and no further.
  Key(vk::Left);
  EXPECT_FALSE(Doc().HasSelection());
  EXPECT_TRUE(SamePlace(Doc().Caret, last));
}

TEST_F(InputFixture, HomeEndAndCtrlWordSteps) {
  Open("alpha beta gamma\\par next");
  // Boundary 8 is inside "beta".
  Click(PointOf(0, 8));
  Key(vk::Home);
  EXPECT_EQ(Doc().Caret.Pos, 0);
  Key(vk::End);
  EXPECT_EQ(Doc().Caret.Pos, 16);
  // Ctrl+Left from 16 goes to 11, the start of "gamma".
  Key(vk::Left, ksCtrl);
  EXPECT_EQ(Doc().Caret.Pos, 11);
  Key(vk::Right, ksCtrl);
  // Ctrl+End goes to the document's end, boundary 4 after "next".
  Key(vk::End, ksCtrl);
  EXPECT_EQ(Doc().Caret.Par, 1);
  EXPECT_EQ(Doc().Caret.Pos, 4);
  // With Shift the move extends, so the selection starts at the document's start.
  Key(vk::Home, ksCtrl | ksShift);
  EXPECT_EQ(Doc().Selection.Start.Par, 0);
  EXPECT_EQ(Doc().Selection.Start.Pos, 0);
}

TEST_F(InputFixture, RepeatedPageDownKeepsTheCaretsHeightInTheWindow) {
  std::string body;
  // 300 lines leave room for several Page Down steps.
  for (int i = 0; i < 300; ++i) body += "line " + std::to_string(i) + "\\par ";
  Open(body);
  Click(PointOf(2, 2));
  // The caret's y relative to the window's top, which paging has to keep within 24 pixels.
  const int32_t y0 = View().CaretY - View().ScrollPos.Y;
  Key(vk::Next);
  EXPECT_GT(Doc().Caret.Par, 2);
  const int32_t par1 = Doc().Caret.Par;
  Key(vk::Next);
  EXPECT_GT(Doc().Caret.Par, par1);
  EXPECT_NEAR(View().CaretY - View().ScrollPos.Y, y0, 24);
  Key(vk::Prior);
  Key(vk::Prior);
  // Two Page Up presses undo two Page Downs and reach the top.
  EXPECT_EQ(View().ScrollPos.Y, 0);
  Key(vk::Prior);  // at the top: the document's start
  EXPECT_EQ(Doc().Caret.Par, 0);
  EXPECT_EQ(Doc().Caret.Pos, 0);
}

TEST_F(InputFixture, StyleHotKeyAppliesTheStyle) {
  Open("alpha\\par", "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}}");
  TStyleList& styles = Doc().GetStyleList();
  ASSERT_GT(styles.GetCount(), 1);
  styles.GetStyle(1)->HotKey = uint16_t(0x4000 | '1');  // Ctrl+1
  Key('1', ksCtrl);
  // The style's index goes into paStyle.
  EXPECT_EQ(Doc().GetParagraph(0)->Format[paStyle], 1);
}

// The layouts a Russian desktop configures.
class TRussianKeyboard : public IKeyboardLayouts {
 public:
  // The list names "ru" then "us", the first active; KeyCharacters gives nothing for any layout.
  std::vector<TKeyboardLayoutName> InstalledLayouts() override { return {{"ru", ""}, {"us", ""}}; }
  int ActiveLayout() override { return 0; }
  std::vector<TKeyCharacter> KeyCharacters(const TKeyboardLayoutName&) override { return {}; }
};

TEST_F(InputFixture, TypingCyrillicOnARussianLayoutStoresCp1251InACyrillicFont) {
  TRussianKeyboard keyboard;
  // The layouts and the layout manager are global; both are set back to null before the
  // assertions.
  SetKeyboardLayouts(&keyboard);
  TLayoutManager manager;
  manager.Refresh();
  LayoutManager = &manager;
  Open("x\\par");
  Click(PointOf(0, 0));
  // The caret is at 0, so the typed run goes before "x".
  const std::u32string typed = U"привет";
  for (char32_t c : typed) Key(0, 0, std::u32string(1, c));
  LayoutManager = nullptr;
  SetKeyboardLayouts(nullptr);
  // The text is stored as code page 1251 bytes, not as Unicode.
  EXPECT_EQ(Text(Doc(), 0), codepage::FromUnicode(typed, 1251) + "x");
  TCharFormatAttrs f;
  TTextPosition p;
  p.Pos = 3;
  Doc().GetCharFormatAt(p, f);
  // Position 3 is inside the typed run; its font has to have the Russian character set.
  ASSERT_GE(f[caFont], 0);
  EXPECT_EQ(FontManager->GetFont(f[caFont]).Charset, charsets::RUSSIAN_CHARSET);
  EXPECT_EQ(f[caLanguage], 0x0419);
  // The typed run undoes as one.
  Doc().OperationManager()->Undo();
  EXPECT_EQ(Text(Doc(), 0), "x");
}

TEST_F(InputFixture, CharactersNoCodePageHoldsBeepAndSaySoInsteadOfVanishing) {
  int beeps = 0;
  // Counts beeps instead of sounding them.
  TScopedOverride<std::function<void()>> beep(EditEnvironment().MessageBeep, [&] { ++beeps; });
  Open("x\\par");
  Click(PointOf(0, 0));
  // Kept is what must end up in the text: é as its single byte 0xE9, nothing for the CJK ideograph
  // or the emoji; a commit mixing them keeps the letters and beeps once.
  struct TCase { const char* Name; std::u32string Typed; std::string Kept; int Beeps; } cases[] = {
      {"a letter of a code page", U"\u00e9", "\xE9", 0},
      {"CJK", U"\u4e2d", "", 1},
      {"an emoji", U"\U0001F600", "", 1},
      {"mixed in one commit", U"a\u4e2d\U0001F600b", "ab", 1},
  };
  for (const TCase& c : cases) {
    beeps = 0;
    Host.StatusMessages.clear();
    const std::string before = Text(Doc(), 0);
    const int32_t at = Doc().Caret.Pos;
    // One character from a key, or a whole input method's commit.
    if (c.Typed.size() == 1) Key(0, 0, c.Typed);
    else Input().TextInput(c.Typed);
    // Kept is inserted at the caret and the rest of the text is left as it was.
    EXPECT_EQ(Text(Doc(), 0), before.substr(0, size_t(at)) + c.Kept + before.substr(size_t(at))) << c.Name;
    EXPECT_EQ(beeps, c.Beeps) << c.Name;
    if (c.Beeps) {
      ASSERT_EQ(Host.StatusMessages.size(), 1u) << c.Name;
      EXPECT_EQ(Host.StatusMessages[0], LoadMsg(MsgCharsNotTypable)) << c.Name;
    } else {
      EXPECT_TRUE(Host.StatusMessages.empty()) << c.Name;
    }
    // The caret moves past only what was kept.
    EXPECT_EQ(Doc().Caret.Pos, at + int32_t(c.Kept.size())) << c.Name;
  }
}

TEST_F(InputFixture, EscapeEndsADragAndTheCtrlKeyTogglesCopying) {
  Open("alpha beta gamma\\par");
  DoubleClick(PointOf(0, 7));
  Clock += 1000;
  Mouse(Press, PointOf(0, 7), ksLeftButton, ksLeftButton);
  // The drag goes to boundary 14, outside the selected "beta".
  Mouse(MoveEv, PointOf(0, 14), 0, ksLeftButton);
  // A full press and release of Ctrl leaves the drag moving; a key-down alone switches it to
  // copying.
  Key(vk::Control, ksCtrl);  // press and release
  EXPECT_EQ(Input().CursorNumber(), crDragText);
  Input().KeyDown({vk::Control, ksCtrl});
  EXPECT_EQ(Input().CursorNumber(), crDuplicateText);
  ASSERT_FALSE(Host.StatusMessages.empty());
  EXPECT_EQ(Host.StatusMessages.back(), "Choose position where to copy text to...");
  // Escape clears both drag flags, so the release after it changes no text.
  Key(vk::Escape);
  EXPECT_EQ(Input().Flags & (dffTextDrag | dffDragCopies), 0u);
  Mouse(Release, PointOf(0, 14), ksLeftButton, 0);
  EXPECT_EQ(Text(Doc(), 0), "alpha beta gamma");
}

TEST(InputArithmetic, WheelAccumulatorKeepsTheRestAndStartsOverOnAReverse) {
  TWheelAccumulator w;
  // 100 is under a notch of 120; the second 100 makes 200, one notch, with 80 left over.
  EXPECT_EQ(w.Add(100), 0);
  EXPECT_EQ(w.Add(100), 1);
  EXPECT_EQ(w.Rest(), 80);
  EXPECT_EQ(w.Add(-60), 0);  // the other way: the rest is dropped first
  // -60 twice is -120, one notch down.
  EXPECT_EQ(w.Add(-60), -1);
  // Another reverse, and 360 alone is three notches.
  EXPECT_EQ(w.Add(360), 3);
}

TEST(InputArithmetic, AutoScrollStepGrowsWithTheOvershoot) {
  EXPECT_EQ(AutoScrollStep(1), 2);
  EXPECT_EQ(AutoScrollStep(10), 18);
  EXPECT_EQ(AutoScrollStep(21), 38);
  EXPECT_LT(AutoScrollStep(5), AutoScrollStep(50));
}

TEST(InputArithmetic, PictureResizeKeepsProportionsAtCornersAndStaysWithinLimits) {
  // A 200 x 100 picture at (100, 100), unscaled, limits 5 %..1000 %.
  auto start = [](uint8_t handle, TPoint grab) {
    TPictureResize r;
    // 3000 x 1500 twips are the 200 x 100 pixels of the box below, at 15 twips a pixel.
    r.BaseWidth = 3000;
    r.BaseHeight = 1500;
    // The last two arguments are the 5 % and 1000 % limits.
    StartPictureResize(r, {100, 100, 300, 200}, handle, grab, 10, 2000, 5, 1000);
    return r;
  };
  struct Case {
    const char* what;
    uint8_t handle;
    TPoint grab, to;
    TRect box;
  };
  // Edges change one dimension; corners keep the proportion and follow the larger change: the
  // corner 200 right makes the width 400 (200 %) and the height 200, while 200 down makes the
  // height 300 (300 %) and the width 600. The minimum is 5 % of 200 wide, 10 pixels; the maximum
  // is 1000 % of 100 high, 1000 pixels.
  const Case cases[] = {
      {"right edge stretches one way", 5, {300, 150}, {400, 170}, {100, 100, 400, 200}},
      {"bottom edge", 7, {200, 200}, {210, 260}, {100, 100, 300, 260}},
      {"corner, wider: height follows", 8, {300, 200}, {500, 210}, {100, 100, 500, 300}},
      {"corner, taller: width follows", 8, {300, 200}, {310, 400}, {100, 100, 700, 400}},
      {"top-left corner keeps the bottom-right fixed", 1, {100, 100}, {200, 150}, {200, 150, 300, 200}},
      {"never below the minimum", 5, {300, 150}, {0, 150}, {100, 100, 110, 200}},
      {"never above the maximum", 7, {200, 200}, {200, 5000}, {100, 100, 300, 1100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TPictureResize r = start(c.handle, c.grab);
    const TRect b = ResizedBox(r, c.to);
    EXPECT_EQ(b.Left, c.box.Left);
    EXPECT_EQ(b.Top, c.box.Top);
    EXPECT_EQ(b.Right, c.box.Right);
    EXPECT_EQ(b.Bottom, c.box.Bottom);
  }
  // 1500 of 3000 is 50 %; 1 of 3000 clamps to 5 % and 90000 (3000 %) to 1000 %.
  EXPECT_EQ(ResizeScale(1500, 3000), 50);
  EXPECT_EQ(ResizeScale(1, 3000), 5);
  EXPECT_EQ(ResizeScale(90000, 3000), 1000);
  EXPECT_EQ(ResizeScale(1500, 0), 100);  // a picture without a size never divides by it
}



// What the controller asks of the window itself, message by message: the focus, the pointer's
// shape, the auto-scroll timer, menus at screen points and letting the pointer go.
TEST_F(InputFixture, TheWindowIsAskedThroughItsViewHost) {
  std::string body;
  for (int i = 0; i < 100; ++i) body += "line " + std::to_string(i) + "\\par ";
  Open(body);
  // Screen points are window points plus this origin.
  Window.ScreenOrigin = {1000, 500};
  const int32_t bottom = View().TextArea().Bottom;
  struct TStep {
    const char* What;
    std::function<void()> Do;
    std::function<void()> Check;
  };
  // The steps run in order and build on one another: the tick relies on the timer the drag
  // started, and the release stops it.
  const TStep steps[] = {
      {"a press takes the focus",
       [&] {
         // The focus is taken away first so the press has to ask for it again.
         Window.Focus = false;
         Window.Log.clear();
         Clock += 1000;
         Mouse(Press, PointOf(0, 2), ksLeftButton, ksLeftButton);
       },
       [&] {
         EXPECT_TRUE(Window.Focus);
         EXPECT_EQ(Window.Count("focus"), 1);
       }},
      {"a drag below the text starts the timer", [&] { Mouse(MoveEv, {100, bottom + 20}, 0, ksLeftButton); },
       [&] {
         // The drag below the text asks the window for a 15 ms timer.
         EXPECT_EQ(Window.TimerInterval, 15);
         EXPECT_TRUE(Input().AutoScrolling());
       }},
      {"a tick of the window's timer scrolls",
       [&] {
         const int32_t before = View().ScrollPos.Y;
         // Tick has to find a timer to fire, and the scroll it makes is the step for an overshoot
         // of 21.
         ASSERT_TRUE(Window.Tick());
         EXPECT_EQ(View().ScrollPos.Y - before, AutoScrollStep(21));
       },
       [] {}},
      {"the release stops it and lets the pointer go", [&] { Mouse(Release, {100, bottom + 20}, ksLeftButton, 0); },
       [&] {
         EXPECT_EQ(Window.TimerInterval, 0);
         EXPECT_FALSE(Input().AutoScrolling());
         EXPECT_GE(Window.Count("release pointer"), 1);
       }},
      {"over text the pointer is the caret's",
       [&] {
         // Scrolled back and the caret reset so the point over paragraph 3 is over visible text.
         View().ScrollTo({0, 0});
         View().SetCaret(0, 0, 0, TCaretMoveFlags::ClearSelection);
         Mouse(MoveEv, PointOf(3, 2), 0, 0);
       },
       [&] { EXPECT_EQ(Window.Cursor, crNormalCaret); }},
      {"the hand tool shows the hand", [&] {
         Host.Tool = mtEasyHand;
         Mouse(MoveEv, PointOf(3, 2), 0, 0);
       },
       [&] {
         EXPECT_EQ(Window.Cursor, crHand);
         Host.Tool = mtNone;
       }},
      {"the right button's menu opens at the screen point",
       [&] {
         Host.Popups.clear();
         Clock += 1000;
         // A right press at window point (80, 40).
         Mouse(Press, {80, 40}, ksRightButton, ksRightButton);
       },
       [&] { ASSERT_EQ(Host.Popups.size(), 1u); }},
      {"the menu key's menu opens a third into the window",
       [&] {
         Host.Popups.clear();
         // The menu key opens the clipboard's menu first, the reverse of the right button's order.
         Key(vk::Apps);
       },
       [&] { EXPECT_EQ(Host.Popups, (std::vector<std::vector<std::string>>{{"CLIPBOARDMENU", "TEXTFORMATMENU"}})); }},
      {"losing the focus hides the caret",
       [&] {
         Input().FocusOut();
       },
       [&] {
         EXPECT_FALSE(Window.Caret.Exists);
         EXPECT_EQ(Input().Flags & (dffCaretShown | dffCaretWanted), 0u);
       }},
      {"a window being taken down takes no input",
       [&] {
         // Live false marks the window as being taken down; Escape and a magnifying-glass click
         // must then send no command.
         Window.Live = false;
         Host.Commands.clear();
         Key(vk::Escape);
         Host.Tool = mtMagnifyingGlass;
         Click(PointOf(1, 1));
       },
       [&] {
         EXPECT_TRUE(Host.Commands.empty());
         EXPECT_TRUE(Host.Events.empty() || Host.Events.back() != 10120);
         Host.Tool = mtNone;
         Window.Live = true;
       }},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.What);
    step.Do();
    step.Check();
  }
}

TEST_F(InputFixture, MenusOpenAtTheScreenPointOfTheClick) {
  Open("alpha beta\\par");
  Window.ScreenOrigin = {1000, 500};
  std::vector<TPoint> at;
  struct THostWithPoints : TRecordingEditorHost {
    std::vector<TPoint>* Points = nullptr;
    void PopupMenu(const std::vector<std::string>& names, TPoint p) override {
      Points->push_back(p);
      TRecordingEditorHost::PopupMenu(names, p);
    }
  };
  // The window's own host answers here, so the one the fixture made is swapped for this one.
  THostWithPoints host;
  host.Points = &at;
  TDocumentInput input(Doc(), View(), Window, host, Drops);
  const TPoint p = PointOf(0, 3);
  // A right press and then the menu key: one popup each, with the points recorded.
  input.MouseDown({TMouseButton::Right, p.X, p.Y, ksRightButton, Clock});
  input.KeyDown({vk::Apps, 0});
  ASSERT_EQ(at.size(), 2u);
  EXPECT_EQ(at[0], (TPoint{p.X + 1000, p.Y + 500}));
  // The menu key's point is a third into the 620 x 560 window, (206, 186) by integer division,
  // plus the screen origin.
  EXPECT_EQ(at[1], (TPoint{Window.Width / 3 + 1000, Window.Height / 3 + 500}));
}

// The typed character's language holds only while it is typed, however its typing ends.
TEST_F(InputFixture, TheTypingLanguageEndsWithItsCharacterEvenWhenTypingThrows) {
  Open("x\\par");
  // Set directly; the fixture's input settings keep changes to the editing environment within the
  // test.
  EditEnvironment().KeyboardLanguage = [] { return 0x0409; };
  std::vector<int32_t> seen;
  bool fail = true;
  // The typing routine records the language in force while it runs and fails while fail is set.
  TScopedOverride<TOperationRoutine> typing{
      OperationRoutines().Run[okTypeText], [&](TDocument&, const TOperationParams&, TDocUpdateInfo&, TOperation*) {
        seen.push_back(EditEnvironment().KeyboardLanguage());
        EXPECT_EQ(Input().TypingLanguage(), seen.back());
        if (fail) throw std::runtime_error("typing failed");
      }};
  // Cyrillic: no layout is installed, so the first page that holds it gives the language.
  EXPECT_THROW(Input().TextInput(U"\u0436"), std::runtime_error);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], 0x0419);
  // Even after the throw the typing language is cleared and the keyboard language is back to its
  // own value.
  EXPECT_EQ(Input().TypingLanguage(), 0);
  EXPECT_EQ(EditEnvironment().KeyboardLanguage(), 0x0409);
  // And the next character takes its own language, not the one left over.
  fail = false;
  // "e" takes 0x0409 from the keyboard language, not 0x0419 left from the failed character.
  Input().TextInput(U"e");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], 0x0409);
  EXPECT_EQ(Input().TypingLanguage(), 0);
}

// What a drop from another program does with what it holds: the paste runs for something to
// paste, files go in, nothing readable is refused; the drop caret follows the pointer meanwhile.
TEST_F(InputFixture, DropsPasteOrInsertAndRefuseWhatNothingReads) {
  // A source with no formats and no data: what a drop holds comes from the scripted Drops alone.
  class TNoData : public IMimeSource {
   public:
    std::vector<std::string> Formats() const override { return {}; }
    std::optional<std::string> Data(const std::string&) const override { return std::nullopt; }
  } data;
  struct TCase {
    const char* What;
    bool Readable, Pasteable;
    std::vector<std::string> Files;
    bool Entered, Dropped;
    int Pastes;
  } cases[] = {
      {"text to paste", true, true, {}, true, true, 1},
      {"nothing readable", false, true, {}, false, false, 0},
      {"neither text nor files", true, false, {}, false, false, 0},
      {"a file that is not there", true, false, {"/nonexistent/quillmar-drop.txt"}, true, false, 0},
  };
  Open("alpha beta\\par");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Drops.Readable = c.Readable;
    Drops.Pasteable = c.Pasteable;
    Drops.Files = c.Files;
    Drops.Pastes = 0;
    View().SetCaret(0, 0, 0, TCaretMoveFlags::ClearSelection);
    const TPoint p = PointOf(0, 6);
    // Entering succeeds only when something can be dropped, and then draws the drop caret as one
    // overlay.
    EXPECT_EQ(Input().DragEnter(TDropInput{&data, p.X, p.Y, 0}), c.Entered);
    if (c.Entered) {
      EXPECT_TRUE(Input().Flags & dffDropCaretDrawn);
      EXPECT_EQ(Window.Overlay.size(), 1u);
      // Later moves pass no data source and still report that a drop is possible.
      EXPECT_TRUE(Input().DragOver(TDropInput{nullptr, p.X, p.Y, 0}));
    }
    // The drop is tried in every case; only text to paste runs the paste, and the missing file
    // pastes nothing.
    const bool dropped = Input().Drop(TDropInput{&data, p.X, p.Y, 0});
    EXPECT_EQ(dropped && c.Pastes > 0, c.Dropped);
    EXPECT_EQ(Drops.Pastes, c.Pastes);
    // However the drop ends, the drag flags and the drop caret are gone.
    EXPECT_FALSE(Input().Flags & (dffTextDrag | dffDropCaretDrawn | dffDragFromOutside));
    EXPECT_TRUE(Window.Overlay.empty());
  }
  // Leaving takes the drop caret away.
  Drops.Readable = Drops.Pasteable = true;
  const TPoint p = PointOf(0, 3);
  ASSERT_TRUE(Input().DragEnter(TDropInput{&data, p.X, p.Y, 0}));
  Input().DragLeave();
  EXPECT_TRUE(Window.Overlay.empty());
  EXPECT_EQ(Input().Flags & dffTextDrag, 0u);
}

TEST_F(InputFixture, HotKeysChordsAndStyleKeys) {
  Open("alpha\\par");
  constexpr uint32_t ctrl = ksCtrl;
  // Hot keys are keyed by the modifiers in the low byte, the key above them and a chord's second
  // key above that.
  Host.HotKeys[ctrl | 'B' << 8] = 123;
  Host.ChordPrefixes.insert(ctrl | 'K' << 8);
  Host.HotKeys[ctrl | 'K' << 8 | 'B' << 16] = 456;
  Key('B', ksCtrl);
  EXPECT_EQ(Host.Commands, (std::vector<int32_t>{123}));
  EXPECT_TRUE(Input().WantsShortcut({'B', ksCtrl}));
  // The fourth field marks AltGr, which makes the same keys a character rather than a shortcut.
  EXPECT_FALSE(Input().WantsShortcut({'B', ksCtrl, false, true}));  // AltGr: a character
  Key('K', ksCtrl);
  // Ctrl+K is a chord prefix, so it waits for a second key instead of running.
  EXPECT_NE(Input().PendingChord(), 0u);
  EXPECT_TRUE(Input().WantsShortcut({'Q', 0}));  // the second stroke belongs to the chord
  // "B" with no modifier completes Ctrl+K, B and runs 456.
  Key('B');
  EXPECT_EQ(Host.Commands, (std::vector<int32_t>{123, 456}));
  EXPECT_EQ(Input().PendingChord(), 0u);
  // A chord that matches nothing is swallowed, and the next key is ordinary again.
  Key('K', ksCtrl);
  // "X" after Ctrl+K matches no chord and is swallowed with its text; "Y" types as usual, before
  // "alpha" at the caret.
  Key('X', 0, U"x");
  Key('Y', 0, U"y");
  EXPECT_EQ(Text(Doc(), 0), "yalpha");
  // With AltGr held nothing is a hot key: the character is typed.
  const TKeyInput altGr{'B', ksCtrl | ksAlt, false, true};
  // KeyDown declines the AltGr key, so the window hands its text on, here typed as "{".
  EXPECT_FALSE(Input().KeyDown(altGr));
  Input().TextInput(U"{");
  EXPECT_EQ(Host.Commands, (std::vector<int32_t>{123, 456}));
  EXPECT_EQ(Text(Doc(), 0), "y{alpha");
}

}  // namespace
