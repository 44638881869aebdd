// The Window menu's arrangements, maximised windows as documents come and go, and the documents a
// start brings back from the last session.
#include <filesystem>
#include <fstream>
#include <functional>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

#include <gtest/gtest.h>

#include "foundation/messages.h"
#include "foundation/options.h"
#include "document/document.h"
#include "editor/command_ids.h"
#include "editor/qt/document_form.h"
#include "dialogs/qt/find_replace_form.h"
#include "dialogs/qt/insert_symbol_form.h"
#include "shell/main_window/main_form.h"
#include "shell/main_window/screen_fit.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

QMdiArea& AreaOf(TMainForm& main) { return *main.findChild<QMdiArea*>(); }

std::string WriteFile(const std::filesystem::path& folder, const std::string& name, const std::string& text) {
  const std::string file = (folder / name).string();
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

TEST(WindowArrangementEndToEnd, CascadeAndTilesUseTheWholeWorkArea) {
  struct TCase {
    const char* Name;
    int32_t Command;
  };
  const TCase cases[] = {{"cascade", cmd::Cascade}, {"tile horizontally", cmd::TileHor}, {"tile vertically", cmd::TileVer}};
  for (const TCase& c : cases) {
    e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
    TMainForm& main = app.MainWindow();
    app.Execute(cmd::NewDoc);
    app.Execute(cmd::NewDoc);
    ASSERT_EQ(app.DocumentCount(), 3) << c.Name;
    // One of them maximised: arranging restores it to take its place.
    main.Forms()[2]->showMaximized();
    app.ProcessEvents();
    app.Execute(c.Command);
    app.ProcessEvents();
    const QSize room = AreaOf(main).viewport()->size();
    std::vector<QRect> rects;
    for (QMdiSubWindow* w : AreaOf(main).subWindowList(QMdiArea::CreationOrder)) {
      EXPECT_FALSE(w->isMaximized()) << c.Name;
      const QRect r = w->geometry();
      EXPECT_GE(r.left(), 0) << c.Name;
      EXPECT_GE(r.top(), 0) << c.Name;
      EXPECT_LE(r.right(), room.width() - 1) << c.Name;
      EXPECT_LE(r.bottom(), room.height() - 1) << c.Name;
      rects.push_back(r);
    }
    ASSERT_EQ(rects.size(), 3u) << c.Name;
    if (c.Command == cmd::Cascade) {
      // One size for all, large, each a step right of and below the one behind it.
      for (const QRect& r : rects) {
        EXPECT_EQ(r.size(), rects[0].size()) << c.Name;
        EXPECT_GT(r.width(), room.width() / 2) << c.Name;
        EXPECT_GT(r.height(), room.height() / 2) << c.Name;
      }
      std::vector<int> lefts, tops;
      for (const QRect& r : rects) lefts.push_back(r.left()), tops.push_back(r.top());
      std::sort(lefts.begin(), lefts.end());
      std::sort(tops.begin(), tops.end());
      EXPECT_LT(lefts[0], lefts[1]) << c.Name;
      EXPECT_LT(lefts[1], lefts[2]) << c.Name;
      EXPECT_EQ(lefts[2] - lefts[1], lefts[1] - lefts[0]) << c.Name;
      EXPECT_EQ(tops[2] - tops[1], tops[1] - tops[0]) << c.Name;
    } else {
      const bool stacked = c.Command == cmd::TileHor;
      int covered = 0;
      for (const QRect& r : rects) {
        // Stacked: each as wide as the area; side by side: each as high as it.
        if (stacked) {
          EXPECT_EQ(r.left(), 0) << c.Name;
          EXPECT_EQ(r.width(), room.width()) << c.Name;
          covered += r.height();
        } else {
          EXPECT_EQ(r.top(), 0) << c.Name;
          EXPECT_EQ(r.height(), room.height()) << c.Name;
          covered += r.width();
        }
      }
      EXPECT_EQ(covered, stacked ? room.height() : room.width()) << c.Name;
    }
  }
}

TEST(WindowArrangementEndToEnd, ClosingAMaximisedDocumentLeavesTheNextOneMaximised) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TMainForm& main = app.MainWindow();
  app.Execute(cmd::NewDoc);
  ASSERT_EQ(app.DocumentCount(), 2);
  main.Forms()[1]->showMaximized();
  app.ProcessEvents();
  ASSERT_TRUE(main.Forms()[1]->isMaximized());
  app.Execute(cmd::CloseDoc);
  app.ProcessEvents();
  ASSERT_EQ(app.DocumentCount(), 1);
  EXPECT_TRUE(main.Forms()[0]->isMaximized());
  EXPECT_EQ(app.ActiveDocument(), &main.Forms()[0]->Document());
}

TEST(WindowArrangementEndToEnd, AFileHandedOverKeepsTheMainWindowMaximised) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TMainForm& main = app.MainWindow();
  main.showMaximized();
  app.ProcessEvents();
  ASSERT_TRUE(main.isMaximized());
  // What a second start asks of the running one before it hands its files over.
  main.Restore();
  app.ProcessEvents();
  EXPECT_TRUE(main.isMaximized());
  main.showMinimized();
  app.ProcessEvents();
  main.Restore();
  app.ProcessEvents();
  EXPECT_FALSE(main.isMinimized());
  EXPECT_TRUE(main.isMaximized());
}

// Two runs that read and write the settings: the first leaves two files open, maximised.
TEST(WindowArrangementEndToEnd, TheLastSessionsDocumentsComeBackMaximisedAndAreNotOpenAgainFromTheCommandLine) {
  const std::filesystem::path folder = qmtest::MakeTempSubdir("e2e-reload-windows");
  const std::string first = WriteFile(folder, "first.txt", "First");
  const std::string second = WriteFile(folder, "second.txt", "Second");
  {
    e2e::TAppHarness app({"-nsp", first, second});
    ASSERT_EQ(app.DocumentCount(), 2);
    // The settings are the test program's: an earlier test may have left reloading off.
    ASSERT_NE(OptionsHolder, nullptr);
    OptionsHolder->Options.LoadSave.ReloadDocs = true;
    for (TDocumentForm* form : app.MainWindow().Forms()) form->showMaximized();
    app.ProcessEvents();
  }
  struct TCase {
    const char* Name;
    std::vector<std::string> Args;
    std::string Active;  // empty: the last session's active one
  };
  const TCase cases[] = {
      {"reopened alone", {"-nsp"}, ""},
      {"one of them also on the command line", {"-nsp", first}, first},
  };
  for (const TCase& c : cases) {
    e2e::TAppHarness app(c.Args);
    ASSERT_EQ(app.DocumentCount(), 2) << c.Name;
    if (!c.Active.empty()) {
      ASSERT_NE(app.ActiveDocument(), nullptr) << c.Name;
      EXPECT_EQ(app.ActiveDocument()->FileName, c.Active) << c.Name;
    }
    // The area shows the active window maximised, and each one maximised as it comes to the front.
    for (TDocumentForm* form : app.MainWindow().Forms()) {
      AreaOf(app.MainWindow()).setActiveSubWindow(form);
      app.ProcessEvents();
      EXPECT_TRUE(form->isMaximized()) << c.Name << ": " << form->Document().FileName;
    }
    // The start itself opened it a moment ago: no "already open" for it.
    EXPECT_EQ(app.Messages(), std::vector<std::string>{}) << c.Name;
  }
  // Opened twice by the user, a file still says so.
  e2e::TAppHarness app({"-nsp"});
  ASSERT_EQ(app.DocumentCount(), 2);
  ASSERT_TRUE(app.MainWindow().OpenByName(first).Status == TOpenByNameStatus::AlreadyOpen);
  ASSERT_EQ(app.MessageNumbers(), std::vector<int32_t>{290});
  // The name shortened to the box's width, the file's own name whole.
  const std::string shown = app.Boxes.Boxes[0].Args.at(0);
  EXPECT_LE(shown.size(), first.size());
  EXPECT_EQ(shown.substr(shown.rfind('/') + 1), "first.txt");
  OptionsHolder->Options.LoadSave.ReloadDocs = false;
}

TEST(WindowArrangementEndToEnd, SmallWindowsOpenInsideTheScreenWhereverTheMainWindowIs) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TMainForm& main = app.MainWindow();
  const QRect room = main.screen()->availableGeometry();
  // The main window reaching past the bottom edge: windows placed at its bottom would too.
  main.showNormal();
  main.resize(std::min(room.width(), 700), std::min(room.height(), 500));
  main.move(room.left(), room.bottom() - 200);
  app.ProcessEvents();
  struct TCase {
    const char* Name;
    int32_t Command;
    std::function<QWidget*()> Find;
  };
  auto topLevel = [](auto* kind) -> QWidget* {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && dynamic_cast<decltype(kind)>(w)) return w;
    return nullptr;
  };
  const TCase cases[] = {
      {"find", cmd::Find, [&] { return topLevel(static_cast<TFindReplaceForm*>(nullptr)); }},
      {"symbols", cmd::InsertSymbol, [&] { return topLevel(static_cast<TInsertSymbolForm*>(nullptr)); }},
  };
  for (const TCase& c : cases) {
    app.Execute(c.Command);
    app.ProcessEvents();
    QWidget* w = c.Find();
    ASSERT_NE(w, nullptr) << c.Name;
    const QRect frame = w->frameGeometry();
    EXPECT_TRUE(room.contains(frame)) << c.Name << ": " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                      << frame.height() << " in " << room.width() << "x" << room.height();
    w->close();
    app.ProcessEvents();
  }
}

TEST(WindowPlacement, AFrameIsMovedTheLeastIntoTheArea) {
  const QRect area(0, 0, 800, 600);
  struct TCase {
    const char* Name;
    QRect Frame;
    QPoint Expected;
  };
  const TCase cases[] = {
      {"inside", {100, 100, 300, 200}, {100, 100}},
      {"below the bottom", {100, 500, 300, 200}, {100, 400}},
      {"past the right and top", {700, -20, 300, 200}, {500, 0}},
      {"larger than the area", {50, 50, 900, 700}, {0, 0}},
  };
  for (const TCase& c : cases) {
    const QRect r = FitFrameInside(c.Frame, area);
    EXPECT_EQ(r.topLeft(), c.Expected) << c.Name;
    EXPECT_EQ(r.size(), c.Frame.size()) << c.Name;
  }
}

// Before the window manager has framed a window, the toolkit knows no decoration: the frame it
// will get is the one the program's other windows have, and it is fitted with that.
TEST(WindowPlacement, AWindowNotYetFramedIsFittedWithTheDecorationItWillGet) {
  const QRect area(0, 0, 1440, 900);
  const QMargins usual(1, 24, 1, 4);
  struct TCase {
    const char* Name;
    QRect Frame, Geometry;
    QPoint Expected;
  } cases[] = {
      {"framed: its own frame", {100, 600, 402, 328}, {101, 624, 400, 300}, {100, 572}},
      {"not yet framed, placed with its bottom on the screen's", {100, 600, 400, 300}, {100, 600, 400, 300}, {100, 572}},
      {"not yet framed, well inside", {100, 100, 400, 300}, {100, 100, 400, 300}, {100, 100}},
  };
  for (const TCase& c : cases) {
    const QRect r = FitFrameInside(ExpectedFrame(c.Frame, c.Geometry, usual), area);
    EXPECT_EQ(r.topLeft(), c.Expected) << c.Name;
  }
}

}  // namespace
