// Full screen as the user meets it: F9 in and out, the menus still there while it lasts.
#include <QMenuBar>
#include <QRect>

#include <gtest/gtest.h>

#include "shell/main_window/main_form.h"
#include "tests/e2e/app_harness.h"

namespace {

constexpr int VkF9 = 0x78;

TEST(FullScreenFollowUpEndToEnd, TheMenuBarStaysWhileFullScreenAndThePlacementComesBack) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TMainForm& main = app.MainWindow();
  main.show();
  app.ProcessEvents();
  const QRect placement = main.geometry();
  app.Key(VkF9);
  ASSERT_TRUE(main.IsFullScreen());
  EXPECT_TRUE(main.isFullScreen());
  EXPECT_TRUE(main.menuBar()->isVisible()) << "the menus stay within reach";
  app.Key(VkF9);
  ASSERT_FALSE(main.IsFullScreen());
  EXPECT_TRUE(main.menuBar()->isVisible());
  EXPECT_EQ(main.geometry(), placement);
}

}  // namespace
