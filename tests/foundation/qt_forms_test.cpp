// The Qt forms on the offscreen platform: the button row, closing with Esc, help, the number
// edits' views and the glass box.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include "foundation/cursor_images.h"
#include "foundation/qt/base_forms.h"
#include "foundation/qt/cursor_manager_qt.h"
#include "foundation/qt/dialog_controls_qt.h"
#include "foundation/qt/glass_form.h"
#include "foundation/qt/menu_utils.h"
#include "foundation/qt/message_box_qt.h"
#include "foundation/services.h"
#include "tests/support/qt_app.h"

// Qt's font fallback leaves fontconfig patterns unreferenced at exit; that is the library's, not
// ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so"; }

namespace {

// Sends the press and then the release through sendEvent, so the widget has handled the whole
// keystroke before the call returns; text is the character that an edit will insert.
void KeyClick(QWidget* w, int key, const QString& text = QString()) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &release);
}
void TypeText(QWidget* w, const QString& text) {
  // Only digits and commas get the right key code: a comma becomes Key_Comma, and a digit such as
  // '7' becomes Key_0 + 7, which is Key_7. The character itself always goes along as the event
  // text.
  for (QChar c : text) KeyClick(w, c.unicode() == ',' ? Qt::Key_Comma : Qt::Key_0 + (c.unicode() - '0'), c);
}

class QtFormsTest : public ::testing::Test {
 protected:
  // The Qt application has to exist before any widget in a test is built.
  QtFormsTest() { qmtest::EnsureQtApp(); }
  // The services are replaced so that each requested help topic is recorded in Topics, and the
  // second member always answers 96. Topics is declared after Saved, so the lambda may keep only
  // this and must not use Topics until it is called.
  TScopedOverride<TBaseFormsServices> Saved{BaseFormsServices(), TBaseFormsServices{
      [this](int32_t topic) { Topics.push_back(topic); }, [] { return 96; }}};
  std::vector<int32_t> Topics;
};

// A dialog whose Cancel handling can refuse to close.
class TRefusingDialog : public TStandardDialogForm {
 public:
  bool Refuse = false;
  std::vector<QObject*> Clicks;
  // Each sender is recorded. Setting the modal result back to None when Refuse is set and Cancel
  // was the sender is what keeps the dialog open.
  void DlgButtonsClick(QObject* sender) override {
    Clicks.push_back(sender);
    if (Refuse && static_cast<TDlgButton*>(sender)->Kind() == dbkCancel) SetModalResult(TModalResult::None);
  }
};

// The index string sets the row's order, and the expected places put OK, Apply and Cancel from
// left to right. Each button is 74 by 22 with a 6 pixel gap: Cancel ends at 218 + 74 = 292 of 300,
// and the row ends at 170 + 22 = 192 of 200, so both margins are 8.
TEST_F(QtFormsTest, ButtonRowStandsAtTheBottomRight) {
  TStandardDialogForm form;
  form.resize(300, 200);
  form.Buttons().Layout.ButtonIndexes = "021";
  form.Buttons().ScaleAndArrange();
  const struct {
    TDlgButtonKind kind;
    int left;
  } places[] = {{dbkOK, 58}, {dbkApply, 138}, {dbkCancel, 218}};
  for (const auto& p : places) {
    ASSERT_NE(form.Buttons().Button(p.kind), nullptr);
    EXPECT_EQ(form.Buttons().Button(p.kind)->geometry(), QRect(p.left, 170, 74, 22));
  }
  EXPECT_TRUE(form.Buttons().Button(dbkOK)->isDefault());
  EXPECT_EQ(form.Buttons().Button(dbkApply)->text(), "&Apply");
  form.show();
  form.resize(400, 250);
  // The resize reaches the form only through the event loop. After it, Cancel keeps the same
  // margins: 400 - 82 = 318 and 250 - 30 = 220.
  QCoreApplication::processEvents();
  EXPECT_EQ(form.Buttons().Button(dbkCancel)->geometry(), QRect(318, 220, 74, 22));
}

TEST_F(QtFormsTest, EscRunsTheCancelHandlingWhichMayKeepTheDialogOpen) {
  TRefusingDialog form;
  form.Refuse = true;
  form.show();
  // Esc goes through the same handler as a click on Cancel, so the refusal keeps the form visible.
  KeyClick(&form, Qt::Key_Escape);
  EXPECT_TRUE(form.isVisible());
  ASSERT_EQ(form.Clicks.size(), 1u);
  EXPECT_EQ(form.Clicks[0], form.Buttons().Button(dbkCancel));
  // Again: the handler runs again rather than the form closing behind its back.
  form.close();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.Clicks.size(), 2u);
  form.Refuse = false;
  KeyClick(&form, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), int(TModalResult::Cancel));
}

TEST_F(QtFormsTest, OkClosesWithOkAndOtherSendersAcceptToo) {
  TRefusingDialog form;
  form.show();
  form.Buttons().Button(dbkOK)->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), int(TModalResult::Ok));
  EXPECT_EQ(form.Buttons().LastClicked, dbkOK);

  TStandardDialogForm plain;
  QObject list;
  plain.show();
  // A sender that is not one of the row's buttons still accepts the dialog with Ok.
  plain.DlgButtonsClick(&list);
  EXPECT_FALSE(plain.isVisible());
  EXPECT_EQ(plain.result(), int(TModalResult::Ok));
}

TEST_F(QtFormsTest, DialogsHaveTheirOwnFontScaledToTheScreen) {
  struct Case {
    int32_t dpi, pixels;
  };
  // The pixel size grows with the dpi from 11 at 96: 144 dpi is 1.5 times 11, which is 16.5 and
  // rounds to 17, and 192 dpi gives 22. The override is made before each form is built, and the
  // label shows that children take the form's font.
  for (const Case c : {Case{96, 11}, Case{144, 17}, Case{192, 22}}) {
    TScopedOverride dpi(BaseFormsServices().ScreenDpi, [&] { return c.dpi; });
    TStandardDialogForm form;
    auto* child = new QLabel("x", &form);
    EXPECT_EQ(form.font().pixelSize(), c.pixels) << c.dpi;
    EXPECT_EQ(child->font().pixelSize(), c.pixels) << c.dpi;
    EXPECT_EQ(form.font().families().value(0), "MS Sans Serif");
    EXPECT_FALSE(form.font().bold());
  }
}

TEST_F(QtFormsTest, CursorManagerGivesControlsTheProgramsCursors) {
  TCursorManager manager;
  QWidget control;
  control.setCursor(Qt::IBeamCursor);
  // Cursor 0 leaves the control's own cursor unchanged.
  manager.SetControlCursor(control, 0);  // the platform's: left to the caller
  EXPECT_EQ(control.cursor().shape(), Qt::IBeamCursor);
  manager.SetControlCursor(control, 17);
  EXPECT_EQ(control.cursor().shape(), Qt::BitmapCursor);
  const TCursorShape drawn = MakeCursorShape(17);
  EXPECT_EQ(control.cursor().hotSpot(), QPoint(drawn.HotSpot.X, drawn.HotSpot.Y));
  // The pixmap's pixel at the hot spot equals the drawn image's pixel there. The image is stored
  // row by row, so the index is Y times CursorImageSide plus X.
  EXPECT_EQ(control.cursor().pixmap().toImage().pixel(drawn.HotSpot.X, drawn.HotSpot.Y),
            drawn.Image.Pixels[size_t(drawn.HotSpot.Y * CursorImageSide + drawn.HotSpot.X)]);
  // The same pointer comes back each time, and 32 has no cursor.
  EXPECT_EQ(manager.Cursor(17), manager.Cursor(17));  // made once
  EXPECT_EQ(manager.Cursor(32), nullptr);
}

TEST_F(QtFormsTest, HelpShowsTheTopicOfTheActivePage) {
  TQuillmarForm form;
  auto* pages = new QTabWidget(&form);
  pages->addTab(new QWidget, "one");
  pages->addTab(new QWidget, "two");
  pages->setCurrentIndex(1);
  form.show();
  KeyClick(&form, Qt::Key_F1);
  // F1 before any topic is set records nothing.
  EXPECT_TRUE(Topics.empty());  // no topic yet
  form.SetHelpTopic(500);
  EXPECT_TRUE(form.windowFlags() & Qt::WindowContextHelpButtonHint);
  KeyClick(&form, Qt::Key_F1);
  QEvent whatsThis(QEvent::EnterWhatsThisMode);
  QCoreApplication::sendEvent(&form, &whatsThis);
  // The active page's index is added to the topic: page 1 with topic 500 gives 501. F1 and the
  // What's This mode each record it.
  EXPECT_EQ(Topics, (std::vector<int32_t>{501, 501}));
}

TEST_F(QtFormsTest, NumberEditViewFollowsItsModel) {
  QWidget parent;
  auto* edit = new TUpDownEdit(&parent);
  edit->Model().DecimalSeparator = ',';
  edit->Model().SetTailString(" cm");
  edit->Model().Max = 1000;
  edit->Model().SetValue(250);
  // The value is kept in hundredths: 250 is shown as "2,5", with the trailing zero dropped, the
  // chosen separator and the tail string.
  EXPECT_EQ(edit->text(), "2,5 cm");
  parent.show();
  edit->move(10, 20);
  QCoreApplication::processEvents();
  // The arrow button stands 1 pixel to the right of the edit, level with its top. It is placed
  // only once the move has been processed.
  EXPECT_EQ(edit->UpDownButton()->geometry().topLeft(), QPoint(10 + edit->width() + 1, 20));
  edit->setFocus();
  edit->selectAll();
  TypeText(edit, "7,25");
  // Typing "7,25" over the selection is read back as 725 hundredths.
  EXPECT_EQ(edit->Model().Value(), 725);
  KeyClick(edit, Qt::Key_PageDown);
  // PageDown goes down to the next multiple of 100, so 725 becomes 700, which is shown as "7 cm".
  EXPECT_EQ(edit->Model().Value(), 700);  // to the next whole unit below
  EXPECT_EQ(edit->text(), "7 cm");
  edit->setEnabled(false);
  // Disabling and hiding the edit carry over to its arrow button.
  EXPECT_FALSE(edit->UpDownButton()->isEnabled());
  edit->hide();
  EXPECT_FALSE(edit->UpDownButton()->isVisible());
}

TEST_F(QtFormsTest, ThumbDragWithoutLiveScrollOnlyReports) {
  TScrollBar95 bar(Qt::Vertical);
  bar.setRange(0, 100);
  bar.SetAliveScroll(false);
  std::vector<int32_t> drags;
  bar.OnTrackBarDragEvent = [&](int32_t p) { drags.push_back(p); };
  bar.setSliderDown(true);
  // Without live scroll, moving the thumb while it is held down leaves the value at 0.
  bar.setSliderPosition(40);
  EXPECT_EQ(bar.value(), 0);
  bar.setSliderDown(false);
  // Releasing the thumb applies its position and reports it once through OnTrackBarDragEvent.
  EXPECT_EQ(bar.value(), 40);
  EXPECT_EQ(drags, (std::vector<int32_t>{40}));
  EXPECT_EQ(bar.PageSize(), 18);
}

TEST_F(QtFormsTest, GlassBoxShadeButtonsAndEsc) {
  TMessageDlgInfo info;
  info.Text = "Save changes & close?";
  info.DlgType = TMsgDlgType::Confirmation;
  info.Buttons = MsgBtn(mbYes) | MsgBtn(mbNo) | MsgBtn(mbCancel);
  info.BackgroundColor = RGBColor(200, 10, 20);
  info.TextColor = RGBColor(0, 0, 0);
  info.BorderColor = RGBColor(255, 255, 255);
  TGlassForm form(info);
  // The title comes from the dialog type.
  EXPECT_EQ(form.windowTitle(), "Confirmation");
  const TGlassLayout& l = form.Layout();
  EXPECT_EQ(form.size(), QSize(l.ClientWidth, l.ClientHeight));
  QPushButton* yes = form.Button(mbYes);
  QPushButton* cancel = form.Button(mbCancel);
  ASSERT_TRUE(yes && cancel && form.Button(mbNo));
  EXPECT_TRUE(yes->isDefault());
  // Yes is the default button, stands at the layout's button origin, and the buttons run Yes, No,
  // Cancel from left to right.
  EXPECT_EQ(yes->geometry().topLeft(), QPoint(l.ButtonsLeft, l.ButtonsTop));
  EXPECT_LT(yes->x(), form.Button(mbNo)->x());
  EXPECT_LT(form.Button(mbNo)->x(), cancel->x());

  // The shade has the background's own colour, red as red, on every other pixel.
  const QImage shot = form.grab(QRect(0, 0, 4, 4)).toImage();
  // Pixels (1,0) and (0,1) of the grab are checked against the background colour, with its red,
  // green and blue unchanged.
  EXPECT_EQ(shot.pixelColor(1, 0).rgb(), QColor(200, 10, 20).rgb());
  EXPECT_EQ(shot.pixelColor(0, 1).rgb(), QColor(200, 10, 20).rgb());

  form.show();
  // Esc answers Cancel when the box has a Cancel button.
  KeyClick(&form, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), int(TModalResult::Cancel));

  info.Buttons = MsgBtn(mbAbort) | MsgBtn(mbRetry) | MsgBtn(mbIgnore);
  TGlassForm noCancel(info);
  noCancel.show();
  // Clicking a button answers with that button's result, here Ignore.
  noCancel.Button(mbIgnore)->click();
  EXPECT_EQ(noCancel.result(), int(TModalResult::Ignore));
}

// Without a compositing manager the glass box still lets the screen through: it shows what lies
// under it (every other pixel) beside its shade, and it stands centred on the screen once shown.
TEST_F(QtFormsTest, GlassBoxShowsTheScreenUnderItAndStandsCentred) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_TRUE(screen);
  // What the screen shows under the box: a window of one colour over all of it.
  QWidget backdrop(nullptr, Qt::FramelessWindowHint);
  QPalette green = backdrop.palette();
  green.setColor(QPalette::Window, QColor(0, 160, 0));
  backdrop.setPalette(green);
  backdrop.setAutoFillBackground(true);
  backdrop.setGeometry(screen->geometry());
  backdrop.show();
  QCoreApplication::processEvents();

  TMessageDlgInfo info;
  info.Text = "Glass";
  info.DlgType = TMsgDlgType::Warning;
  info.Buttons = MsgBtn(mbOK);
  info.BackgroundColor = RGBColor(200, 10, 20);
  TGlassForm form(info);
  form.show();
  // About 250 ms of event processing gives the window time to be placed and painted before it is
  // measured.
  for (int i = 0; i < 50; ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
  const QRect frame = form.frameGeometry(), area = screen->geometry();
  // The frame's centre may be off from the screen's centre by at most one pixel.
  EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 1) << frame.x() << "," << frame.y();
  EXPECT_LE(std::abs(frame.center().y() - area.center().y()), 1) << frame.x() << "," << frame.y();
  const QImage shown = form.grab(QRect(0, 0, 2, 2)).toImage();
  // Pixels (0,0) and (1,1) show the green backdrop, and (1,0) shows the red shade.
  EXPECT_EQ(shown.pixelColor(0, 0).rgb(), QColor(0, 160, 0).rgb());
  EXPECT_EQ(shown.pixelColor(1, 1).rgb(), QColor(0, 160, 0).rgb());
  EXPECT_EQ(shown.pixelColor(1, 0).rgb(), QColor(200, 10, 20).rgb());
  // The form is done with Ok before the test ends.
  form.done(int(TModalResult::Ok));
}

// Esc or the title bar's close on a box chooses none of its buttons: the answer is Cancel where
// the box has a Cancel button and None elsewhere, never the No of a Yes/No question (which would,
// say, delete the safe copies of the last run), for the toolkit's box and the glass box alike.
TEST_F(QtFormsTest, ABoxClosedWithoutAButtonAnswersCancelOrNone) {
  enum class TClose { Esc, CloseBox };
  // Closes the box that comes up as the user would, once it is shown.
  const auto closeWhenShown = [](TClose how) {
    // The zero timer fires only once the event loop is running inside the box's blocking call, so
    // it finds the box as the active modal widget. An ASSERT that fails there returns only from
    // the lambda.
    QTimer::singleShot(0, [how] {
      QWidget* box = QApplication::activeModalWidget();
      ASSERT_TRUE(box);
      if (how == TClose::CloseBox) {
        box->close();
        return;
      }
      // Esc goes to the focused widget, such as a button, when there is one, and otherwise to the
      // box itself.
      QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : box;
      KeyClick(target, Qt::Key_Escape);
    });
  };
  const struct {
    TMsgButtons buttons;
    TMsgAnswer answer;
  } cases[] = {
      {TMsgButtons::Ok, TMsgAnswer::None},          {TMsgButtons::YesNo, TMsgAnswer::None},
      {TMsgButtons::OkCancel, TMsgAnswer::Cancel},  {TMsgButtons::YesNoCancel, TMsgAnswer::Cancel},
      {TMsgButtons::YesCancel, TMsgAnswer::Cancel}, {TMsgButtons::RetryCancel, TMsgAnswer::Cancel},
      {TMsgButtons::IgnoreCancel, TMsgAnswer::Cancel},
  };
  for (const auto& c : cases) {
    // The mapping is checked on its own first, and then through both kinds of box.
    EXPECT_EQ(ClosedBoxAnswer(c.buttons), c.answer) << int(c.buttons);
    for (TClose how : {TClose::Esc, TClose::CloseBox}) {
      SCOPED_TRACE(std::to_string(int(c.buttons)) + (how == TClose::Esc ? " Esc" : " close box"));
      // The timer is set just before each blocking call, because that call returns only once the
      // box has been closed.
      closeWhenShown(how);
      EXPECT_EQ(RunQtBox("Restore documents?", TMsgKind::Confirmation, c.buttons), c.answer);

      TMessageDlgInfo info;
      info.Text = "Restore documents?";
      info.DlgType = TMsgDlgType::Confirmation;
      info.Buttons = MsgDlgButtonsOf(c.buttons);
      TGlassForm glass(info);
      closeWhenShown(how);
      // The glass box's exec result passes through the same mapping to an answer as the toolkit's
      // box.
      EXPECT_EQ(MsgAnswerOf(TModalResult(glass.exec())), c.answer);
    }
  }
}

TEST_F(QtFormsTest, MergedMenuHoldsEveryMenuBetweenSeparators) {
  QMenu a, b, c;
  std::vector<std::string> shown;
  int chosen = 0;
  for (auto [menu, name] : {std::pair{&a, "a"}, {&b, "b"}, {&c, "c"}}) {
    QObject::connect(menu, &QMenu::aboutToShow, [&shown, name = std::string(name), menu] {
      shown.push_back(name);
      // B1 is disabled here, so the merged copy can show only the state that was set before the
      // merge.
      menu->actions().front()->setEnabled(name != "b");  // updated as it would be before popping up
    });
  }
  QAction* first = a.addAction("A1");
  QObject::connect(first, &QAction::triggered, [&] { ++chosen; });
  QAction* checked = b.addAction("B1");
  checked->setCheckable(true);
  checked->setChecked(true);
  QMenu* sub = c.addMenu("C sub");
  sub->addAction("C1")->setData(42);
  QMenu* const menus[] = {&a, &b, &c};
  QMenu* merged = BuildMergedMenu(menus);
  // Building the merged menu first fires each source's aboutToShow, in the order the menus are
  // given.
  EXPECT_EQ(shown, (std::vector<std::string>{"a", "b", "c"}));
  const QList<QAction*> items = merged->actions();
  // Five items: A1, a separator, B1, a separator and the submenu. Separators go only between
  // menus.
  ASSERT_EQ(items.size(), 5);
  EXPECT_EQ(items[0]->text(), "A1");
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_TRUE(items[2]->isChecked());
  // B1 keeps its check mark and takes on the disabled state set by its handler.
  EXPECT_FALSE(items[2]->isEnabled());
  EXPECT_TRUE(items[3]->isSeparator());
  ASSERT_NE(items[4]->menu(), nullptr);
  // The submenu is carried over with the data on its actions.
  EXPECT_EQ(items[4]->menu()->actions().front()->data().toInt(), 42);
  items[0]->trigger();
  // Triggering the merged item reaches the connection on the source's action.
  EXPECT_EQ(chosen, 1);
  // The merged menu is also reachable afterwards through MergedPopupMenu.
  EXPECT_EQ(MergedPopupMenu(), merged);
}

}  // namespace
