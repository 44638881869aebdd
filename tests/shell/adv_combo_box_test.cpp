/*
 * Drives the advanced combo box and its hint window on a live, shown widget. The checks cover how
 * wide the drop-down list opens, arrow keys opening the list instead of stepping, which selections
 * count as a change, and where and what the hint paints. The fixture installs callbacks that
 * record fired events, close-ups and changes, so each test drives the box with keys, popup calls
 * or emitted signals and then reads those counters. Hint placement is checked separately as a pure
 * function of the box, list and hint widths against a fixed screen rectangle.
 */
#include "shell/toolbars/adv_combo_box.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>

#include <gtest/gtest.h>

#include "tests/support/qt_app.h"

namespace {

class AdvComboBox : public ::testing::Test {
 protected:
  // Every test starts from a 60-pixel-wide box that is already shown, which the width cases rely
  // on as their lower bound.
  void SetUp() override {
    qmtest::EnsureQtApp();
    Box.resize(60, 24);
    // Events, CloseUps and Changes only grow, so each test reads totals since its own SetUp.
    Box.FireEvent = [this](int32_t e) { Events.push_back(e); };
    Box.OnCloseUp = [this] { ++CloseUps; };
    Box.OnChange = [this] { ++Changes; };
    Box.show();
  }
  // Closes any list a test left open so the popup does not outlive the fixture.
  void TearDown() override { Box.hidePopup(); }
  // Sends the key straight to the box as an unmodified press, with no release event.
  void Key(int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&Box, &press);
  }
  // Members are initialised in declaration order, so this runs before Box is constructed and a
  // QApplication exists for the widget.
  bool AppReady_ = (qmtest::EnsureQtApp(), true);  // before the widgets
  TAdvComboBox Box;
  std::vector<int32_t> Events;
  int CloseUps = 0, Changes = 0;
};

// The width is the larger of the box's own 60 pixels and the widest item plus ExtraWidth. For "8"
// and "10", narrow text plus 12 stays under 60, so 60 wins. With the wide name, its advance plus
// 12 wins, and with ExtraWidth 0 the result is the bare advance.
TEST_F(AdvComboBox, TheListOpensAsWideAsItsWidestItem) {
  const QFontMetrics metrics(Box.font());
  const QString wide = "Times New Roman Bold Condensed";
  const int scrollBar = Box.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &Box);
  struct {
    QStringList Items;
    int Extra;
    int Expected;
  } cases[] = {
      {{"8", "10"}, 12, 60},  // never narrower than the box
      {{"8", wide}, 12, metrics.horizontalAdvance(wide) + 12},
      {{wide}, 0, metrics.horizontalAdvance(wide)},
  };
  // Clearing between cases keeps the previous case's widest item from setting the width.
  for (const auto& c : cases) {
    Box.clear();
    Box.addItems(c.Items);
    Box.ExtraWidth = c.Extra;
    EXPECT_EQ(Box.DropDownWidth(), c.Expected) << c.Items.join(",").toStdString();
  }
  Box.clear();
  // Thirty items against 25 visible rows means the list scrolls, so the scroll bar's extent is
  // added on top of the widest item plus 12.
  for (int i = 0; i < 30; ++i) Box.addItem(i == 7 ? wide : QString::number(i));
  Box.setMaxVisibleItems(25);
  Box.ExtraWidth = 12;
  EXPECT_EQ(Box.DropDownWidth(), metrics.horizontalAdvance(wide) + 12 + scrollBar);
}

// Down and Up open the list but leave the current index at 1. Opening by key fires exactly one
// event and reports no change, while closing counts one close-up.
TEST_F(AdvComboBox, ArrowKeysOpenTheListInsteadOfStepping) {
  Box.addItems({"a", "b", "c"});
  Box.setCurrentIndex(1);
  Key(Qt::Key_Down);
  EXPECT_TRUE(Box.DroppedDown());
  EXPECT_EQ(Box.currentIndex(), 1);
  EXPECT_EQ(Events, std::vector<int32_t>{410});
  Box.hidePopup();
  EXPECT_FALSE(Box.DroppedDown());
  EXPECT_EQ(CloseUps, 1);
  Key(Qt::Key_Up);
  EXPECT_TRUE(Box.DroppedDown());
  EXPECT_EQ(Box.currentIndex(), 1);
  EXPECT_EQ(Changes, 0);
}

// Only Enter in the open list, or Enter in the editable line, counts as a change. IgnoreNextChange
// swallows exactly one such change and then clears itself, Escape closes with no change, and an
// activated signal emitted from outside the list is neither a change nor a choice.
TEST_F(AdvComboBox, OnlyAChoiceInTheOpenListOrEnterIsAChangeUnlessTheNextIsIgnored) {
  Box.addItems({"a", "b"});
  std::vector<int> chosen;
  Box.OnItemChosen = [&](int index) { chosen.push_back(index); };
  // Opens the list, moves its current row, sends the key to the list view itself, and then
  // processes pending events so that closing and reporting finish before the counters are read.
  auto listKey = [&](int row, int key) {
    Box.showPopup();
    Box.view()->setCurrentIndex(Box.model()->index(row, 0));
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(Box.view(), &press);
    QCoreApplication::processEvents();
  };
  listKey(1, Qt::Key_Return);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(chosen, std::vector<int>{1});
  // The row-0 choice that follows is not counted, and the flag is false again afterwards.
  Box.IgnoreNextChange = true;
  listKey(0, Qt::Key_Return);
  EXPECT_EQ(Changes, 1);
  EXPECT_FALSE(Box.IgnoreNextChange);
  listKey(0, Qt::Key_Escape);
  EXPECT_FALSE(Box.DroppedDown());
  // The toolkit's own reports away from the list (the focus leaving a box whose text names an
  // item, the wheel) are no choice.
  emit Box.activated(1);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(chosen, std::vector<int>{1});
  listKey(0, Qt::Key_Return);
  EXPECT_EQ(Changes, 2);
  EXPECT_EQ(chosen, (std::vector<int>{1, 0}));

  // Once the box is editable, Enter in its line edit counts as the third change even though
  // "typed" names no item.
  Box.setEditable(true);
  Box.lineEdit()->setText("typed");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(Box.lineEdit(), &enter);
  EXPECT_EQ(Changes, 3);
  EXPECT_EQ(Box.count(), 2);  // the text is the owner's to act on, not a new item
}

// The hint goes at the list's right edge and the box's bottom when it fits, otherwise at the box's
// left edge minus the hint width. Box 100..220 with list 200 gives x 300 and y 50+24=74, and
// 300+350 fits in 1000. At 500 with list 200, 700+300 ends at exactly 1000, which still fits. With
// list 201, 701+300 overflows, so x is 500-300=200.
TEST(ComboBoxHint, GoesRightOfTheListOrLeftOfTheBoxAtTheScreenEdge) {
  const QRect screen(0, 0, 1000, 800);
  struct {
    QRect Box;
    int DropWidth, HintWidth;
    QPoint Expected;
  } cases[] = {
      {QRect(100, 50, 120, 24), 200, 350, QPoint(300, 74)},
      {QRect(500, 50, 120, 24), 200, 300, QPoint(700, 74)},  // ends exactly at the edge
      {QRect(500, 50, 120, 24), 201, 300, QPoint(200, 74)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TComboBoxHint::Placement(c.Box, c.DropWidth, c.HintWidth, screen), c.Expected) << c.DropWidth;
}

// The hint follows the list. It appears when the list opens, unless Enabled returns false, and
// takes the 50 and 300 given as its height and width and the colour from Background as its window
// colour. While open, it paints the highlighted row, or the current row before any highlight.
TEST_F(AdvComboBox, TheHintPaintsTheItemUnderTheMouseWhileTheListIsOpen) {
  Box.addItems({"Arial", "Courier", "Verdana"});
  Box.setCurrentIndex(2);
  std::vector<int> painted;
  bool enabled = true;
  auto* hint = new TComboBoxHint(
      Box, [&](TComboBoxHint&, QPainter&, int index) { painted.push_back(index); }, 50, 300);
  hint->Enabled = [&] { return enabled; };
  hint->Background = [] { return QColor(1, 2, 3); };
  // LastIndex is -1 before the list has ever opened and again after it closes.
  EXPECT_EQ(hint->LastIndex(), -1);
  Box.showPopup();
  ASSERT_TRUE(hint->isVisible());
  EXPECT_EQ(hint->size(), QSize(300, 50));
  EXPECT_EQ(hint->palette().color(QPalette::Window), QColor(1, 2, 3));
  // grab forces a paint, so the callback's last index shows what the hint drew.
  hint->grab();
  EXPECT_EQ(painted.back(), 2);
  emit Box.highlighted(0);
  EXPECT_EQ(hint->LastIndex(), 0);
  hint->grab();
  EXPECT_EQ(painted.back(), 0);
  Box.hidePopup();
  EXPECT_FALSE(hint->isVisible());
  EXPECT_EQ(hint->LastIndex(), -1);
  // Enabled is asked each time the list opens, so turning it off keeps the next opening from
  // showing the hint.
  enabled = false;
  Box.showPopup();
  EXPECT_FALSE(hint->isVisible());
}

}  // namespace
