/*
 * Checks the picture preview beside the open-picture file dialog, from plain helper functions up
 * to the real Qt form. The size text and box fitting are tested as pure functions. TPicturePreview
 * is given real files written to a temp folder. The form test emits the dialog's currentChanged
 * signal and reads back the panel's label, preview button and painted box. The preview window is
 * checked through the panel's RunWindow hook, which receives the dialog in place of running it.
 */
#include <fstream>
#include <string>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

#include "dialogs/file_dialogs.h"
#include "dialogs/picture_dialogs.h"
#include "dialogs/qt/picture_dialogs_form.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"

namespace {

// Writes a solid w by h PNG and returns its path; a failed save fails the current test without
// stopping it.
std::string WritePng(const std::string& folder, const std::string& name, int w, int h, QColor color) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  const std::string path = folder + "/" + name;
  EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
  return path;
}

// Writes raw bytes, so a file can hold any content under any extension.
std::string WriteBytes(const std::string& folder, const std::string& name, const std::string& bytes) {
  const std::string path = folder + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

}  // namespace

// Sizes are cut down to whole kilobytes, yet any non-empty file under 2048 bytes shows 1: 700 and
// 1536 bytes both give 1, 2048 gives 2, and only an empty file gives 0.
TEST(PicturePreviewText, FileSizesShowInWholeKilobytesWithOneForSmallFiles) {
  struct Case {
    int64_t bytes;
    int64_t kb;
  };
  for (const Case& c : {Case{700, 1}, Case{1023, 1}, Case{1024, 1}, Case{1536, 1}, Case{2047, 1}, Case{2048, 2},
                        Case{10 * 1024 * 1024 + 5, 10240}, Case{0, 0}})
    EXPECT_EQ(PreviewFileSizeKb(c.bytes), c.kb) << c.bytes;
  EXPECT_EQ(PictureDescriptionText(640, 480, 1536), " (640x480), 1 Kb");
}

// The expected rect is left, top, right, bottom. For 400x100 in a 100x100 box the scale is 4 and
// the height 25, so the top is (100 - 25) / 2 = 37.5, which drops to 37.
TEST(PicturePreviewFit, SmallPicturesStayAtTheirSizeAndLargeOnesShrinkKeepingProportions) {
  struct Case {
    int32_t pw, ph, bw, bh;
    TRect expected;
  };
  const Case cases[] = {
      {20, 10, 100, 50, {40, 20, 60, 30}},    // fits: own size, centred
      {100, 50, 100, 50, {0, 0, 100, 50}},    // exactly the box
      {400, 100, 100, 100, {0, 37, 100, 62}},  // wide: width ratio 4 wins, 25 high
      {100, 300, 150, 150, {50, 0, 100, 150}},  // tall: height ratio 2 wins, 50 wide
      {333, 100, 100, 100, {0, 35, 100, 65}},  // 100 / 3.33 = 30.03 rounds to 30
      {0, 10, 100, 100, {}},                    // no pixels: nothing drawn
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitPictureInBox(c.pw, c.ph, c.bw, c.bh), c.expected) << c.pw << "x" << c.ph;
  // For this case the window panel is 10 pixels wider and 10 pixels taller than the picture.
  EXPECT_EQ(PreviewWindowPanelSize(64, 32), (TPreviewSize{74, 42}));
}

TEST(PicturePreview, APictureFileIsReadAndDescribedAnythingElseClearsThePreview) {
  qmtest::EnsureQtApp();
  const std::string dir = qmtest::MakeTempSubdir("picture-preview");
  const std::string png = WritePng(dir, "red.png", 30, 20, Qt::red);
  // A PNG under another extension still previews, as it would insert.
  const std::string misnamed = WritePng(dir, "misnamed.bmp", 5, 7, Qt::blue);
  // Begins with the PNG file signature but holds no image data after it, so it must not be read as
  // a picture.
  const std::string damaged = WriteBytes(dir, "damaged.png", std::string("\x89PNG\r\n\x1a\nnot really", 18));
  QDir().mkpath(QString::fromStdString(dir + "/folder.png"));

  TPicturePreview preview;
  ASSERT_TRUE(preview.Select(png));
  EXPECT_EQ(preview.Width(), 30);
  EXPECT_EQ(preview.Height(), 20);
  EXPECT_TRUE(preview.PreviewEnabled());
  // Opening at the end makes tellg return the file's byte count, which is the size the description
  // must show.
  EXPECT_EQ(preview.Description(), PictureDescriptionText(30, 20, std::ifstream(png, std::ios::ate).tellg()));

  ASSERT_TRUE(preview.Select(misnamed));
  EXPECT_EQ(preview.Width(), 5);

  for (const std::string& none : {damaged, dir + "/folder.png", dir + "/missing.png", std::string()}) {
    // Selecting the good picture first proves that each failed Select clears what was previewed
    // before.
    ASSERT_TRUE(preview.Select(png));
    EXPECT_FALSE(preview.Select(none)) << none;
    EXPECT_FALSE(preview.HasPicture());
    EXPECT_FALSE(preview.PreviewEnabled());
    EXPECT_EQ(preview.Description(), "");
  }
}

// The real dialog offscreen: selecting files drives the panel's label, button and box.
TEST(PictureFileDialogForm, SelectingFilesShowsThePictureOrNone) {
  qmtest::EnsureQtApp();
  const std::string dir = qmtest::MakeTempSubdir("picture-form");
  const std::string png = WritePng(dir, "green.png", 40, 20, QColor(0, 200, 0));
  TExOpenDialog model;
  model.Filter = "Portable Network Graphics (*.png)|*.png";
  model.InitialFolder = dir + "/";
  TPictureFileDialogForm form(model);
  form.resize(800, 400);
  form.show();
  TPicturePreviewPanel& panel = *form.PreviewPanel();
  // Nothing is selected yet, so there is nothing to preview.
  EXPECT_FALSE(panel.PreviewButton()->isEnabled());

  // Emitting the signal directly acts as the user picking the file.
  emit form.currentChanged(QString::fromStdString(png));
  EXPECT_EQ(panel.DescriptionLabel()->text().toStdString(), " (40x20), 1 Kb");
  EXPECT_TRUE(panel.PreviewButton()->isEnabled());
  const QImage shown = panel.PaintBox()->Grab();
  EXPECT_EQ(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)), QColor(0, 200, 0));
  // The 40x20 picture is smaller than the box, so it is drawn at its own size in the middle and
  // the corner stays background.
  EXPECT_NE(QColor(shown.pixel(1, 1)), QColor(0, 200, 0));  // small: centred at its own size

  bool windowShown = false;
  // Replacing RunWindow lets the test inspect and show the preview window without entering a modal
  // loop.
  panel.RunWindow = [&](QDialog& window) {
    windowShown = true;
    EXPECT_EQ(window.windowTitle(), "Preview");
    auto* inner = window.findChild<QFrame*>("previewWindowPanel");
    ASSERT_NE(inner, nullptr);
    window.show();
    // 50x30 is the 40x20 picture plus 10 in each direction, as PreviewWindowPanelSize gives.
    EXPECT_EQ(inner->contentsRect().size(), QSize(50, 30));
  };
  panel.PreviewButton()->click();
  EXPECT_TRUE(windowShown);

  // Selecting the folder itself must clear the label and disable the button.
  emit form.currentChanged(QString::fromStdString(dir));
  EXPECT_EQ(panel.DescriptionLabel()->text(), "");
  EXPECT_FALSE(panel.PreviewButton()->isEnabled());
  windowShown = false;
  // With no picture selected, asking for the window directly must not open it.
  panel.ShowPreviewWindow();
  EXPECT_FALSE(windowShown);
}
