// The about box and the splash window: the click sequence, the credits panel's colours and the
// picture's frame, painted offscreen.
#include <algorithm>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "foundation/messages.h"
#include "dialogs/about.h"
#include "dialogs/qt/about_form.h"
#include "tests/support/qt_app.h"

namespace {

TEST(AboutModel, FirstClickTakesTheCreditsAwayTheNextCloses) {
  TAboutModel model;
  EXPECT_TRUE(model.CreditsShown());
  // The first click only hides the credits and returns false, so the box stays open; the second
  // click returns true.
  EXPECT_FALSE(model.Click());
  EXPECT_FALSE(model.CreditsShown());
  EXPECT_TRUE(model.Click());
}

TEST(AboutModel, CreditsColourFollowsTheScreenDepth) {
  // The panel colour depends on the screen depth: 24 bits gives 0x465A78, 8 bits gives 0x4020A0.
  EXPECT_EQ(CreditsBackground(24), 0x465A78u);
  EXPECT_EQ(CreditsBackground(8), 0x4020A0u);
  // With an empty version string the text is message 50000 formatted with that empty string.
  EXPECT_EQ(AboutVersionText(""), FormatMsg(50000, {""}));
}

TEST(AboutForm, EscAndClicksStepThroughTheBox) {
  qmtest::EnsureQtApp();
  TAboutForm form("1.0.3.66", 8);
  // At depth 8 the panel base is 64, 32, 160, which is 0x4020A0 split into its channels.
  EXPECT_EQ(form.Credits()->palette().color(QPalette::Base), QColor(64, 32, 160));
  // The panel starts 25 pixels in from each side (hence width minus 50), at a top of 245, and is
  // 80 pixels tall.
  EXPECT_EQ(form.Credits()->geometry(), QRect(25, 245, form.width() - 50, 80));
  EXPECT_FALSE(form.Credits()->toPlainText().isEmpty());
  QImage image(form.size(), QImage::Format_RGB32);
  form.render(&image);
  // The navy frame around the picture, and the aqua one around the panel.
  EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 128));
  EXPECT_EQ(image.pixelColor(form.width() - 1, form.height() - 1), QColor(0, 0, 128));
  // One pixel left of and above the panel's corner at 25, 245 lies its aqua frame.
  EXPECT_EQ(image.pixelColor(24, 244), QColor(0, 255, 255));
  form.show();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&form, &esc);
  // Esc does what the first click does: it hides the credits and keeps the box open.
  EXPECT_FALSE(form.Model().CreditsShown());
  EXPECT_TRUE(form.Credits()->isHidden());
  EXPECT_TRUE(form.isVisible());
  QMouseEvent click(QEvent::MouseButtonPress, QPointF(100, 100), QPointF(100, 100), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&form, &click);
  // The next click closes the box as accepted.
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), int(QDialog::Accepted));
}

TEST(SplashWindow, TheNoticeStandsClearBelowTheCreditsPanel) {
  qmtest::EnsureQtApp();
  const QImage picture = SplashPicture();
  ASSERT_FALSE(picture.isNull());
  QImage image = picture.copy();
  QPainter p(&image);
  PaintSplash(p, picture);
  p.end();
  // The notice is the only pure white below the panel's top; the panel and its frame end at
  // CreditsTop + CreditsHeight.
  int top = image.height(), bottom = -1;
  // The scan starts one row above the panel so that the frame's top row is included. The notice's
  // white must begin below CreditsTop + CreditsHeight and end above the last row, where the frame
  // is.
  for (int y = CreditsTop - 1; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == qRgb(255, 255, 255)) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_GE(bottom, 0) << "no notice drawn";
  EXPECT_GE(top, CreditsTop + CreditsHeight + 1) << "the notice runs under the credits panel";
  EXPECT_LT(bottom, image.height() - 1) << "the notice runs into the frame";
}

TEST(SplashWindow, IsOurPictureWithItsFrame) {
  qmtest::EnsureQtApp();
  const QImage picture = SplashPicture();
  ASSERT_FALSE(picture.isNull());
  ShowSplashWindow();
  ASSERT_NE(SplashWindow(), nullptr);
  EXPECT_EQ(SplashWindow()->size(), picture.size());
  QImage image(picture.size(), QImage::Format_RGB32);
  SplashWindow()->render(&image);
  // The navy frame shows at the left edge, halfway down.
  EXPECT_EQ(image.pixelColor(0, image.height() / 2), QColor(0, 0, 128));
  ReleaseSplashWindow();
  // Releasing the splash window leaves no window behind.
  EXPECT_EQ(SplashWindow(), nullptr);
}

}  // namespace
