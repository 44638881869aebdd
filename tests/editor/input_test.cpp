// The document window's own event translation, offscreen, driven by synthetic Qt events: a click
// reaches the input controller at its point, the cursor manager's cursors show, keys by their
// position and with AltGr, an input method's commit, and the Qt keys' virtual-key codes. What the
// controller does with the messages is tested without Qt in tests/editor_input/.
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
#include "foundation/eighths.h"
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
#include "editor/input/hit_test.h"
#include "editor/input/mouse_input.h"
#include "editor/qt/document_form.h"
#include "tests/editor/form_fixture.h"

namespace {

// The paragraph's plain text as bytes, without its last byte, which the other tests never expect
// to see.
std::string Text(const TDocument& doc, int32_t par) {
  const TParagraph& p = *doc.GetParagraph(par);
  return std::string(reinterpret_cast<const char*>(p.PlainText.Bytes()), size_t(p.PlainText.GetLength() - 1));
}

struct InputFixture : FormFixture {
  TDocumentForm* Form = nullptr;
  int64_t Clock = 100000;  // milliseconds; each helper call moves it on past the double-click time

  // The body is wrapped in an Arial RTF document. Focus goes to the text view so that Key reaches
  // it, and processEvents lets the focus and the first layout settle.
  void Open(const std::string& body, const std::string& styles = {}) {
    Form = FromRtf(qmtest::ArialRtf(body, styles));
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
    // DocToWindow turns the document point into a viewport point, which the mouse helpers send to
    // Viewport().
    const TPoint w = Form->DocToWindow(qmtest::LineMiddle(Doc(), View(), par, pos));
    return QPoint(w.X, w.Y);
  }

  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
             Qt::KeyboardModifiers mods = Qt::NoModifier, int64_t time = -1) {
    // The global position is mapped from the same viewport point, so the two positions in the
    // event agree.
    QMouseEvent e(type, QPointF(at), Viewport()->mapToGlobal(QPointF(at)), button, held, mods);
    // A negative time means "use Clock". An explicit time lets a caller set its own gaps.
    e.setTimestamp(ulong(time < 0 ? Clock : time));
    QApplication::sendEvent(Viewport(), &e);
  }
  void Click(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The 1000 ms step keeps each click apart from the one before, so it never pairs into a
    // double-click.
    Clock += 1000;
    Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, mods);
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, mods);
  }
  void DoubleClick(QPoint at) {
    Clock += 1000;
    Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    // 50 ms later is within double-click time. The DblClick event is sent where Qt sends it, in
    // place of the second press.
    Clock += 50;
    Mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  }
  // A scan code lets a test give the key's physical position apart from its Qt key. Press and
  // release both go to the text view itself, not to its viewport.
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}, quint32 scanCode = 0) {
    QKeyEvent press(QEvent::KeyPress, key, mods, scanCode, 0, 0, text);
    QApplication::sendEvent(&Form->TextView(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, scanCode, 0, 0, text);
    QApplication::sendEvent(&Form->TextView(), &release);
  }
  void Wheel(int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QPointF at(50, 50);
    // Only a vertical angle delta is set: no pixel delta, no scroll phase and no inverted
    // direction.
    QWheelEvent e(at, Viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(Viewport(), &e);
  }
};

TEST_F(InputFixture, AClickPutsTheCaretWhereTheHitTestSays) {
  Open("alpha beta gamma\\par second line here\\par");
  // The points are a little off the character boundaries. The expectation comes from HitTest
  // itself, so the test checks that the click reaches the controller at the right point, not the
  // hit test.
  for (QPoint p : {PointOf(0, 3) + QPoint(2, 0), PointOf(1, 7) + QPoint(-1, 0), PointOf(1, 2)}) {
    const THitTestInfo hit = HitTest(View(), p.x(), p.y());
    Click(p);
    EXPECT_EQ(Doc().Caret.Par, hit.Pos.Par);
    EXPECT_EQ(Doc().Caret.Pos, hit.Pos.Pos);
    EXPECT_FALSE(Doc().HasSelection());
  }
}

TEST_F(InputFixture, TheWindowShowsTheCursorManagersCursors) {
  TCursorManager manager;
  // The manager is installed before Open so that the window uses it from the start.
  TScopedOverride useManager(CursorManager, &manager);
  Open("line\\par ");
  Host.Tool = mtMagnifyingGlass;
  // A move with no button held is enough for the controller to choose the cursor for the host's
  // current tool.
  Mouse(QEvent::MouseMove, QPoint(200, 60), Qt::NoButton, Qt::NoButton);
  ASSERT_EQ(Form->Input().CursorNumber(), crMagnifyingGlass);
  EXPECT_EQ(Viewport()->cursor().shape(), Qt::BitmapCursor);
  // Equal cache keys show that the viewport holds the manager's own pixmap.
  EXPECT_EQ(Viewport()->cursor().pixmap().cacheKey(), manager.Cursor(crMagnifyingGlass)->pixmap().cacheKey());
}

TEST_F(InputFixture, HotKeysChordsAndStyleKeys) {
  Open("alpha\\par");
  constexpr uint32_t ctrl = ksCtrl;
  // A hot-key code ORs the shift state with the first key's virtual key shifted 8 bits and, for a
  // chord, the second key shifted 16 bits.
  Host.HotKeys[ctrl | 'B' << 8] = 123;
  Host.ChordPrefixes.insert(ctrl | 'K' << 8);
  Host.HotKeys[ctrl | 'K' << 8 | 'B' << 16] = 456;

  // Ctrl+B by the key's position, whatever the layout types there (a Cyrillic letter here).
  Key(Qt::Key(0x0418), Qt::ControlModifier, QString(QChar(0x0418)), 48 + 8);
  Key(Qt::Key_K, Qt::ControlModifier);
  Key(Qt::Key_B);
  // Ctrl+K is a registered chord prefix, and B completes chord 456.
  EXPECT_EQ(Host.Commands, (std::vector<int32_t>{123, 456}));
  // A chord that matches nothing is swallowed, and the next key is ordinary again.
  Key(Qt::Key_K, Qt::ControlModifier);
  Key(Qt::Key_X, Qt::NoModifier, "x");
  EXPECT_EQ(Text(Doc(), 0), "alpha");
  EXPECT_EQ(Form->Input().PendingChord(), 0u);
  Key(Qt::Key_Y, Qt::NoModifier, "y");
  // After the swallowed x, "y" is typed at the caret, which stands before "alpha".
  EXPECT_EQ(Text(Doc(), 0), "y" "alpha");
  EXPECT_EQ(Host.Commands.size(), 2u);
  // With AltGr held nothing is a hot key: the character is typed.
  Key(Qt::Key_B, Qt::ControlModifier | Qt::AltModifier | Qt::GroupSwitchModifier, "{");
  EXPECT_EQ(Host.Commands.size(), 2u);
}

TEST_F(InputFixture, CharactersNoCodePageHoldsBeepAndSaySoInsteadOfVanishing) {
  int beeps = 0;
  TScopedOverride<std::function<void()>> beep(EditEnvironment().MessageBeep, [&] { ++beeps; });
  Open("x\\par");
  // The click puts the caret at position 0 before any case is typed.
  Click(PointOf(0, 0));
  // Kept is the byte text expected in the document. A character that a code page holds goes in as
  // one byte; the others are dropped.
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
    // A single character is sent as key text and several as one input-method commit. The mixed
    // commit shows that the typable characters are kept and that the whole commit beeps only once.
    if (c.Typed.size() == 1) {
      Key(0, Qt::NoModifier, text);
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(text);
      QApplication::sendEvent(&Form->TextView(), &commit);
    }
    // The kept bytes must appear exactly at the caret position read before typing.
    EXPECT_EQ(Text(Doc(), 0), before.substr(0, size_t(at)) + c.Kept + before.substr(size_t(at))) << c.Name;
    EXPECT_EQ(beeps, c.Beeps) << c.Name;
    if (c.Beeps) {
      ASSERT_EQ(Host.StatusMessages.size(), 1u) << c.Name;
      EXPECT_EQ(Host.StatusMessages[0], LoadMsg(MsgCharsNotTypable)) << c.Name;
    } else {
      EXPECT_TRUE(Host.StatusMessages.empty()) << c.Name;
    }
    // The caret moves on by the number of bytes kept, and not by the number of characters typed.
    EXPECT_EQ(Doc().Caret.Pos, at + int32_t(c.Kept.size())) << c.Name;
  }
}

TEST(KeyMapping, QtKeysAndKeyPositionsGiveVirtualKeys) {
  qmtest::EnsureQtApp();  // key events need the application's input devices
  struct Case {
    int key;
    bool keypad;
    uint8_t vk;
  };
  // The keypad flag gives '5' a different code. Colon and semicolon share one code, and "!" gives
  // '1', the code of the key that types it.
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

  // KeyInputFromEvent takes the virtual key from the scan code, so the Cyrillic letter still gives
  // 'B'. Ctrl is carried in Shift as ksCtrl.
  const QKeyEvent cyrillic(QEvent::KeyPress, 0x0418, Qt::ControlModifier, 48 + 8, 0, 0, QString(QChar(0x0418)));
  const TKeyInput k = KeyInputFromEvent(cyrillic);
  EXPECT_EQ(k.VirtualKey, 'B');
  EXPECT_EQ(k.Shift, ksCtrl);
}

}  // namespace
