// The document window as it paints: a selected picture's handles, the work the timers defer while
// the mouse drags, print preview's paper colours, and the desktop's colours and installed fonts
// changing under the running program.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFontDatabase>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "platform/qt/view_host_qt.h"
#include "foundation/colors.h"
#include "foundation/eighths.h"
#include "foundation/font_manager.h"
#include "foundation/options.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/pages.h"
#include "document/pagination.h"
#include "document/par_line.h"
#include "document/paragraph.h"
#include "document/reformat_queue.h"
#include "document/selection.h"
#include "document/view.h"
#include "editor/command_ids.h"
#include "editor/qt/document_form.h"
#include "shell/main_window/main_form.h"
#include "shell/toolbars/toolbar_manager.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

// Writes an RTF file into a temporary folder and returns its path. The font table names f0 and f1,
// so a body can switch to the second face with "\\f1". The size 24 is in RTF's half-points, which
// makes 12-point text.
std::string PaintingRtf(const std::string& name, const std::string& body) {
  const std::string file = qmtest::MakeTempSubdir("e2e-painting") + "/" + name;
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 DejaVu Sans;}}"
                                        << "\\pard\\plain\\fs24 " << body << "\\par}";
  return file;
}

// A picture of one colour, an inch square on the page.
std::string SolidPicture(Qt::GlobalColor color) {
  // The 8-pixel image is only the content. Its size on the page comes from the 1440-twip goals in
  // each direction, and its PNG bytes go into the RTF as hex text, as picture data there is
  // written.
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return "{\\pict\\pngblip\\picwgoal1440\\pichgoal1440 " + bytes.toHex().toStdString() + "}";
}

// Finds the window showing the harness's active document by comparing document addresses. It
// returns null when none matches, and every caller asserts against that.
TDocumentForm* PaintedForm(e2e::TAppHarness& app) {
  for (TDocumentForm* f : app.MainWindow().Forms())
    if (&f->Document() == app.ActiveDocument()) return f;
  return nullptr;
}

// Renders the text view into an image, so the checks read the pixels its painting produced rather
// than what reached the screen.
QImage Painted(TDocumentForm& form) { return form.TextView().grab().toImage(); }

// The smallest rectangle holding every pixel of the colour; empty when there is none.
QRect BoundsOf(const QImage& image, QRgb color) {
  // r starts as the null rectangle and each matching pixel is united into it as a 1x1 rectangle.
  // Masking with 0xFFFFFF compares only the colour channels, so alpha never stops a match.
  QRect r;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) r |= QRect(x, y, 1, 1);
  return r;
}

// Each pixel's test result, false or true, adds 0 or 1 to the count.
int CountOf(const QImage& image, const std::function<bool(QColor)>& test) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += test(QColor(image.pixel(x, y)));
  return n;
}

// A mouse message at a point of the text area, sent where the toolkit sends it: to the widget
// under the pointer (which keeps the mouse while a button is held).
void MouseAt(e2e::TAppHarness& app, TDocumentForm& form, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  // The assert fails the test if another widget lies over the viewport at that point. Otherwise
  // that widget, not the text area, would have taken the event.
  QWidget* viewport = form.TextView().viewport();
  const QPoint global = viewport->mapToGlobal(at);
  QWidget* under = app.MainWindow().childAt(app.MainWindow().mapFromGlobal(global));
  ASSERT_EQ(under, viewport);
  // Presses and releases name the left button as the one that changed, and moves name none, as the
  // toolkit reports them. held is the set of buttons down after the event.
  QMouseEvent e(type, QPointF(at), QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                Qt::NoModifier);
  QApplication::sendEvent(under, &e);
  app.ProcessEvents();
}

// The point of the text area in the middle of the line before character Pos.
QPoint TextPointOf(TDocumentForm& form, int32_t par, int32_t pos) {
  // LocatePosition fills in the line and horizontal offset of the position. Those are then turned
  // into view coordinates with the page's place and the zoomed left margin, and DocToWindow moves
  // them into the window.
  TDocument& doc = form.Document();
  TTextPosition p;
  p.Par = par;
  p.Pos = pos;
  form.View().LocatePosition(p, false);
  const TParLine& line = *doc.GetParagraph(par)->GetLine(p.Line);
  const TPage* page = line.Page;
  const int32_t x = FromEighths(doc.ZoomY(p.X)) + page->ViewRect.Left + doc.GetPageParams().ZoomedMarginLeft;
  const int32_t y = page->ViewRect.Top + doc.ZoomY(line.Top + line.Height / 2);
  const TPoint w = form.DocToWindow({x, y});
  return QPoint(w.X, w.Y);
}

TEST(EndToEndDocumentPainting, AClickedPictureShowsItsSelectionHandles) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", PaintingRtf("picture.rtf", SolidPicture(Qt::red))});
  app.MainWindow().show();
  app.ProcessEvents();
  TDocumentForm* form = PaintedForm(app);
  ASSERT_NE(form, nullptr);
  const QRect picture = BoundsOf(Painted(*form), qRgb(255, 0, 0));
  // At least 40 pixels each way leaves room for the sample points taken 2 pixels and a quarter of
  // the picture in from its edges.
  ASSERT_GE(picture.width(), 40);
  ASSERT_GE(picture.height(), 40);

  MouseAt(app, *form, QEvent::MouseButtonPress, picture.center(), Qt::LeftButton);
  MouseAt(app, *form, QEvent::MouseButtonRelease, picture.center(), Qt::NoButton);
  ASSERT_TRUE(form->Document().IsObjectSelected());
  const QImage selected = Painted(*form);
  // The selection inverts the picture; the handles, inverted once more, show its own colour at
  // the corners, the edges' middles and along the frame.
  const QRgb red = qRgb(255, 0, 0), inverse = qRgb(0, 255, 255);
  // A quarter of the way in lies inside the picture and clear of any handle, so it must show the
  // inverted colour.
  EXPECT_EQ(selected.pixel(picture.left() + picture.width() / 4, picture.top() + picture.height() / 4), inverse);
  for (const QPoint corner : {picture.topLeft() + QPoint(2, 2), picture.topRight() + QPoint(-2, 2),
                              picture.bottomLeft() + QPoint(2, -2), picture.bottomRight() + QPoint(-2, -2),
                              QPoint(picture.center().x(), picture.top() + 2)})
    EXPECT_EQ(selected.pixel(corner), red) << corner.x() << "," << corner.y();
  // On the top edge a quarter of the way along, away from the corner and middle handles: the frame
  // line.
  EXPECT_EQ(selected.pixel(picture.left() + picture.width() / 4, picture.top()), red);
}

TEST(EndToEndDocumentPainting, TheTimersWorkWaitsWhileTheMouseDrags) {
  std::string body;
  // 400 paragraphs keep pagination unfinished after the start, which the assert below relies on.
  for (int i = 0; i < 400; ++i) body += "Some words to fill the lines of a long document here\\par ";
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", PaintingRtf("long.rtf", SolidPicture(Qt::blue) + body)});
  OptionsHolder->Options.View.PictDrawing = 1;  // pictures come on the timer
  app.MainWindow().show();
  app.ProcessEvents();
  TMainForm& main = app.MainWindow();
  TDocumentForm* form = PaintedForm(app);
  ASSERT_NE(form, nullptr);
  TDocument& doc = form->Document();
  ASSERT_FALSE(doc.HasState(dsPaginatedToEnd));
  ASSERT_NE(doc.ReformatingManager(), nullptr);

  // A drag selection from the second paragraph into the third.
  const QPoint from = TextPointOf(*form, 1, 2), to = TextPointOf(*form, 2, 10);
  MouseAt(app, *form, QEvent::MouseButtonPress, from, Qt::LeftButton);
  MouseAt(app, *form, QEvent::MouseMove, to, Qt::LeftButton);
  ASSERT_TRUE(doc.IsMouseTracking());
  ASSERT_TRUE(doc.HasSelection());
  // Work queued meanwhile: a paragraph to lay out again, the picture to paint.
  doc.ReformatingManager()->Queue(5);
  form->View().RepaintView();
  ASSERT_FALSE(doc.GetObjectManager().Repaints().empty());
  const int32_t pages = doc.GetPageCount();

  // The timers are fired by hand after moving the harness clock on. The only difference between
  // this round and the one after the release is then the drag.
  app.Clock.Ticks += 10000;
  for (const int timer : {tmrRelayout, tmrPagination, tmrObjectRepaint}) main.TimerFired(timer);
  // While the mouse is tracked, the relayout stays queued, the page count stays put and the
  // picture repaint stays waiting.
  EXPECT_TRUE(doc.ReformatingManager()->HasPending());
  doc.ReformatingManager()->Flush();
  EXPECT_TRUE(doc.ReformatingManager()->HasPending()) << "the queue's own flush waits too";
  EXPECT_EQ(doc.GetPageCount(), pages);
  EXPECT_FALSE(doc.GetObjectManager().Repaints().empty());

  // Once the button is up, the same firing empties the queue, paginates further and paints the
  // picture.
  MouseAt(app, *form, QEvent::MouseButtonRelease, to, Qt::NoButton);
  EXPECT_FALSE(doc.IsMouseTracking());
  app.Clock.Ticks += 10000;
  for (const int timer : {tmrRelayout, tmrPagination, tmrObjectRepaint}) main.TimerFired(timer);
  EXPECT_FALSE(doc.ReformatingManager()->HasPending());
  EXPECT_GT(doc.GetPageCount(), pages);
  EXPECT_TRUE(doc.GetObjectManager().Repaints().empty());
}

TEST(EndToEndDocumentPainting, PrintPreviewShowsBlackTextOnWhitePaperUnderADarkScheme) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", PaintingRtf("dark.rtf", "Dark words on the page")});
  // White text and marks on a navy page.
  TColorScheme dark;
  dark.LoadFromText("Night_00FFFFFF00FFFFFF00800000");
  ColorManager->GetScreenPalette().LoadScheme(dark);
  app.MainWindow().show();
  app.ProcessEvents();
  TDocumentForm* form = PaintedForm(app);
  ASSERT_NE(form, nullptr);
  // Exact channel values, so only the scheme's page colour counts and no antialiased edge does.
  auto navy = [](QColor c) { return c.red() == 0 && c.green() == 0 && c.blue() == 0x80; };
  auto white = [](QColor c) { return c.red() == 255 && c.green() == 255 && c.blue() == 255; };
  // A channel limit of 64 rather than exact black lets the softened edges of the glyphs count as
  // well.
  auto blackish = [](QColor c) { return c.red() < 64 && c.green() < 64 && c.blue() < 64; };
  form->View().RepaintView();
  const QImage screen = Painted(*form);
  // Over a thousand navy pixels shows that the scheme reached the screen view before preview is
  // tried.
  ASSERT_GT(CountOf(screen, navy), 1000);

  // The same command switches preview on here and off again further down.
  app.Execute(cmd::Preview);
  ASSERT_TRUE(form->Document().InPreviewMode());
  form->View().RepaintView();
  const QImage preview = Painted(*form);
  EXPECT_EQ(CountOf(preview, navy), 0);
  EXPECT_GT(CountOf(preview, white), 1000);
  EXPECT_GT(CountOf(preview, blackish), 20) << "the text is black";

  app.Execute(cmd::Preview);
  ASSERT_FALSE(form->Document().InPreviewMode());
  form->View().RepaintView();
  EXPECT_GT(CountOf(Painted(*form), navy), 1000);
}

TEST(EndToEndDocumentPainting, TheDesktopsNewColoursReachThePages) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", PaintingRtf("colours.rtf", "Words on the default page")});
  app.MainWindow().show();
  app.ProcessEvents();
  TDocumentForm* form = PaintedForm(app);
  ASSERT_NE(form, nullptr);
  const QPalette before = QApplication::palette();
  // 40,40,40 is the colour the test gives the palette's Base role. Fewer than 100 such pixels
  // before the change shows the page was not already that colour.
  auto grey = [](QColor c) { return c.red() == 40 && c.green() == 40 && c.blue() == 40; };
  ASSERT_LT(CountOf(Painted(*form), grey), 100);
  QPalette darker = before;
  darker.setColor(QPalette::Base, QColor(40, 40, 40));
  QApplication::setPalette(darker);
  app.ProcessEvents();
  // The count is taken under the changed palette, and the old palette is put back before either
  // check.
  const int greyPage = CountOf(Painted(*form), grey);
  QApplication::setPalette(before);
  app.ProcessEvents();
  EXPECT_GT(greyPage, 1000) << "the page takes the window colour of the desktop";
  EXPECT_LT(CountOf(Painted(*form), grey), 100) << "and the old one back";
}

// Below a page's last line the margin guides stay dotted while the window scrolls: the strip the
// scroll uncovers is painted whole, the gaps between the dots in the page's colour.
TEST(EndToEndDocumentPainting, TheMarginGuidesBelowTheLastLineStayDottedWhileScrolling) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", PaintingRtf("guides.rtf", "One short line")});
  // Turns on the margin guides whose dotting is checked below.
  OptionsHolder->Options.View.MarginBorders = true;
  app.MainWindow().show();
  app.ProcessEvents();
  TDocumentForm* form = PaintedForm(app);
  ASSERT_NE(form, nullptr);
  TDocument& doc = form->Document();
  form->View().RepaintView();
  QScrollBar* bar = nullptr;
  for (QScrollBar* b : form->findChildren<QScrollBar*>())
    if (b->orientation() == Qt::Vertical && b->isVisible()) bar = b;
  ASSERT_NE(bar, nullptr);
  // Arrow clicks, each by a step that is no whole number of the dots' period.
  for (int i = 0; i < 6; ++i) {
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    app.ProcessEvents();
  }
  // The view must really have scrolled, or the strip the scroll uncovers would never have been
  // painted.
  ASSERT_GT(form->View().ScrollPos.Y, 0);
  const QImage shown = form->TextView().Shown();

  const TPageParams& pp = doc.GetPageParams();
  const TRect page = form->View().PageRectInWindow(*GetPage(doc, 0));
  const TParLine& last = *doc.GetParagraph(0)->GetLine(0);
  // The band runs from the bottom of the only line's painted height down to the top of the bottom
  // margin, clipped to the captured image.
  const int top = std::max(0, page.Top + doc.ZoomY(last.Top) + last.GetPaintHeight());
  const int bottom = std::min(shown.height(), page.Top + pp.ZoomedPaperHeight - pp.ZoomedMarginBottom);
  ASSERT_GT(bottom - top, 40) << "the band below the line is in the window";
  // The page colour is sampled at the middle of the paper, halfway down the band, where neither
  // guide nor text lies.
  const QRgb background = shown.pixel(page.Left + pp.ZoomedPaperWidth / 2, (top + bottom) / 2);
  // One column just left of the left margin and the column at the right margin: the two vertical
  // guides.
  for (const int x : {page.Left + pp.ZoomedMarginLeft - 1, page.Left + pp.ZoomedPaperWidth - pp.ZoomedMarginRight}) {
    SCOPED_TRACE(x);
    ASSERT_GE(x, 0);
    ASSERT_LT(x, shown.width());
    std::vector<int> dots;
    for (int y = top; y < bottom; ++y)
      if (shown.pixel(x, y) != background) dots.push_back(y);
    // Any pixel that differs from the page colour counts as a dot. For a band of 100 rows at least
    // 19 dots are needed, one every 5 rows.
    ASSERT_GE(dots.size(), size_t((bottom - top) / 5 - 1));
    // Even spacing of 5 rows throughout shows the scrolled-in strip continues the dots without a
    // break or a doubled dot.
    for (size_t i = 1; i < dots.size(); ++i) EXPECT_EQ(dots[i] - dots[i - 1], 5) << "at row " << dots[i];
  }
}

TEST(EndToEndDocumentPainting, AFontInstalledWhileTheProgramRunsIsOfferedAndLaysOutItsText) {
  const std::string face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // The face is loaded from this fixed path, so the test is skipped where that file does not
  // exist.
  if (!std::filesystem::exists(face)) GTEST_SKIP() << "no DejaVu Sans on this machine";
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", PaintingRtf("fonts.rtf", "\\f1 Words in a face installed later")});
  app.ProcessEvents();
  TDocumentForm* form = PaintedForm(app);
  ASSERT_NE(form, nullptr);
  TDocument& doc = form->Document();
  auto offers = [&app] {
    QComboBox* box = app.MainWindow().Toolbars()->BoxOf(cmd::FontName);
    return box && box->findText("DejaVu Sans") >= 0;
  };
  // Before the face is added, neither the font manager nor the font-name box knows it. The text in
  // f1 is therefore laid out in another face.
  ASSERT_LT(FontManager->FindFamily("DejaVu Sans"), 0);
  ASSERT_FALSE(offers());
  auto lineWidth = [&] {
    const TParLine& line = *doc.GetParagraph(0)->GetLine(0);
    // The raw x of the line's last character, which changes when the text is measured with
    // different glyph widths.
    return line.GetRawCharX(line.CharCount - 1);
  };
  const int32_t substituted = lineWidth();

  // addApplicationFont returns a negative id when the file cannot be loaded.
  const int id = QFontDatabase::addApplicationFont(QString::fromStdString(face));
  ASSERT_GE(id, 0);
  app.ProcessEvents();
  const bool known = FontManager->FindFamily("DejaVu Sans") >= 0;
  const bool offered = offers();
  const int32_t installed = lineWidth();
  // All three results are read into locals before the face is removed, so it is gone again
  // whatever the checks then find.
  QFontDatabase::removeApplicationFont(id);
  app.ProcessEvents();
  EXPECT_TRUE(known);
  EXPECT_TRUE(offered);
  EXPECT_NE(installed, substituted) << "the text is measured in the face now there";
}

}  // namespace
