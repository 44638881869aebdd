// The view keeps the user's place: a zoom keeps the caret's page, or the point under the
// magnifying glass, where the user was looking; print preview gives the normal view back where it
// was and shows its toolbars and status at once; the window menu checks the active document; the
// page buttons follow the toolbar images; in preview the hand takes the right button too.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include "platform/qt/view_host_qt.h"
#include "foundation/container_file.h"
#include "foundation/options.h"
#include "foundation/qt/menu_utils.h"
#include "document/document.h"
#include "document/pages.h"
#include "document/view.h"
#include "editor/command_ids.h"
#include "editor/qt/document_form.h"
#include "shell/commands/menu_binding.h"
#include "shell/main_window/main_form.h"
#include "shell/main_window/status_bar.h"
#include "shell/toolbars/toolbar_manager.h"
#include "shell/toolbars/toolbar_settings.h"
#include "tests/e2e/app_harness.h"
#include "tests/foundation/container_maker.h"
#include "tests/support/test_env.h"

namespace {

// Pages pages of two paragraphs each, every page but the last ending in a page break.
std::string WritePages(const std::string& folder, const std::string& name, int pages) {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 ";
  for (int i = 1; i <= pages; ++i) {
    rtf += "Page " + std::to_string(i) + " begins here with a line of text\\par ";
    rtf += "and goes on with a second one about page " + std::to_string(i);
    rtf += i < pages ? "\\page " : "\\par ";
  }
  rtf += "}";
  const std::string path = (std::filesystem::path(folder) / name).string();
  std::ofstream(path, std::ios::binary) << rtf;
  return path;
}

TDocumentForm* FormOfActive(e2e::TAppHarness& app) {
  TDocument* doc = app.ActiveDocument();
  for (TDocumentForm* f : app.MainWindow().Forms())
    if (&f->Document() == doc) return f;
  return nullptr;
}

// The main window on screen and in front, as the user works with it.
void ShowMainWindow(e2e::TAppHarness& app) {
  app.MainWindow().show();
  app.MainWindow().activateWindow();
  app.ProcessEvents();
}

// The rectangle of the window's text area in view coordinates.
TRect VisibleRect(TDocumentView& view) {
  return {view.ScrollPos.X, view.ScrollPos.Y, view.ScrollPos.X + view.ClientWidth(),
          view.ScrollPos.Y + view.ClientHeight()};
}

bool PageWhollyVisible(TDocumentView& view, int32_t page) {
  const TRect r = view.GetPageRect(page);
  return IntersectRects(r, VisibleRect(view)) == r;
}

// The caret at the start of the first paragraph laid out on Page, brought to the middle of the window.
void CaretOnPage(e2e::TAppHarness& app, int32_t page) {
  TDocumentView& view = FormOfActive(app)->View();
  TDocument& doc = view.Document();
  for (int32_t par = 0; par < doc.GetParagraphCount(); ++par) {
    TTextPosition p;
    p.Par = par;
    view.LocatePosition(p, false);
    if (p.Page != page) continue;
    app.SetCaret(par, 0);
    view.ScrollCaretIntoView(TScrollMode::Centre);
    app.ProcessEvents();
    return;
  }
  FAIL() << "no paragraph on page " << page;
}

// Input as the window system delivers it: to the main window, which passes a mouse event to the
// widget under the pointer (or to the one holding the button) and a key to the focused widget.
void SendToMainWindow(e2e::TAppHarness& app, QEvent& event) {
  QWindow* window = app.MainWindow().windowHandle();
  ASSERT_NE(window, nullptr);
  QApplication::sendEvent(window, &event);
}

QPoint InMainWindow(e2e::TAppHarness& app, TDocumentForm& form, QPoint inTextArea) {
  return form.TextView().viewport()->mapTo(&app.MainWindow(), inTextArea);
}

void Mouse(e2e::TAppHarness& app, TDocumentForm& form, QEvent::Type type, QPoint at, Qt::MouseButton button,
           Qt::MouseButtons held) {
  const QPointF w(InMainWindow(app, form, at));
  QMouseEvent e(type, w, w, app.MainWindow().mapToGlobal(w), button, held, Qt::NoModifier);
  SendToMainWindow(app, e);
}

void CtrlWheel(e2e::TAppHarness& app, TDocumentForm& form, QPoint at, int angle) {
  const QPointF w(InMainWindow(app, form, at));
  QWheelEvent e(w, app.MainWindow().mapToGlobal(w), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::ControlModifier,
                Qt::NoScrollPhase, false);
  SendToMainWindow(app, e);
  app.ProcessEvents();
}

void PressKey(e2e::TAppHarness& app, int key, Qt::KeyboardModifiers mods) {
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QKeyEvent release(QEvent::KeyRelease, key, mods);
  SendToMainWindow(app, press);
  SendToMainWindow(app, release);
}

// A point of the text area and the place on a page under it.
struct TPagePoint {
  TPoint Client;
  int32_t Page = -1;
  TPoint OnPage{};
};

TPagePoint PagePointAt(TDocumentView& view, QPoint client) {
  const TPoint o = view.TextAreaOrigin();
  const TPoint v{client.x() - o.X + view.ScrollPos.X, client.y() - o.Y + view.ScrollPos.Y};
  TPagePoint p{{client.x(), client.y()}};
  for (int32_t i = 0; i < view.Document().GetPageCount(); ++i) {
    const TRect r = view.GetPageRect(i);
    if (v.X >= r.Left && v.X < r.Right && v.Y >= r.Top && v.Y < r.Bottom) {
      p.Page = i;
      p.OnPage = {v.X - r.Left, v.Y - r.Top};
    }
  }
  return p;
}

// Where that page point is in the window now.
QPoint WherePagePointIs(TDocumentView& view, const TPagePoint& a, int32_t zoomThen) {
  const int32_t zoom = view.Document().GetZoomPercent();
  const TRect page = view.GetPageRect(a.Page);
  const TPoint o = view.TextAreaOrigin();
  return QPoint(page.Left + a.OnPage.X * zoom / zoomThen - view.ScrollPos.X + o.X,
                page.Top + a.OnPage.Y * zoom / zoomThen - view.ScrollPos.Y + o.Y);
}

// The point is where it was, but on an axis where the view stands at its edge, which it cannot pass.
void ExpectKeptWithinTheView(TDocumentView& view, QPoint got, TPoint want, const std::string& what) {
  const bool xAtEdge = view.ScrollPos.X <= 0 || view.ScrollPos.X >= view.ViewExtent.X - view.ClientWidth();
  const bool yAtEdge = view.ScrollPos.Y <= 0 || view.ScrollPos.Y >= view.ViewExtent.Y - view.ClientHeight();
  if (!xAtEdge) {
    EXPECT_LE(std::abs(got.x() - want.X), 2) << what << ": x " << got.x() << " for " << want.X;
  }
  EXPECT_FALSE(yAtEdge) << what;
  EXPECT_LE(std::abs(got.y() - want.Y), 2) << what << ": y " << got.y() << " for " << want.Y;
}

// Types Text into the zoom box as the keyboard does, then Enter.
void TypeIntoZoomBox(e2e::TAppHarness& app, const QString& text) {
  QComboBox* box = app.MainWindow().Toolbars()->BoxOf(cmd::ZoomPreset);
  ASSERT_NE(box, nullptr);
  box->setFocus(Qt::MouseFocusReason);
  app.ProcessEvents();
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    SendToMainWindow(app, press);
    SendToMainWindow(app, release);
  }
  PressKey(app, Qt::Key_Return, Qt::NoModifier);
  app.ProcessEvents();
}

TEST(ViewPlaceEndToEnd, EveryZoomKeepsTheCaretsPageOrThePointItZoomsAbout) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-zoom-anchor");
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", WritePages(folder, "pages.rtf", 25)});
  ShowMainWindow(app);
  TDocumentForm* form = FormOfActive(app);
  ASSERT_NE(form, nullptr);
  TDocumentView& view = form->View();
  TDocument& doc = form->Document();
  constexpr int32_t CaretPage = 14;  // the fifteenth of 25

  struct TCase {
    const char* What;
    std::function<void()> Zoom;
    // The zoom keeps the caret's page in view (false: the point it zooms about stays put).
    bool KeepsCaret;
    std::function<void()> Check;
  };
  TPagePoint about;  // for the zooms about a point: that point, taken before
  int32_t zoomBefore = 100;
  const QPoint centre(view.ClientWidth() / 2, view.ClientHeight() / 2);
  auto expectPointKept = [&](const std::string& what) {
    ASSERT_GE(about.Page, 0) << what;
    ExpectKeptWithinTheView(view, WherePagePointIs(view, about, zoomBefore), about.Client, what);
  };
  const std::vector<TCase> cases = {
      {"200 % typed into the zoom box", [&] { TypeIntoZoomBox(app, "200"); }, true,
       [&] { EXPECT_EQ(doc.GetZoomPercent(), 200); }},
      {"Zoom Whole Page", [&] { app.Execute(cmd::ZoomWholePage); }, true,
       [&] { EXPECT_TRUE(PageWhollyVisible(view, CaretPage)); }},
      {"Zoom Text Width", [&] { app.Execute(cmd::ZoomTextWidth); }, true,
       [&] {
         const TRect page = view.GetPageRect(CaretPage);
         const TPageParams& pp = doc.GetPageParams();
         EXPECT_EQ(view.ScrollPos.X, page.Left + pp.ZoomedMarginLeft - 20);
         EXPECT_LE(page.Right - pp.ZoomedMarginRight, view.ScrollPos.X + view.ClientWidth());
       }},
      {"Zoom Page Width", [&] { app.Execute(cmd::ZoomPageWidth); }, true, [] {}},
      {"Zoom Two Pages", [&] { app.Execute(cmd::ZoomTwoPages); }, true, [] {}},
      {"Zoom 100 % from 300 %",
       [&] {
         app.ExecuteWithArg(cmd::ZoomPreset, TZoomPresetArg{300, zkPercent});
         app.Execute(cmd::Zoom100);
       },
       true, [&] { EXPECT_EQ(doc.GetZoomPercent(), 100); }},
      {"Ctrl + wheel forward zooms in about the middle of the window",
       [&] {
         about = PagePointAt(view, centre);
         CtrlWheel(app, *form, centre + QPoint(-150, 90), 120);
       },
       false,
       [&] {
         EXPECT_EQ(doc.GetZoomPercent(), 110);
         expectPointKept("wheel");
       }},
      {"Zoom Out from the menu zooms out about the middle of the window",
       [&] {
         about = PagePointAt(view, centre);
         app.Execute(cmd::ZoomOut);
       },
       false,
       [&] {
         EXPECT_EQ(doc.GetZoomPercent(), 90);
         expectPointKept("zoom out");
       }},
      {"the magnifying glass zooms in about the point clicked",
       [&] {
         app.Execute(cmd::MagnifyingGlass);
         const QPoint at = centre + QPoint(120, -80);
         about = PagePointAt(view, at);
         Mouse(app, *form, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
         Mouse(app, *form, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
         app.ProcessEvents();
         app.Execute(cmd::MouseToolNone);
       },
       false,
       [&] {
         EXPECT_EQ(doc.GetZoomPercent(), 125);
         expectPointKept("magnifying glass");
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    app.ExecuteWithArg(cmd::ZoomPreset, TZoomPresetArg{100, zkPercent});
    CaretOnPage(app, CaretPage);
    ASSERT_TRUE(view.IsCaretVisible());
    zoomBefore = doc.GetZoomPercent();
    c.Zoom();
    if (c.KeepsCaret) {
      EXPECT_TRUE(view.IsPageVisible(CaretPage, VisibleRect(view))) << "first page shown " << view.GetFirstVisiblePage();
      EXPECT_TRUE(view.IsCaretVisible());
    }
    c.Check();
  }
}

TEST(ViewPlaceEndToEnd, PreviewGivesTheNormalViewBackWhereItWasAndShowsItsInterfaceAtOnce) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-preview-place");
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", WritePages(folder, "pages.rtf", 25)});
  ShowMainWindow(app);
  TDocumentForm* form = FormOfActive(app);
  ASSERT_NE(form, nullptr);
  TDocumentView& view = form->View();
  TMainForm& main = app.MainWindow();
  TToolbarManager* toolbars = main.Toolbars();
  ASSERT_NE(toolbars, nullptr);
  CaretOnPage(app, 14);
  const TPoint normal = view.ScrollPos;
  ASSERT_GT(normal.Y, 0);

  // What the toolbars, the zoom box and the status bar show, against what a refresh makes them show.
  auto shown = [&] {
    QComboBox* box = toolbars->BoxOf(cmd::ZoomPreset);
    return std::vector<std::string>{toolbars->ViewMode == TToolbarView::Preview ? "preview toolbars" : "normal toolbars",
                                    box ? box->currentText().toStdString() : "no zoom box",
                                    main.StatusBar().PanelText(StatusIconPanel)};
  };
  auto expectFresh = [&](const std::string& what) {
    const std::vector<std::string> now = shown();
    main.UpdateUI();
    EXPECT_EQ(now, shown()) << what;
  };

  PressKey(app, Qt::Key_F2, Qt::ControlModifier);
  ASSERT_TRUE(form->Document().InPreviewMode());
  expectFresh("entering the preview");
  EXPECT_EQ(toolbars->ViewMode, TToolbarView::Preview);
  EXPECT_EQ(main.StatusBar().PanelText(StatusIconPanel)[sbiPreview], '1');
  app.ProcessEvents();

  for (int i = 0; i < 3; ++i) PressKey(app, Qt::Key_PageDown, Qt::NoModifier);
  app.ProcessEvents();

  PressKey(app, Qt::Key_F2, Qt::ControlModifier);
  ASSERT_FALSE(form->Document().InPreviewMode());
  expectFresh("leaving the preview");
  EXPECT_EQ(toolbars->ViewMode, TToolbarView::Normal);
  EXPECT_EQ(main.StatusBar().PanelText(StatusIconPanel)[sbiPreview], '0');
  app.ProcessEvents();
  EXPECT_EQ(view.ScrollPos, normal);
}

TEST(ViewPlaceEndToEnd, ThePreviewsZoomIsTheMagnifiersAndThatOfTheDocumentInFront) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-preview-zoom");
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", WritePages(folder, "a.rtf", 3), WritePages(folder, "b.rtf", 3)});
  ShowMainWindow(app);
  ASSERT_EQ(app.DocumentCount(), 2);
  TPreviewSettings& preview = OptionsHolder->Preview;
  TDocument* second = app.ActiveDocument();
  TDocumentForm* form = FormOfActive(app);

  // The magnifying glass, the preview's own tool: its zoom is the preview's from now on.
  app.Execute(cmd::Preview);
  app.ExecuteWithArg(cmd::ZoomPreset, TZoomPresetArg{60, zkPercent});
  ASSERT_EQ(app.Commands().MouseTool, mtMagnifyingGlass);
  const QPoint at(form->View().ClientWidth() / 2, form->View().ClientHeight() / 2);
  Mouse(app, *form, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  Mouse(app, *form, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  app.ProcessEvents();
  app.Execute(cmd::MouseToolNone);
  EXPECT_EQ(second->GetZoomPercent(), 85);
  EXPECT_EQ(preview.ZoomFactor, 85);
  EXPECT_EQ(preview.ZoomKind, zkPercent);

  // The other document in the preview at its own zoom; back to the first, its zoom is the preview's.
  app.Execute(cmd::ShowDocumentCommands.First);
  TDocument* first = app.ActiveDocument();
  ASSERT_NE(first, second);
  app.Execute(cmd::Preview);
  app.Execute(cmd::ZoomWholePage);
  EXPECT_EQ(preview.ZoomKind, zkWholePage);
  app.Execute(cmd::ShowDocumentCommands.First + 1);
  ASSERT_EQ(app.ActiveDocument(), second);
  EXPECT_EQ(preview.ZoomFactor, 85);
  EXPECT_EQ(preview.ZoomKind, zkPercent);
}

// The Window menu's items of the open documents, as the menu shows them.
std::vector<QAction*> WindowMenuDocuments(e2e::TAppHarness& app) {
  QAction* head = FindActionByCommand(app.MainWindow().menuBar(), 150500);
  if (!head || !head->menu()) return {};
  emit head->menu()->aboutToShow();
  std::vector<QAction*> items;
  for (QAction* a : head->menu()->actions())
    if (!a->isSeparator() && ActionTag(a) == 0 && !a->menu()) items.push_back(a);
  return items;
}

TEST(ViewPlaceEndToEnd, TheWindowMenuChecksTheActiveDocumentOnly) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-window-menu");
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", WritePages(folder, "a.rtf", 1), WritePages(folder, "b.rtf", 1),
                        WritePages(folder, "c.rtf", 1)});
  ASSERT_EQ(app.DocumentCount(), 3);
  for (int active : {2, 0, 1}) {
    app.Execute(cmd::ShowDocumentCommands.First + active);
    const std::vector<QAction*> items = WindowMenuDocuments(app);
    ASSERT_EQ(items.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(items[size_t(i)]->isChecked(), i == active) << "item " << i << " with " << active;
  }
}

// A BMP of one colour inside a frame of the key colour, which its bottom-left pixel makes transparent.
std::string FramedBmp(QColor fill) {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(QColor(255, 0, 255));
  for (int y = 2; y < 14; ++y)
    for (int x = 2; x < 14; ++x) image.setPixelColor(x, y, fill);
  const std::string path = qmtest::MakeTempSubdir("e2e-bmp") + "/cell.bmp";
  image.save(QString::fromStdString(path), "BMP");
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string ImageGroup(const std::string& command, QColor fill) {
  using namespace qmtest;
  return Element("IMAGE", Element("COMMAND", command) + Element("NORMAL", FramedBmp(fill)));
}

QColor ButtonColour(QToolButton* button) {
  const QImage shown = button->icon().pixmap(10, 10).toImage();
  return shown.isNull() ? QColor() : shown.pixelColor(5, 5);
}

TEST(ViewPlaceEndToEnd, ThePageButtonsShowTheToolbarImagesOfTheirCommandsAndFollowAChange) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-page-buttons");
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", WritePages(folder, "a.rtf", 2)});
  TDocumentForm* form = FormOfActive(app);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->PageUpSpeedButton()->arrowType(), Qt::NoArrow);
  EXPECT_TRUE(form->PageUpSpeedButton()->toolTip().startsWith("Go to previous page"))
      << form->PageUpSpeedButton()->toolTip().toStdString();
  EXPECT_TRUE(form->PageDownSpeedButton()->toolTip().startsWith("Go to next page"));

  // An image set for the two commands comes into use with the next build of the images.
  const std::string set = folder + "/pages.qti";
  std::ofstream(set, std::ios::binary) << qmtest::Container(
      dpkToolbarImageSet, ImageGroup("SCROLLPAGEUP", Qt::red) + ImageGroup("SCROLLPAGEDOWN", Qt::blue));
  TToolbarManager* toolbars = app.MainWindow().Toolbars();
  ASSERT_NE(toolbars, nullptr);
  toolbars->Settings.ImagePlugins = {set};
  app.Execute(cmd::LargeButtons);
  EXPECT_EQ(ButtonColour(form->PageUpSpeedButton()), QColor(Qt::red));
  EXPECT_EQ(ButtonColour(form->PageDownSpeedButton()), QColor(Qt::blue));
  toolbars->Settings.ImagePlugins.clear();
  app.Execute(cmd::LargeButtons);
  EXPECT_NE(ButtonColour(form->PageUpSpeedButton()), QColor(Qt::red));
}

TEST(ViewPlaceEndToEnd, InThePreviewTheHandGrabsWithTheRightButtonToo) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-preview-hand");
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", WritePages(folder, "pages.rtf", 25)});
  ShowMainWindow(app);
  TDocumentForm* form = FormOfActive(app);
  ASSERT_NE(form, nullptr);
  TDocumentView& view = form->View();
  app.Execute(cmd::Preview);
  app.ExecuteWithArg(cmd::ZoomPreset, TZoomPresetArg{100, zkPercent});
  app.Execute(cmd::EasyHand);
  ASSERT_EQ(app.Commands().MouseTool, mtEasyHand);
  const TPoint before = view.ScrollPos;
  const QPoint from(view.ClientWidth() / 2, view.ClientHeight() / 2 + 60);
  const QPoint to = from - QPoint(0, 100);
  Mouse(app, *form, QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
  Mouse(app, *form, QEvent::MouseMove, from - QPoint(0, 50), Qt::NoButton, Qt::RightButton);
  Mouse(app, *form, QEvent::MouseMove, to, Qt::NoButton, Qt::RightButton);
  Mouse(app, *form, QEvent::MouseButtonRelease, to, Qt::RightButton, Qt::NoButton);
  app.ProcessEvents();
  EXPECT_EQ(view.ScrollPos.Y, before.Y + 100);
  EXPECT_EQ(app.Commands().MouseTool, mtEasyHand);
  QMenu* menu = MergedPopupMenu();
  EXPECT_TRUE(!menu || !menu->isVisible());
  if (menu) menu->hide();

  // Out of the preview the right button still ends the tool and opens the menu.
  app.Execute(cmd::Preview);
  Mouse(app, *form, QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
  Mouse(app, *form, QEvent::MouseButtonRelease, from, Qt::RightButton, Qt::NoButton);
  app.ProcessEvents();
  EXPECT_EQ(app.Commands().MouseTool, mtNone);
  menu = MergedPopupMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  menu->hide();
}

}  // namespace
