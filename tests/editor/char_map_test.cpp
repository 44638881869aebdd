// The character map's Qt control offscreen (the model's tests: tests/editor_models/).
#include "editor/char_map.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "platform/fake/canvas_fake.h"
#include "platform/fake/font_backend_fake.h"
#include "platform/key_input.h"
#include "platform/qt/font_backend_qt.h"
#include "platform/system_colors.h"
#include "foundation/font_manager.h"
#include "foundation/services.h"
#include "editor/qt/char_map_widget.h"
#include "tests/support/qt_app.h"

namespace {

// Codes by row and column, as the model's tests write them.
constexpr int32_t Code(int32_t row, int32_t column) { return 32 + row * 28 + column; }

// The control offscreen: a press magnifies, keys walk, a double-click reports, focus loss ends
// the magnification, and the picture shows the magnified cell in the highlight colour.
TEST(CharMapWidget, PressKeysAndDoubleClickReachTheModel) {
  qmtest::EnsureQtApp();
  TQtFontBackend backend;
  TCharMapWidget w(nullptr, 96);
  TCharMap& map = w.Model();
  map.FontBackend = &backend;
  map.FontName = "Liberation Sans";
  w.RecreateFonts();
  EXPECT_EQ(w.size(), QSize(map.ControlWidth(), map.ControlHeight()));
  int doubleClicks = 0;
  map.OnDblClick = [&](TCharMap&) { ++doubleClicks; };
  w.show();

  // Code(1, 2) is 32 + 28 + 2 = 62; a press 4 pixels inside that cell's top-left corner selects
  // it, magnifies it and captures the mouse.
  const TRect cell = map.CellRect(Code(1, 2));
  const QPointF at(cell.Left + 4, cell.Top + 4);
  QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &press);
  EXPECT_EQ(map.Selected(), Code(1, 2));
  EXPECT_TRUE(map.Magnified());
  EXPECT_TRUE(map.MouseCaptured());
  // A y of 900 lies below the grid; with the left button still held, the selection follows down
  // column 2 to row 7, which is 32 + 196 + 2 = 230.
  const QPointF below(cell.Left + 4, 900);
  QMouseEvent move(QEvent::MouseMove, below, w.mapToGlobal(below), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &move);
  EXPECT_EQ(map.Selected(), Code(7, 2));
  QMouseEvent release(QEvent::MouseButtonRelease, below, w.mapToGlobal(below), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(&w, &release);
  EXPECT_FALSE(map.MouseCaptured());

  // From row 7, Page Up lands on row 0 of the same column; the magnification from the press
  // outlasts the release and both keys.
  QKeyEvent pageUp(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
  QApplication::sendEvent(&w, &pageUp);
  EXPECT_EQ(map.Selected(), Code(0, 2));
  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QApplication::sendEvent(&w, &left);
  EXPECT_EQ(map.Selected(), Code(0, 1));
  EXPECT_TRUE(map.Magnified());

  // 'W' is selected magnified so that the grabbed picture holds its magnified rectangle.
  w.SetSelected('W', true);
  const QImage picture = w.grab().toImage();
  const TRect mag = map.MagnifiedRect('W');
  // The colour value is unpacked with red in the low byte, green in the next and blue in the
  // third.
  auto colorOf = [](uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); };
  EXPECT_EQ(picture.pixelColor(mag.Left + 2, mag.Top + 2), colorOf(GetSysColor(13)));
  EXPECT_EQ(picture.pixelColor(mag.Left, mag.Top), QColor(0, 0, 0));  // its frame
  int glyphPixels = 0;
  // Only pixels inside the one-pixel frame are counted, so the frame itself never adds to the
  // glyph's count.
  for (int y = mag.Top + 1; y < mag.Bottom - 1; ++y)
    for (int x = mag.Left + 1; x < mag.Right - 1; ++x) glyphPixels += picture.pixelColor(x, y) == colorOf(GetSysColor(14));
  EXPECT_GT(glyphPixels, 20);  // the big "W" in the highlight's text colour

  // The double-click at the first cell is reported once, selects Code(1, 2) again and ends the
  // magnification.
  QMouseEvent dbl(QEvent::MouseButtonDblClick, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &dbl);
  EXPECT_EQ(doubleClicks, 1);
  EXPECT_EQ(map.Selected(), Code(1, 2));
  EXPECT_FALSE(map.Magnified());

  // The cell is magnified again so that the focus loss has a magnification to end.
  map.SetSelected(50, true);
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(&w, &out);
  EXPECT_FALSE(map.Magnified());
}

}  // namespace
