// The glass box as the user meets it: it stands where it placed itself, and its buttons answer
// their underlined letters as the toolkit's box does.
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

#include "foundation/qt/glass_form.h"
#include "tests/support/qt_app.h"

namespace {

void RunGlassEventsFor(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(2);
  }
}

// Its picture is of the screen under its place, so a move the window system makes (the user
// dragging its title bar) is taken back.
TEST(GlassBoxPosition, AMoveByTheWindowSystemIsTakenBack) {
  qmtest::EnsureQtApp();
  TMessageDlgInfo info;
  info.Text = "Stay";
  info.DlgType = TMsgDlgType::Information;
  info.Buttons = MsgBtn(mbOK);
  TGlassForm form(info);
  form.show();
  for (int i = 0; i < 200 && !form.Placed(); ++i) RunGlassEventsFor(1);
  ASSERT_TRUE(form.Placed());
  RunGlassEventsFor(10);
  const QPoint placed = form.pos();

  // As a title-bar drag arrives: the window system moves the window.
  form.windowHandle()->setPosition(placed + QPoint(-150, -120));
  RunGlassEventsFor(60);
  EXPECT_EQ(form.pos(), placed);
  form.done(int(TModalResult::Ok));
}

// A letter typed into the box (it reaches the focused button first, which leaves it to the box)
// answers with the button whose caption underlines that letter, in either case.
TEST(GlassBoxKeys, AButtonsUnderlinedLetterAnswersWithThatButton) {
  qmtest::EnsureQtApp();
  struct TCase {
    int Key;
    const char* Text;
    int Expected;  // the box's result; -1: still open
  };
  const TCase cases[] = {
      {Qt::Key_N, "n", int(TModalResult::No)},
      {Qt::Key_Y, "Y", int(TModalResult::Yes)},
      {Qt::Key_Q, "q", -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TMessageDlgInfo info;
    info.Text = "Save changes?";
    info.DlgType = TMsgDlgType::Confirmation;
    info.Buttons = MsgBtn(mbYes) | MsgBtn(mbNo) | MsgBtn(mbCancel);
    TGlassForm form(info);
    form.show();
    RunGlassEventsFor(5);
    form.Button(mbYes)->setFocus();
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
    QKeyEvent press(QEvent::KeyPress, c.Key, Qt::NoModifier, QString::fromLatin1(c.Text));
    QApplication::sendEvent(focus, &press);
    RunGlassEventsFor(2);
    if (c.Expected < 0) {
      EXPECT_TRUE(form.isVisible());
    } else {
      EXPECT_FALSE(form.isVisible());
      EXPECT_EQ(form.result(), c.Expected);
    }
    form.done(int(TModalResult::Cancel));
  }
}

}  // namespace
