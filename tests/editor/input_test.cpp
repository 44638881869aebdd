// Mouse and keyboard input of a real document window, offscreen, driven by synthetic Qt events:
// where clicks put the caret, multiple clicks, extending, dragging with auto-scroll, moving text,
// addresses, the wheel, hot keys and chords, the remembered column and typing in the keyboard's
// language; and the arithmetic behind resizing, auto-scroll and the wheel.
#include <set>
#include <string>

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/fake/files_fake.h"
#include "platform/qt/key_map_qt.h"
#include "platform/qt/view_host_qt.h"
#include "foundation/font_manager.h"
#include "foundation/keyboard_layouts.h"
#include "foundation/messages.h"
#include "foundation/qt/cursor_manager_qt.h"
#include "foundation/services.h"
#include "foundation/streams.h"
#include "document/block_selection.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/edit_ops.h"
#include "document/insert_ops.h"
#include "document/layout_units.h"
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
#include "formats/insert_services.h"
#include "formats/png.h"
#include "editor/document_form.h"
#include "editor/hit_test.h"
#include "editor/mouse_input.h"
#include "tests/editor/form_fixture.h"

namespace {

std::string Text(const TDocument& doc, int32_t par) {
  const TParagraph& p = *doc.GetParagraph(par);
  return std::string(reinterpret_cast<const char*>(p.PlainText.Bytes()), size_t(p.PlainText.GetLength() - 1));
}

// The text moves and copies the window asks for. Moving is done by the engine's move step, so that
// the test sees the text move and come back whatever routine the dispatcher has for it.
struct TMoveRecorder {
  struct TCall {
    TOperationKind Kind;
    TMoveTextParams Params;
  };
  std::vector<TCall> Calls;
  TOperationRoutine Route(TOperationKind kind) {
    return [this, kind](TDocument& doc, const TOperationParams& p, TDocUpdateInfo& u, TOperation* op) {
      const auto& m = std::get<TMoveTextParams>(p.Value);
      Calls.push_back({kind, m});
      if (kind != okDragText) return;
      auto step = MoveTextStep(doc, m.Start, m.End, m.Target, u);
      if (step && op) op->AddSubOperation(std::move(step));
    };
  }
  TScopedOverride<TOperationRoutine> Drag{OperationRoutines().Run[okDragText], Route(okDragText)};
  TScopedOverride<TOperationRoutine> Duplicate{OperationRoutines().Run[okDuplicateText], Route(okDuplicateText)};
};

struct InputFixture : FormFixture {
  TDocumentForm* Form = nullptr;
  int64_t Clock = 100000;  // milliseconds; each helper call moves it on past the double-click time

  void Open(const std::string& body, const std::string& styles = {}) {
    Form = FromRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + styles + "\\f0\\fs24 " + body + "}");
    ASSERT_NE(Form, nullptr);
    Form->TextView().setFocus();
    QApplication::processEvents();
  }
  TDocument& Doc() { return Form->Document(); }
  TDocumentView& View() { return Form->View(); }
  QWidget* Viewport() { return Form->TextView().viewport(); }

  // The window point in the middle of the line at the boundary before character Pos; the caret
  // and the selection stay as they are.
  QPoint PointOf(int32_t par, int32_t pos) {
    TTextPosition p;
    p.Par = par;
    p.Pos = pos;
    View().LocatePosition(p, false);
    const TPage* page = GetPage(Doc(), p.Page);
    const TParLine& line = *Doc().GetParagraph(par)->GetLine(p.Line);
    const int32_t x = layout::FromEighths(Doc().ZoomY(p.X)) + page->ViewRect.Left + Doc().GetPageParams().ZoomedMarginLeft;
    const int32_t y = page->ViewRect.Top + Doc().ZoomY(line.Top + line.Height / 2);
    const TPoint w = Form->DocToWindow({x, y});
    return QPoint(w.X, w.Y);
  }

  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
             Qt::KeyboardModifiers mods = Qt::NoModifier, int64_t time = -1) {
    QMouseEvent e(type, QPointF(at), Viewport()->mapToGlobal(QPointF(at)), button, held, mods);
    e.setTimestamp(ulong(time < 0 ? Clock : time));
    QApplication::sendEvent(Viewport(), &e);
  }
  void Click(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Clock += 1000;
    Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, mods);
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, mods);
  }
  void DoubleClick(QPoint at) {
    Clock += 1000;
    Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    Clock += 50;
    Mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  }
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}, quint32 scanCode = 0) {
    QKeyEvent press(QEvent::KeyPress, key, mods, scanCode, 0, 0, text);
    QApplication::sendEvent(&Form->TextView(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, scanCode, 0, 0, text);
    QApplication::sendEvent(&Form->TextView(), &release);
  }
  void Wheel(int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QPointF at(50, 50);
    QWheelEvent e(at, Viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(Viewport(), &e);
  }
};

TEST_F(InputFixture, AClickPutsTheCaretWhereTheHitTestSays) {
  Open("alpha beta gamma\\par second line here\\par");
  for (QPoint p : {PointOf(0, 3) + QPoint(2, 0), PointOf(1, 7) + QPoint(-1, 0), PointOf(1, 2)}) {
    const THitTestInfo hit = HitTest(View(), p.x(), p.y());
    Click(p);
    EXPECT_EQ(Doc().Caret.Par, hit.Pos.Par);
    EXPECT_EQ(Doc().Caret.Pos, hit.Pos.Pos);
    EXPECT_FALSE(Doc().HasSelection());
  }
}

TEST_F(InputFixture, MultipleClicksSelectWordParagraphLineAndAll) {
  Open("alpha beta gamma\\par second line\\par");
  DoubleClick(PointOf(0, 8));
  ASSERT_TRUE(Doc().HasSelection());
  EXPECT_EQ(Doc().Selection.Start.Pos, 6);
  EXPECT_EQ(Doc().Selection.End.Pos, 10);

  // A click inside the selection soon after selects the paragraph...
  Mouse(QEvent::MouseButtonPress, PointOf(0, 8), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, Clock + 100);
  Mouse(QEvent::MouseButtonRelease, PointOf(0, 8), Qt::LeftButton, Qt::NoButton, Qt::NoModifier, Clock + 110);
  EXPECT_EQ(Doc().Selection.Start.Pos, 0);
  EXPECT_EQ(Doc().Selection.Start.Par, 0);
  EXPECT_GE(Doc().Selection.End.Pos, 16);

  // ...but three moves in between make it an ordinary click.
  DoubleClick(PointOf(0, 8));
  for (int i = 0; i < 3; ++i) Mouse(QEvent::MouseMove, PointOf(0, 8) + QPoint(i, 0), Qt::NoButton, Qt::NoButton);
  Mouse(QEvent::MouseButtonPress, PointOf(0, 8), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, Clock + 100);
  Mouse(QEvent::MouseButtonRelease, PointOf(0, 8), Qt::LeftButton, Qt::NoButton, Qt::NoModifier, Clock + 110);
  EXPECT_FALSE(Doc().HasSelection());

  // The selection bar: a click selects the line, a quick one after a double click all.
  const QPoint bar = PointOf(1, 0) - QPoint(30, 0);
  ASSERT_EQ(HitTest(View(), bar.x(), bar.y()).Zone, hzSelectionBar);
  Click(bar);
  EXPECT_EQ(Doc().Selection.Start.Par, 1);
  EXPECT_EQ(Doc().Selection.Start.Pos, 0);
  DoubleClick(bar);
  Mouse(QEvent::MouseButtonPress, bar, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, Clock + 100);
  Mouse(QEvent::MouseButtonRelease, bar, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, Clock + 110);
  EXPECT_EQ(Doc().Selection.Start.Par, 0);
  EXPECT_EQ(Doc().Selection.End.Par, Doc().GetParagraphCount() - 1);
}

TEST_F(InputFixture, ShiftClickExtendsFromTheAnchor) {
  Open("alpha beta gamma\\par second line\\par");
  Click(PointOf(0, 2));
  Click(PointOf(1, 4), Qt::ShiftModifier);
  // Across words the selection takes them whole (the option SelWholeWords is on by default).
  EXPECT_EQ(Doc().Selection.Start.Par, 0);
  EXPECT_EQ(Doc().Selection.Start.Pos, 0);
  EXPECT_EQ(Doc().Selection.End.Par, 1);
  EXPECT_EQ(Doc().Selection.End.Pos, 6);
  // Extending again keeps the same anchor, backwards too; inside one word it is exact.
  Click(PointOf(0, 1), Qt::ShiftModifier);
  EXPECT_EQ(Doc().Selection.Start.Pos, 1);
  EXPECT_EQ(Doc().Selection.End.Pos, 2);
  EXPECT_EQ(Doc().Caret.Pos, 1);
}

TEST_F(InputFixture, DraggingWholeWordsWidensOnlyAcrossWords) {
  Open("alpha beta gamma\\par");
  Clock += 1000;
  Mouse(QEvent::MouseButtonPress, PointOf(0, 2), Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, PointOf(0, 4), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(Doc().Selection.Start.Pos, 2);  // inside one word: characters
  EXPECT_EQ(Doc().Selection.End.Pos, 4);
  Mouse(QEvent::MouseMove, PointOf(0, 8), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(Doc().Selection.Start.Pos, 0);  // into the next word: both whole
  EXPECT_EQ(Doc().Selection.End.Pos, 10);
  Mouse(QEvent::MouseButtonRelease, PointOf(0, 8), Qt::LeftButton, Qt::NoButton);
}

TEST_F(InputFixture, ADragPastTheBottomAutoScrollsAndExtends) {
  std::string body;
  for (int i = 0; i < 200; ++i) body += "line " + std::to_string(i) + "\\par ";
  Open(body);
  Clock += 1000;
  Mouse(QEvent::MouseButtonPress, PointOf(0, 1), Qt::LeftButton, Qt::LeftButton);
  const int32_t bottom = View().TextArea().Bottom;
  const QPoint below(100, bottom + 20);
  Mouse(QEvent::MouseMove, below, Qt::NoButton, Qt::LeftButton);
  ASSERT_TRUE(Form->AutoScrolling());
  const int32_t before = View().ScrollPos.Y;
  const int32_t endBefore = Doc().Selection.End.Par;
  Form->AutoScrollTick();
  EXPECT_EQ(View().ScrollPos.Y - before, AutoScrollStep(21));
  EXPECT_GT(Doc().Selection.End.Par, endBefore);
  // Further out, the steps are longer.
  const int32_t endFirst = Doc().Selection.End.Par;
  Mouse(QEvent::MouseMove, below + QPoint(0, 40), Qt::NoButton, Qt::LeftButton);
  const int32_t second = View().ScrollPos.Y;
  Form->AutoScrollTick();
  EXPECT_EQ(View().ScrollPos.Y - second, AutoScrollStep(61));
  EXPECT_GT(Doc().Selection.End.Par, endFirst);
  EXPECT_EQ(Doc().Selection.Start.Par, 0);
  Mouse(QEvent::MouseButtonRelease, below, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(Form->AutoScrolling());
}

TEST_F(InputFixture, DraggingTextMovesItAndOneUndoPutsItBack) {
  TMoveRecorder moves;
  Open("alpha beta gamma\\par second\\par");
  DoubleClick(PointOf(0, 7));  // "beta"
  ASSERT_EQ(Doc().Selection.End.Pos - Doc().Selection.Start.Pos, 4);
  Clock += 1000;
  Mouse(QEvent::MouseButtonPress, PointOf(0, 7), Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, PointOf(1, 3), Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, PointOf(1, 6), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(Form->CursorNumber(), crDragText);
  Mouse(QEvent::MouseButtonRelease, PointOf(1, 6), Qt::LeftButton, Qt::NoButton);
  ASSERT_EQ(moves.Calls.size(), 1u);
  EXPECT_EQ(moves.Calls[0].Params.Start, (TParPoint{0, 6}));
  EXPECT_EQ(moves.Calls[0].Params.End, (TParPoint{0, 10}));
  EXPECT_EQ(moves.Calls[0].Params.Target, (TParPoint{1, 6}));  // the word's end: the drop snapped there
  EXPECT_EQ(moves.Calls[0].Params.Flags, 34 | 16);              // whole words with WiseCut&Paste
  EXPECT_NE(Text(Doc(), 1).find("beta"), std::string::npos) << Text(Doc(), 1);
  EXPECT_EQ(Text(Doc(), 0).find("beta"), std::string::npos) << Text(Doc(), 0);
  Doc().OperationManager()->Undo();
  EXPECT_EQ(Text(Doc(), 0), "alpha beta gamma");
  EXPECT_EQ(Text(Doc(), 1), "second");
}

// The same drag through the engine's own move routine: smart spacing closes the gap it leaves
// and opens one where the word lands.
TEST_F(InputFixture, DraggingAWordWithTheRealMoveKeepsTheSpacingRight) {
  Open("alpha beta gamma\\par second\\par");
  DoubleClick(PointOf(0, 7));
  Clock += 1000;
  Mouse(QEvent::MouseButtonPress, PointOf(0, 7), Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, PointOf(1, 3), Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, PointOf(1, 6), Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, PointOf(1, 6), Qt::LeftButton, Qt::NoButton);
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
  Mouse(QEvent::MouseButtonPress, PointOf(0, 7), Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, PointOf(0, 7), Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(Doc().HasSelection());
  EXPECT_EQ(Doc().Caret.Pos, HitTest(View(), PointOf(0, 7).x(), PointOf(0, 7).y()).Pos.Pos);

  DoubleClick(PointOf(0, 7));
  Clock += 1000;
  Mouse(QEvent::MouseButtonPress, PointOf(0, 7), Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, PointOf(0, 8), Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, PointOf(0, 8), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Text(Doc(), 0), "alpha beta gamma");
  EXPECT_TRUE(moves.Calls.empty());
  EXPECT_FALSE(Doc().HasSelection());

  // With Ctrl the drop onto the selection's edge duplicates it.
  DoubleClick(PointOf(0, 7));
  Clock += 1000;
  Mouse(QEvent::MouseButtonPress, PointOf(0, 7), Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
  Mouse(QEvent::MouseMove, PointOf(0, 10), Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(Form->CursorNumber(), crDuplicateText);
  Mouse(QEvent::MouseButtonRelease, PointOf(0, 10), Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
  ASSERT_EQ(moves.Calls.size(), 1u);
  EXPECT_EQ(moves.Calls[0].Kind, okDuplicateText);
  EXPECT_EQ(moves.Calls[0].Params.Target, (TParPoint{0, 10}));
}

TEST_F(InputFixture, AltDragMakesABlockThatTheReleaseHandsOnByItsMode) {
  std::vector<TBlockSelection> deleted;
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
  TScopedOverride<std::function<bool(TDocument&, const TTextRange&, uint8_t)>> clipboard{
      EditEnvironment().CopyRangeToClipboard, [&](TDocument& holder, const TTextRange& r, uint8_t markers) {
        std::string text;
        for (int32_t par = r.Start.Par; par <= r.End.Par; ++par) text += (par ? "/" : "") + Text(holder, par);
        if (markers == cmRectangular) copies.push_back(text);
        return true;
      }};
  Open("alpha beta gamma\\par second line\\par third line\\par");
  struct Case {
    Qt::KeyboardModifiers mods;
    uint8_t mode;
  };
  for (const Case& c : {Case{Qt::AltModifier, 2}, Case{Qt::AltModifier | Qt::ControlModifier, 0},
                        Case{Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier, 3}}) {
    Clock += 1000;
    Mouse(QEvent::MouseButtonPress, PointOf(0, 2), Qt::LeftButton, Qt::LeftButton, c.mods);
    Mouse(QEvent::MouseMove, PointOf(2, 4), Qt::NoButton, Qt::LeftButton, c.mods);
    EXPECT_EQ(Form->BlockSelection.Mode, c.mode);
    EXPECT_TRUE(View().BlockSelection.has_value());
    EXPECT_FALSE(Doc().HasSelection());
    EXPECT_EQ(Form->BlockSelection.Top.Par, 0);
    EXPECT_EQ(Form->BlockSelection.Top.Pos, 0);  // the first line's start
    EXPECT_EQ(Form->BlockSelection.Bottom.Par, 2);
    EXPECT_LT(Form->BlockSelection.AnchorX, Form->BlockSelection.CurrentX);
    EXPECT_EQ(Form->BlockSelection.AnchorX % 2, 0);
    Mouse(QEvent::MouseButtonRelease, PointOf(2, 4), Qt::LeftButton, Qt::NoButton, c.mods);
    EXPECT_FALSE(View().BlockSelection.has_value());
  }
  ASSERT_EQ(deleted.size(), 1u);  // only Ctrl deletes
  EXPECT_EQ(deleted[0].Mode, 0);
  // Alt alone copies the block: a piece of each line, each ending a paragraph, marked rectangular.
  ASSERT_EQ(copies.size(), 1u);
  const std::string lines[] = {"alpha beta gamma", "second line", "third line"};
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

TEST_F(InputFixture, TheWindowShowsTheCursorManagersCursors) {
  TCursorManager manager;
  TScopedOverride useManager(CursorManager, &manager);
  Open("line\\par ");
  Host.Tool = mtMagnifyingGlass;
  Mouse(QEvent::MouseMove, QPoint(200, 60), Qt::NoButton, Qt::NoButton);
  ASSERT_EQ(Form->CursorNumber(), crMagnifyingGlass);
  EXPECT_EQ(Viewport()->cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(Viewport()->cursor().pixmap().cacheKey(), manager.Cursor(crMagnifyingGlass)->pixmap().cacheKey());
}

TEST_F(InputFixture, MouseToolsAndTheClicksThatRunCommands) {
  std::string body;
  for (int i = 0; i < 200; ++i) body += "line\\par ";
  Open(body);
  // The hand: dragging up scrolls down by as much.
  Host.Tool = mtEasyHand;
  Mouse(QEvent::MouseButtonPress, QPoint(200, 200), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(Form->CursorNumber(), crFist);
  Mouse(QEvent::MouseMove, QPoint(200, 150), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(View().ScrollPos.Y, 50);
  Mouse(QEvent::MouseButtonRelease, QPoint(200, 150), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Host.Events, (std::vector<int32_t>{10040, 10060}));
  // Escape switches an active tool off.
  Key(Qt::Key_Escape);
  EXPECT_EQ(Host.Commands, (std::vector<int32_t>{700}));
  Host.Tool = mtNone;
  Host.Commands.clear();
  // A double click beside the page asks for the page settings.
  const TRect page = View().GetPageRect(0);
  const TPoint gap = Form->DocToWindow({page.Left + 20, page.Top - 3});
  ASSERT_EQ(HitTest(View(), gap.X, gap.Y).Zone, hzNoPage);
  DoubleClick(QPoint(gap.X, gap.Y));
  EXPECT_EQ(Host.Commands, (std::vector<int32_t>{260}));
  // The right button: the text's menu, with the clipboard's after it.
  Mouse(QEvent::MouseButtonPress, PointOf(5, 2), Qt::RightButton, Qt::RightButton);
  Mouse(QEvent::MouseButtonRelease, PointOf(5, 2), Qt::RightButton, Qt::NoButton);
  ASSERT_EQ(Host.Popups.size(), 1u);
  EXPECT_EQ(Host.Popups[0], (std::vector<std::string>{"TEXTFORMATMENU", "CLIPBOARDMENU"}));
  EXPECT_EQ(Doc().Caret.Par, 5);
}

TEST_F(InputFixture, TheFormatBrushFormatsWhatIsDraggedOverAndThePickerTakesAFormat) {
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
  Mouse(QEvent::MouseButtonPress, PointOf(0, 0), Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, PointOf(0, 3), Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, PointOf(0, 3), Qt::LeftButton, Qt::NoButton);
  TTextPosition at;
  at.Pos = 1;
  TCharFormatAttrs f;
  Doc().GetCharFormatAt(at, f);
  EXPECT_EQ(f[caItalic], 1);
  at.Pos = 8;
  Doc().GetCharFormatAt(at, f);
  EXPECT_NE(f[caItalic], 1);
  EXPECT_EQ(Doc().GetParagraph(0)->Format[paAlignment], 1);
  EXPECT_FALSE(Doc().HasSelection());
  EXPECT_EQ(Host.Events, (std::vector<int32_t>{10080}));  // and no click sound
  // A brush that carries nothing leaves the text alone.
  Host.BrushPresent = false;
  Host.Events.clear();
  Clock += 1000;
  Mouse(QEvent::MouseButtonPress, PointOf(0, 12), Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, PointOf(0, 15), Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, PointOf(0, 15), Qt::LeftButton, Qt::NoButton);
  EXPECT_TRUE(Host.Events.empty());

  // The picker: the format under the point goes to the palette and the tool ends; beside the
  // page nothing happens.
  Host.Tool = mtFormatPicker;
  Host.Commands.clear();
  const TRect page = View().GetPageRect(0);
  const TPoint gap = Form->DocToWindow({page.Left + 20, page.Top - 3});
  Click(QPoint(gap.X, gap.Y));
  EXPECT_TRUE(Host.PickedFormats.empty());
  Click(PointOf(0, 8));
  ASSERT_EQ(Host.PickedFormats.size(), 1u);
  EXPECT_EQ(Host.PickedFormats[0][caBold], 1);
  EXPECT_EQ(Host.Commands, (std::vector<int32_t>{700}));
  EXPECT_EQ(boldAt(8), 1);
}

TEST_F(InputFixture, KeySoundsAndTheLockAndLineEndWarnings) {
  constexpr int32_t DefaultKey = 12000, KeyA = 12100, Digit5 = 12205, CapsLock = 12420, NumLock = 12430,
                    LockWarning = 12470, LineEndWarning = 12500;
  Open("x\\par");
  struct Case {
    const char* Name;
    std::set<int32_t> WithSound, Disabled;
    Qt::Key Lock;  // pressed first, unless Key_unknown
    const char* Typed;
    std::vector<int32_t> Events;
  } cases[] = {
      {"a letter without a sound of its own", {}, {}, Qt::Key_unknown, "a", {DefaultKey}},
      {"a letter with its own sound", {KeyA}, {}, Qt::Key_unknown, "a", {KeyA}},
      {"a digit with its own sound", {Digit5}, {}, Qt::Key_unknown, "5", {Digit5}},
      {"typing sounds off", {KeyA, LockWarning}, {DefaultKey}, Qt::Key_CapsLock, "a", {LockWarning}},
      {"Caps Lock warns once, in the key sound's place", {LockWarning}, {}, Qt::Key_CapsLock, "ab",
       {CapsLock, LockWarning, DefaultKey}},
      {"no warning sound: the key sound", {}, {}, Qt::Key_CapsLock, "a", {CapsLock, DefaultKey}},
      {"the warning turned off", {LockWarning}, {LockWarning}, Qt::Key_CapsLock, "a", {CapsLock, DefaultKey}},
      {"Num Lock warns only of a digit", {LockWarning}, {}, Qt::Key_NumLock, "a", {NumLock, DefaultKey}},
      {"Num Lock then a digit", {LockWarning}, {}, Qt::Key_NumLock, "5", {NumLock, LockWarning}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Host.EventsWithSound = c.WithSound;
    Host.DisabledEvents = c.Disabled;
    Host.Events.clear();
    if (c.Lock != Qt::Key_unknown) Key(c.Lock);
    for (const char* t = c.Typed; *t; ++t) Key(Qt::Key_A, Qt::NoModifier, QString(QChar(*t)));
    EXPECT_EQ(Host.Events, c.Events);
  }

  // Near the right end of a left-aligned line the end-of-line warning sounds instead of the key;
  // not in a centred paragraph, not over a selection.
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word ";
  Open(words + "\\par\\qc " + words + "\\par");
  Host.EventsWithSound = {LineEndWarning};
  Host.DisabledEvents = {};
  for (int32_t par : {0, 1}) {
    const TParLine& first = *Doc().GetParagraph(par)->GetLine(0);
    View().SetCaret(par, first.CharCount - 1, 0, TCaretMoveFlags::ClearSelection);
    Host.Events.clear();
    Key(Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_EQ(Host.Events, (std::vector<int32_t>{par == 0 ? LineEndWarning : DefaultKey})) << par;
  }
  const int32_t end = Doc().GetParagraph(0)->GetLine(0)->CharCount - 1;
  View().SetCaret(0, end, 0, TCaretMoveFlags::ClearSelection);
  Doc().SetSelection(0, end - 3, 0, end);
  ASSERT_TRUE(Doc().HasSelection());
  Host.Events.clear();
  Key(Qt::Key_A, Qt::NoModifier, "a");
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
  TScopedOverride<std::function<bool(TDocument&, int32_t, TLayoutObjectSize&)>> sizes{
      DocumentEnvironment().LayoutObjectSize, [](TDocument& doc, int32_t id, TLayoutObjectSize& size) {
        const TDocObject* o = doc.GetObjectManager().Find(id);
        if (!o) return false;
        size = {o->Width, o->Height, o->ScaleX, o->ScaleY};
        return true;
      }};
  Open("ab{\\pict\\pngblip\\picw4\\pich3\\picwgoal1440\\pichgoal720 " + hex + "}cd\\par");
  TDocObject* o = Doc().GetObjectAt(0, 2);
  ASSERT_NE(o, nullptr);
  // A click on the picture selects it.
  const QPoint inside = PointOf(0, 2) + QPoint(40, 0);
  THitTestInfo hit = HitTest(View(), inside.x(), inside.y());
  ASSERT_TRUE(hit.OnObject);
  const TRect box = hit.ObjectRect;
  Click(inside);
  ASSERT_TRUE(Doc().IsObjectSelected());
  // Its bottom-right handle, dragged 48 pixels to the right: half as wide again, and as tall.
  const TPoint corner = Form->DocToWindow({box.Right - 3, box.Bottom - 3});
  hit = HitTest(View(), corner.X, corner.Y);
  ASSERT_EQ(hit.Handle, 8);
  Clock += 1000;
  Mouse(QEvent::MouseButtonPress, QPoint(corner.X, corner.Y), Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, QPoint(corner.X + 48, corner.Y), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(Form->CursorNumber(), crSizeNWSE);
  ASSERT_FALSE(Host.StatusMessages.empty());
  EXPECT_EQ(Host.StatusMessages.back(), "Scaling: 150% on width, 150% on height");
  Mouse(QEvent::MouseButtonRelease, QPoint(corner.X + 48, corner.Y), Qt::LeftButton, Qt::NoButton);
  o = Doc().GetObjectAt(0, 2);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->ScaleX, 150);
  EXPECT_EQ(o->ScaleY, 150);
  Doc().OperationManager()->Undo();
  o = Doc().GetObjectAt(0, 2);
  EXPECT_EQ(o->ScaleX, 100);
  EXPECT_EQ(o->ScaleY, 100);
}

TEST_F(InputFixture, CtrlClickOpensOnlyWebAndMailAddresses) {
  sysfiles::TScopedFakeUrlOpener fake;
  Open("go www.example.com now\\par run C:\\\\x\\\\run.exe.com now\\par try --opt=x.yz now\\par");
  Click(PointOf(0, 8), Qt::ControlModifier);
  ASSERT_EQ(fake.Opener.Opened.size(), 1u);
  EXPECT_EQ(fake.Opener.Opened[0], "http://www.example.com");
  Click(PointOf(1, 8), Qt::ControlModifier);
  Click(PointOf(2, 8), Qt::ControlModifier);
  EXPECT_EQ(fake.Opener.Opened.size(), 1u) << fake.Opener.Opened.back();
  EXPECT_FALSE(Dialogs.Boxes.empty());  // the browser error for a refused one
}

TEST_F(InputFixture, WheelStepsGatherFromSmallDeltasAndCtrlZooms) {
  std::string body;
  for (int i = 0; i < 200; ++i) body += "line\\par ";
  Open(body);
  const int32_t start = View().ScrollPos.Y;
  for (int i = 0; i < 7; ++i) Wheel(-15);
  EXPECT_EQ(View().ScrollPos.Y, start);
  Wheel(-15);  // the eighth makes a notch
  EXPECT_EQ(View().ScrollPos.Y, start + 16 * Form->WheelLines);
  Wheel(120);
  EXPECT_EQ(View().ScrollPos.Y, start);
  Host.Commands.clear();
  Wheel(360, Qt::ControlModifier);
  Wheel(-120, Qt::ControlModifier);
  EXPECT_EQ(Host.Commands, (std::vector<int32_t>{6196, 6195}));
}

TEST_F(InputFixture, ArrowKeysKeepTheColumnAcrossShortLines) {
  Open("alpha beta gamma delta\\par ab\\par alpha beta gamma delta");
  Click(PointOf(0, 14));
  const int32_t x0 = View().CaretX;
  Key(Qt::Key_Down);
  EXPECT_EQ(Doc().Caret.Par, 1);
  EXPECT_EQ(Doc().Caret.Pos, 2);  // the short line's end
  Key(Qt::Key_Down);
  EXPECT_EQ(Doc().Caret.Par, 2);
  EXPECT_EQ(Doc().Caret.Pos, 14);
  EXPECT_EQ(View().CaretX, x0);
  Key(Qt::Key_Up);
  Key(Qt::Key_Left);  // forgets the column
  Key(Qt::Key_Down);
  EXPECT_EQ(Doc().Caret.Par, 2);
  EXPECT_EQ(Doc().Caret.Pos, 1);

  // Down alone does nothing on the last line; Shift+Down selects to the end.
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  const TTextPosition last = Doc().Caret;
  Key(Qt::Key_Down);
  EXPECT_TRUE(SamePlace(Doc().Caret, last));
  Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_TRUE(Doc().HasSelection());
  EXPECT_EQ(Doc().Selection.End.Par, Doc().GetParagraphCount() - 1);
  // Left with a selection goes to its start and no further.
  Key(Qt::Key_Left);
  EXPECT_FALSE(Doc().HasSelection());
  EXPECT_TRUE(SamePlace(Doc().Caret, last));
}

TEST_F(InputFixture, HomeEndAndCtrlWordSteps) {
  Open("alpha beta gamma\\par next");
  Click(PointOf(0, 8));
  Key(Qt::Key_Home);
  EXPECT_EQ(Doc().Caret.Pos, 0);
  Key(Qt::Key_End);
  EXPECT_EQ(Doc().Caret.Pos, 16);
  Key(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(Doc().Caret.Pos, 11);
  Key(Qt::Key_Right, Qt::ControlModifier);
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(Doc().Caret.Par, 1);
  EXPECT_EQ(Doc().Caret.Pos, 4);
  Key(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Doc().Selection.Start.Par, 0);
  EXPECT_EQ(Doc().Selection.Start.Pos, 0);
}

TEST_F(InputFixture, RepeatedPageDownKeepsTheCaretsHeightInTheWindow) {
  std::string body;
  for (int i = 0; i < 300; ++i) body += "line " + std::to_string(i) + "\\par ";
  Open(body);
  Click(PointOf(2, 2));
  const int32_t y0 = View().CaretY - View().ScrollPos.Y;
  Key(Qt::Key_PageDown);
  EXPECT_GT(Doc().Caret.Par, 2);
  const int32_t par1 = Doc().Caret.Par;
  Key(Qt::Key_PageDown);
  EXPECT_GT(Doc().Caret.Par, par1);
  EXPECT_NEAR(View().CaretY - View().ScrollPos.Y, y0, 24);
  Key(Qt::Key_PageUp);
  Key(Qt::Key_PageUp);
  EXPECT_EQ(View().ScrollPos.Y, 0);
  Key(Qt::Key_PageUp);  // at the top: the document's start
  EXPECT_EQ(Doc().Caret.Par, 0);
  EXPECT_EQ(Doc().Caret.Pos, 0);
}

TEST_F(InputFixture, HotKeysChordsAndStyleKeys) {
  Open("alpha\\par");
  constexpr uint32_t ctrl = ksCtrl;
  Host.HotKeys[ctrl | 'B' << 8] = 123;
  Host.ChordPrefixes.insert(ctrl | 'K' << 8);
  Host.HotKeys[ctrl | 'K' << 8 | 'B' << 16] = 456;

  // Ctrl+B by the key's position, whatever the layout types there (a Cyrillic letter here).
  Key(Qt::Key(0x0418), Qt::ControlModifier, QString(QChar(0x0418)), 48 + 8);
  Key(Qt::Key_K, Qt::ControlModifier);
  Key(Qt::Key_B);
  EXPECT_EQ(Host.Commands, (std::vector<int32_t>{123, 456}));
  // A chord that matches nothing is swallowed, and the next key is ordinary again.
  Key(Qt::Key_K, Qt::ControlModifier);
  Key(Qt::Key_X, Qt::NoModifier, "x");
  EXPECT_EQ(Text(Doc(), 0), "alpha");
  EXPECT_EQ(Form->PendingChord(), 0u);
  Key(Qt::Key_Y, Qt::NoModifier, "y");
  EXPECT_EQ(Text(Doc(), 0), "y" "alpha");
  EXPECT_EQ(Host.Commands.size(), 2u);
  // With AltGr held nothing is a hot key: the character is typed.
  Key(Qt::Key_B, Qt::ControlModifier | Qt::AltModifier | Qt::GroupSwitchModifier, "{");
  EXPECT_EQ(Host.Commands.size(), 2u);
}

TEST_F(InputFixture, StyleHotKeyAppliesTheStyle) {
  Open("alpha\\par", "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}}");
  TStyleList& styles = Doc().GetStyleList();
  ASSERT_GT(styles.GetCount(), 1);
  styles.GetStyle(1)->HotKey = uint16_t(0x4000 | '1');  // Ctrl+1
  Key(Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(Doc().GetParagraph(0)->Format[paStyle], 1);
}

// The layouts a Russian desktop configures.
class TRussianKeyboard : public IKeyboardLayouts {
 public:
  std::vector<TKeyboardLayoutName> InstalledLayouts() override { return {{"ru", ""}, {"us", ""}}; }
  int ActiveLayout() override { return 0; }
  std::vector<TKeyCharacter> KeyCharacters(const TKeyboardLayoutName&) override { return {}; }
};

TEST_F(InputFixture, TypingCyrillicOnARussianLayoutStoresCp1251InACyrillicFont) {
  TRussianKeyboard keyboard;
  SetKeyboardLayouts(&keyboard);
  TLayoutManager manager;
  manager.Refresh();
  LayoutManager = &manager;
  Open("x\\par");
  Click(PointOf(0, 0));
  const std::u32string typed = U"привет";
  for (char32_t c : typed) Key(0, Qt::NoModifier, QString::fromStdU32String(std::u32string(1, c)));
  LayoutManager = nullptr;
  SetKeyboardLayouts(nullptr);
  EXPECT_EQ(Text(Doc(), 0), codepage::FromUnicode(typed, 1251) + "x");
  TCharFormatAttrs f;
  TTextPosition p;
  p.Pos = 3;
  Doc().GetCharFormatAt(p, f);
  ASSERT_GE(f[caFont], 0);
  EXPECT_EQ(FontManager->GetFont(f[caFont]).Charset, charsets::RUSSIAN_CHARSET);
  EXPECT_EQ(f[caLanguage], 0x0419);
  // The typed run undoes as one.
  Doc().OperationManager()->Undo();
  EXPECT_EQ(Text(Doc(), 0), "x");
}

TEST_F(InputFixture, CharactersNoCodePageHoldsBeepAndSaySoInsteadOfVanishing) {
  int beeps = 0;
  TScopedOverride<std::function<void()>> beep(EditEnvironment().MessageBeep, [&] { ++beeps; });
  Open("x\\par");
  Click(PointOf(0, 0));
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
    const QString text = QString::fromStdU32String(c.Typed);
    if (c.Typed.size() == 1) {
      Key(0, Qt::NoModifier, text);
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(text);
      QApplication::sendEvent(&Form->TextView(), &commit);
    }
    EXPECT_EQ(Text(Doc(), 0), before.substr(0, size_t(at)) + c.Kept + before.substr(size_t(at))) << c.Name;
    EXPECT_EQ(beeps, c.Beeps) << c.Name;
    if (c.Beeps) {
      ASSERT_EQ(Host.StatusMessages.size(), 1u) << c.Name;
      EXPECT_EQ(Host.StatusMessages[0], LoadMsg(MsgCharsNotTypable)) << c.Name;
    } else {
      EXPECT_TRUE(Host.StatusMessages.empty()) << c.Name;
    }
    EXPECT_EQ(Doc().Caret.Pos, at + int32_t(c.Kept.size())) << c.Name;
  }
}

TEST_F(InputFixture, EscapeEndsADragAndTheCtrlKeyTogglesCopying) {
  Open("alpha beta gamma\\par");
  DoubleClick(PointOf(0, 7));
  Clock += 1000;
  Mouse(QEvent::MouseButtonPress, PointOf(0, 7), Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, PointOf(0, 14), Qt::NoButton, Qt::LeftButton);
  Key(Qt::Key_Control, Qt::ControlModifier);  // press and release
  EXPECT_EQ(Form->CursorNumber(), crDragText);
  QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
  QApplication::sendEvent(&Form->TextView(), &ctrl);
  EXPECT_EQ(Form->CursorNumber(), crDuplicateText);
  ASSERT_FALSE(Host.StatusMessages.empty());
  EXPECT_EQ(Host.StatusMessages.back(), "Choose position where to copy text to...");
  Key(Qt::Key_Escape);
  EXPECT_EQ(Form->Flags & (dffTextDrag | dffDragCopies), 0u);
  Mouse(QEvent::MouseButtonRelease, PointOf(0, 14), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Text(Doc(), 0), "alpha beta gamma");
}

TEST(InputArithmetic, WheelAccumulatorKeepsTheRestAndStartsOverOnAReverse) {
  TWheelAccumulator w;
  EXPECT_EQ(w.Add(100), 0);
  EXPECT_EQ(w.Add(100), 1);
  EXPECT_EQ(w.Rest(), 80);
  EXPECT_EQ(w.Add(-60), 0);  // the other way: the rest is dropped first
  EXPECT_EQ(w.Add(-60), -1);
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
    r.BaseWidth = 3000;
    r.BaseHeight = 1500;
    StartPictureResize(r, {100, 100, 300, 200}, handle, grab, 10, 2000, 5, 1000);
    return r;
  };
  struct Case {
    const char* what;
    uint8_t handle;
    TPoint grab, to;
    TRect box;
  };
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
  EXPECT_EQ(ResizeScale(1500, 3000), 50);
  EXPECT_EQ(ResizeScale(1, 3000), 5);
  EXPECT_EQ(ResizeScale(90000, 3000), 1000);
  EXPECT_EQ(ResizeScale(1500, 0), 100);  // a picture without a size never divides by it
}

TEST(KeyMapping, QtKeysAndKeyPositionsGiveVirtualKeys) {
  qmtest::EnsureQtApp();  // key events need the application's input devices
  struct Case {
    int key;
    bool keypad;
    uint8_t vk;
  };
  const Case cases[] = {{Qt::Key_A, false, 'A'},       {Qt::Key_5, false, '5'},      {Qt::Key_5, true, 0x65},
                        {Qt::Key_F1, false, 0x70},     {Qt::Key_F12, false, 0x7B},   {Qt::Key_PageUp, false, 33},
                        {Qt::Key_Down, false, 40},     {Qt::Key_Colon, false, 0xBA}, {Qt::Key_Semicolon, false, 0xBA},
                        {Qt::Key_Question, false, 0xBF}, {Qt::Key_BraceLeft, false, 0xDB}, {Qt::Key_Escape, false, 27},
                        {Qt::Key_Return, false, 13},   {Qt::Key_Delete, false, 46},  {Qt::Key_Exclam, false, '1'}};
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyFromQtKey(c.key, c.keypad), c.vk) << c.key;
  EXPECT_EQ(VirtualKeyFromScanCode(48 + 8), 'B');
  EXPECT_EQ(VirtualKeyFromScanCode(39 + 8), 0xBA);
  EXPECT_EQ(VirtualKeyFromScanCode(103 + 8), 0);  // the arrow keys come from the Qt key
  EXPECT_EQ(VirtualKeyFromScanCode(0), 0);

  const QKeyEvent cyrillic(QEvent::KeyPress, 0x0418, Qt::ControlModifier, 48 + 8, 0, 0, QString(QChar(0x0418)));
  const TKeyInput k = KeyInputFromEvent(cyrillic);
  EXPECT_EQ(k.VirtualKey, 'B');
  EXPECT_EQ(k.Shift, ksCtrl);
}

}  // namespace
