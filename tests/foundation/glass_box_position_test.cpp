// The glass box stands where it placed itself: its picture is of the screen under that place, so
// a move the window system makes (the user dragging its title bar) is taken back.
#include <QApplication>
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

}  // namespace
