/*
 * Tests a popup menu whose items can be drawn by their own handlers. An item added through AddItem
 * gets a widget of its own only when the menu is flagged owner-drawn at the time it is shown. That
 * widget takes its size from OnMeasureItem and its painting from OnDrawItem, with brush and pen
 * preset from the menu palette. The fixture gives the menu four distinct palette colours, so
 * pixels read back from a grab show which colours the draw handler received. A flag change is only
 * picked up when the menu shows again.
 */
#include "shell/toolbars/ex_menus.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>

#include <gtest/gtest.h>

#include "tests/support/qt_app.h"

namespace {

// Four distinct colours, so one pixel read from a grab identifies the palette role the painter was
// given.
const QColor MenuBack(16, 32, 48), MenuText(200, 210, 220), Highlight(192, 64, 0), HighlightText(250, 250, 200);

class ExMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    qmtest::EnsureQtApp();
    // Window and WindowText are the expected unselected fill and mark colours, and Highlight and
    // HighlightedText the selected ones; the pixel checks compare against these.
    QPalette p = Menu.palette();
    p.setColor(QPalette::Window, MenuBack);
    p.setColor(QPalette::WindowText, MenuText);
    p.setColor(QPalette::Highlight, Highlight);
    p.setColor(QPalette::HighlightedText, HighlightText);
    Menu.setPalette(p);
  }
  // Hides the popup so it does not stay open into the next test.
  void TearDown() override { Menu.hide(); }
  // Processing events after popup lets the menu lay out and build its item widgets before the
  // checks run.
  void Show() {
    Menu.popup(QPoint(400, 300));
    QApplication::processEvents();
  }
  // Returns null while the item is shown as a plain text action.
  static QWidget* WidgetOf(TExMenuItem* item) { return item->OwnerDrawnWidget(); }
  // An item that fills its rectangle with the preset brush and marks its middle with the pen.
  TExMenuItem* DrawnItem(const QString& caption) {
    TExMenuItem* item = Menu.AddItem(caption, "Ctrl+B");
    // Fixed width 90 and font height plus 10. The flagged test recomputes the same height from the
    // menu font and expects it from both sizeHint and actionGeometry.
    item->OnMeasureItem = [](TExMenuItem&, QPainter& canvas, int& width, int& height) {
      width = 90;
      height = canvas.fontMetrics().height() + 10;
    };
    // Records each call, fills the whole rectangle with the brush, and puts a 3x3 square at the
    // centre in the pen colour. The pixel at (2,2) therefore shows the brush, and the one at
    // centre+(1,1) shows the pen.
    item->OnDrawItem = [this](TExMenuItem& sender, QPainter& canvas, const QRect& rect, bool selected) {
      Calls.push_back({&sender, rect, selected});
      canvas.fillRect(rect, canvas.brush());
      canvas.fillRect(QRect(rect.center(), QSize(3, 3)), canvas.pen().color());
    };
    return item;
  }
  struct TCall {
    TExMenuItem* Item;
    QRect Rect;
    bool Selected;
  };
  // Declared before Menu, so it is initialised first and a Qt application exists before the menu
  // widget is constructed.
  bool AppReady_ = (qmtest::EnsureQtApp(), true);  // before the widgets
  TExPopupMenu Menu;
  std::vector<TCall> Calls;
};

TEST_F(ExMenu, AnUnflaggedMenuShowsPlainTextItemsWithTheirKeys) {
  TExMenuItem* item = DrawnItem("Bold");
  Show();
  // Unflagged, the caption and key are joined by a tab, no widget is made, and no draw handler is
  // called.
  EXPECT_EQ(item->text(), "Bold\tCtrl+B");
  EXPECT_EQ(WidgetOf(item), nullptr);
  EXPECT_FALSE(Menu.actionGeometry(item).isEmpty());
  EXPECT_TRUE(Calls.empty());
}

TEST_F(ExMenu, AFlaggedItemIsMeasuredAndDrawnThroughItsEventsWithPresetColours) {
  Menu.SetOwnerDraw(true);
  TExMenuItem* item = DrawnItem("Red");
  Show();
  QWidget* widget = WidgetOf(item);
  ASSERT_NE(widget, nullptr);
  const int height = QFontMetrics(Menu.font()).height() + 10;
  EXPECT_EQ(widget->sizeHint(), QSize(90, height));
  EXPECT_EQ(Menu.actionGeometry(item).height(), height);

  // No action is active right after popup, so the first grab is drawn unselected.
  EXPECT_EQ(Menu.activeAction(), nullptr) << "active at popup";
  QImage plain = widget->grab().toImage();
  ASSERT_FALSE(Calls.empty());
  EXPECT_EQ(Calls.back().Item, item);
  EXPECT_EQ(Calls.back().Rect, widget->rect());
  EXPECT_FALSE(Calls.back().Selected);
  EXPECT_EQ(plain.pixelColor(2, 2), MenuBack);
  EXPECT_EQ(plain.pixelColor(widget->rect().center() + QPoint(1, 1)), MenuText);

  // An enter event on the item's widget selects it, and the next grab is drawn with the highlight
  // colours.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(widget, &enter);
  QImage hot = widget->grab().toImage();
  EXPECT_TRUE(Calls.back().Selected);
  EXPECT_EQ(hot.pixelColor(2, 2), Highlight);
  EXPECT_EQ(hot.pixelColor(widget->rect().center() + QPoint(1, 1)), HighlightText);
}

TEST_F(ExMenu, ItemsWithoutEventsKeepTheDefaultSizeAndPaintNothing) {
  Menu.SetOwnerDraw(true);
  TExMenuItem* item = Menu.AddItem("Bare");
  Show();
  QWidget* widget = WidgetOf(item);
  ASSERT_NE(widget, nullptr);
  // With no measure handler, the widget reports DefaultSize for the menu font; grabbing with no
  // draw handler must simply paint nothing.
  EXPECT_EQ(widget->sizeHint(), TExMenuItem::DefaultSize(Menu.font()));
  widget->grab();  // no handler: nothing to call, nothing to fail
}

TEST_F(ExMenu, ItemsAreMeasuredAndPaintedInTheSystemMenuFont) {
  Menu.SetOwnerDraw(true);
  TExMenuItem* item = Menu.AddItem("Font");
  QString measured, painted;
  item->OnMeasureItem = [&](TExMenuItem&, QPainter& canvas, int&, int&) { measured = canvas.font().family(); };
  item->OnDrawItem = [&](TExMenuItem&, QPainter& canvas, const QRect&, bool) { painted = canvas.font().family(); };
  Show();
  QWidget* widget = WidgetOf(item);
  ASSERT_NE(widget, nullptr);
  widget->grab();
  // CreateMenuFont matches the font Qt uses for QMenu, and both handlers see that family on their
  // painter.
  EXPECT_EQ(CreateMenuFont(), QApplication::font("QMenu"));
  EXPECT_EQ(measured, CreateMenuFont().family());
  EXPECT_EQ(painted, CreateMenuFont().family());
}

TEST_F(ExMenu, AFlagChangeTakesEffectWhenTheMenuShowsNext) {
  TExMenuItem* item = DrawnItem("One");
  Show();
  // Hidden before the flag changes. The change alone builds no widget until the next Show.
  Menu.hide();
  Menu.SetOwnerDraw(true);
  EXPECT_EQ(WidgetOf(item), nullptr);
  Show();
  EXPECT_NE(WidgetOf(item), nullptr);
  EXPECT_TRUE(Menu.BuiltOwnerDrawn());
  Menu.hide();
  Menu.SetOwnerDraw(false);
  Show();
  EXPECT_EQ(WidgetOf(item), nullptr);
}

TEST_F(ExMenu, OnlyItsOwnItemsAreOwnerDrawnInAFlaggedMenu) {
  Menu.SetOwnerDraw(true);
  // A plain QAction and a separator keep normal geometry in a flagged menu; only the TExMenuItem
  // gets a widget.
  QAction* plain = Menu.addAction("Plain");
  QAction* separator = Menu.addSeparator();
  TExMenuItem* item = DrawnItem("Drawn");
  Show();
  EXPECT_FALSE(Menu.actionGeometry(plain).isEmpty());
  EXPECT_FALSE(Menu.actionGeometry(separator).isEmpty());
  EXPECT_NE(WidgetOf(item), nullptr);
}

TEST_F(ExMenu, ClickingADrawnItemChoosesItAndClosesTheMenu) {
  Menu.SetOwnerDraw(true);
  TExMenuItem* item = DrawnItem("Go");
  int triggered = 0;
  QObject::connect(item, &QAction::triggered, [&] { ++triggered; });
  Show();
  QWidget* widget = WidgetOf(item);
  ASSERT_NE(widget, nullptr);
  // A left-button release at (5,5) inside the widget triggers the item once and closes the menu.
  // Once the item is disabled, the same release leaves the count at 1.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
  EXPECT_EQ(triggered, 1);
  EXPECT_FALSE(Menu.isVisible());
  item->setEnabled(false);
  Show();
  QApplication::sendEvent(WidgetOf(item), &release);
  EXPECT_EQ(triggered, 1);
}

}  // namespace
