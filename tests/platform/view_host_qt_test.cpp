// The Qt view host offscreen: the engine paints only what waits to be painted, scrolling keeps
// the pixels it can, our caret and overlay invert over the content without changing it, and a
// click beside a scroll bar's thumb moves by the large change.
#include "platform/qt/view_host_qt.h"

#include <QScrollBar>

#include <gtest/gtest.h>

#include "tests/support/qt_app.h"

namespace {

struct QtHost {
  QtHost() {
    Host.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Host.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Host.setFrameShape(QFrame::NoFrame);
    Host.resize(200, 100);
    Host.PaintHandler = [this](ICanvas& c, const TRegion& r) {
      Painted.push_back(r.Bounds());
      // Each row coloured by its number in the document, so that moved pixels can be told.
      for (const TRect& rect : r.Rects())
        for (int32_t y = rect.Top; y < rect.Bottom; ++y)
          c.FillRect({rect.Left, y, rect.Right, y + 1}, RGBColor(uint8_t(y + Offset), 0, 0));
    };
  }
  int Red(int x, int y) { return qRed(Host.Shown().pixel(x, y)); }
  QApplication& App = qmtest::EnsureQtApp();
  TQtViewHost Host;
  std::vector<TRect> Painted;
  int32_t Offset = 0;
};

TEST(QtViewHost, PaintsAllOnceThenOnlyTheStripAScrollUncovers) {
  QtHost h;
  h.Host.InvalidateAll();
  h.Host.UpdateNow();
  ASSERT_EQ(h.Painted.size(), 1u);
  EXPECT_EQ(h.Painted[0], (TRect{0, 0, h.Host.ClientWidth(), h.Host.ClientHeight()}));
  h.Painted.clear();
  // The view scrolls down by 10: the content moves up and the bottom strip is painted.
  h.Offset = 10;
  h.Host.ScrollContent(0, -10);
  h.Host.UpdateNow();
  ASSERT_EQ(h.Painted.size(), 1u);
  const int32_t ch = h.Host.ClientHeight();
  EXPECT_EQ(h.Painted[0], (TRect{0, ch - 10, h.Host.ClientWidth(), ch}));
  for (const int y : {0, 40, ch - 11, ch - 10, ch - 1}) EXPECT_EQ(h.Red(5, y), (y + 10) & 255) << y;
  // Showing a rectangle again paints nothing new.
  h.Painted.clear();
  h.Host.RepaintNow({0, 0, 50, 50});
  EXPECT_TRUE(h.Painted.empty());
}

TEST(QtViewHost, CaretAndOverlayInvertOverTheContent) {
  QtHost h;
  h.Host.InvalidateAll();
  h.Host.UpdateNow();
  h.Host.CreateCaret(2, 10);
  h.Host.SetCaretPosition(20, 30);
  EXPECT_EQ(h.Red(20, 30), 30);
  h.Host.ShowCaret(true);
  EXPECT_TRUE(h.Host.CaretDrawn());
  EXPECT_EQ(h.Red(20, 30), 255 - 30) << h.Host.ClientHeight();
  EXPECT_EQ(h.Red(22, 30), 30);
  h.Host.BlinkStep();
  EXPECT_EQ(h.Red(20, 30), 30);
  h.Host.BlinkStep();
  // A bitmap caret inverts where its bitmap is white only.
  TImageData bits{2, 1, {0xFFFFFFFFu, 0xFF000000u}};
  h.Host.CreateBitmapCaret(bits);
  h.Host.SetCaretPosition(40, 50);
  h.Host.ShowCaret(true);
  EXPECT_EQ(h.Red(40, 50), 255 - 50);
  EXPECT_EQ(h.Red(41, 50), 50);
  // The canvas keeps the plain content under both.
  EXPECT_EQ(qRed(static_cast<TQtImageCanvas*>(h.Host.WindowCanvas())->Image().pixel(40, 50)), 50);
  h.Host.ToggleOverlay({60, 60, 70, 70});
  EXPECT_EQ(h.Red(65, 65), 255 - 65);
  h.Host.ToggleOverlay({60, 60, 70, 70});
  EXPECT_EQ(h.Red(65, 65), 65);
}

TEST(QtViewHost, WindowPixelsShowTheCaretAndOverlaysOverTheCanvas) {
  QtHost h;
  h.Host.InvalidateAll();
  h.Host.UpdateNow();
  h.Host.CreateCaret(2, 10);
  h.Host.SetCaretPosition(20, 30);
  h.Host.ShowCaret(true);
  // Two overlays that overlap, and the caret apart from them: what the window paints, not the
  // host's own composed copy.
  h.Host.ToggleOverlay({60, 20, 80, 40});
  h.Host.ToggleOverlay({70, 30, 90, 50});
  const QImage shown = h.Host.viewport()->grab().toImage();
  ASSERT_FALSE(shown.isNull());
  const struct {
    int X, Y;
    bool Inverted;
  } cases[] = {
      {20, 30, true},  {21, 39, true},  {22, 30, false}, {20, 40, false},  // the caret's edges
      {65, 25, true},  {85, 45, true},                                     // one overlay each
      {75, 35, false},                                                     // both: inverted twice
      {5, 5, false},   {95, 55, false}, {150, 90, false},                  // plain content
  };
  for (const auto& c : cases)
    EXPECT_EQ(qRed(shown.pixel(c.X, c.Y)), c.Inverted ? 255 - c.Y : c.Y) << c.X << "," << c.Y;
}

TEST(QtViewHost, ScrollBarsTakeTheExtentAndPageByTheLargeChange) {
  QtHost h;
  h.Host.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  std::vector<int32_t> moves;
  h.Host.UserScroll = [&](TScrollAxis axis, int32_t pos) {
    if (axis == TScrollAxis::Vertical) moves.push_back(pos);
  };
  const int32_t ch = h.Host.ClientHeight();
  h.Host.SetScrollBar(TScrollAxis::Vertical, 100, 1000, 37);
  QScrollBar* bar = h.Host.verticalScrollBar();
  EXPECT_EQ(bar->maximum(), 1000 - ch);
  EXPECT_EQ(bar->value(), 100);
  EXPECT_TRUE(moves.empty());  // the program's own settings are not reported back
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0], 137);
}

}  // namespace
