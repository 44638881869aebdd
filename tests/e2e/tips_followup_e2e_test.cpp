// The tips window's flashing text as the user sees it: pictures of the viewer between the main
// window's ticks.
#include <functional>
#include <string>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "editor/command_ids.h"
#include "dialogs/qt/rich_text_viewer_widget.h"
#include "dialogs/qt/tips_form.h"
#include "shell/main_window/main_form.h"
#include "tests/e2e/app_harness.h"

namespace {

void WhenTheTipsWindowShows(std::function<void(TAdviseForm&)> act) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* tips = dynamic_cast<TAdviseForm*>(QApplication::activeModalWidget());
    if (!tips) return;
    timer->stop();
    timer->deleteLater();
    act(*tips);
  });
  timer->start(5);
}

// Pixels of the tip's own red text (the bulb and the header hold none of that red).
int RedPixelsOf(TRichViewer& viewer) {
  const QImage image = viewer.grab().toImage().convertToFormat(QImage::Format_RGB32);
  int red = 0;
  for (int y = viewer.Header + viewer.Margin; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == qRgb(255, 0, 0)) ++red;
  return red;
}

TEST(TipsFollowUpEndToEnd, FlashingRedTextIsShownForSevenTicksAndHiddenForThree) {
  e2e::TAppHarness h({"-dls", "-dss", "-nsp"});
  TMainForm& main = h.MainWindow();
  bool sawTip = false;
  WhenTheTipsWindowShows([&](TAdviseForm& tips) {
    // The tip that flashes a red warning.
    for (int i = 0; i < 400 && tips.Model().Current().Text.find("^f^R") == std::string::npos; ++i)
      tips.NextButton()->click();
    sawTip = tips.Model().Current().Text.find("^f^R") != std::string::npos;
    if (sawTip) {
      ASSERT_TRUE(main.TickerCallback);
      TRichViewer& viewer = *tips.Viewer();
      // Count from a shown phase.
      while (viewer.FlashHidden()) main.TickerCallback();
      int shownTicks = 0;
      while (!viewer.FlashHidden() && shownTicks < 20) {
        EXPECT_GT(RedPixelsOf(viewer), 0) << "tick " << shownTicks;
        main.TickerCallback();
        ++shownTicks;
      }
      EXPECT_EQ(RedPixelsOf(viewer), 0) << "the flashing text is hidden";
      int hiddenTicks = 0;
      while (viewer.FlashHidden() && hiddenTicks < 20) {
        EXPECT_EQ(RedPixelsOf(viewer), 0);
        main.TickerCallback();
        ++hiddenTicks;
      }
      EXPECT_EQ(hiddenTicks, 3);
      EXPECT_GT(RedPixelsOf(viewer), 0) << "shown again";
      // A full cycle from the change back to shown: 7 ticks shown, then hidden again.
      int again = 0;
      while (!viewer.FlashHidden() && again < 20) {
        main.TickerCallback();
        ++again;
      }
      EXPECT_EQ(again, 7);
    }
    tips.reject();
  });
  h.Execute(cmd::Tips);
  EXPECT_TRUE(sawTip) << "a tip with flashing red text";
}

}  // namespace
