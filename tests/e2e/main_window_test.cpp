// The program with two documents: the document bar switches between them, and closing the
// program asks about the modified one.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMdiSubWindow>
#include <QScreen>
#include <QToolButton>

#include <gtest/gtest.h>

#include "platform/fake/sound_player_fake.h"
#include "foundation/container_file.h"
#include "foundation/events.h"
#include "foundation/message_boxes.h"
#include "foundation/options.h"
#include "foundation/services.h"
#include "foundation/settings_storage.h"
#include "foundation/sounds.h"
#include "document/document.h"
#include "shell/application.h"
#include "shell/event_steps.h"
#include "shell/main_form.h"
#include "tests/e2e/app_harness.h"
#include "tests/foundation/container_maker.h"
#include "tests/support/recording_box_backend.h"
#include "tests/support/test_env.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(EndToEnd, TwoDocumentsSwitchedByTheDocumentBarAndClosingAsksAboutTheModifiedOne) {
  const std::filesystem::path folder = qmtest::MakeTempSubdir("e2e-main-window");
  const std::string first = (folder / "first.txt").string(), second = (folder / "second.txt").string();
  std::ofstream(first, std::ios::binary) << "alpha";
  std::ofstream(second, std::ios::binary) << "beta";
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", first, second});
  ASSERT_EQ(app.DocumentCount(), 2);
  TMainForm& main = app.MainWindow();
  EXPECT_EQ(app.DocumentText(), "beta");

  TButtonBar& bar = main.DocButtonBar();
  ASSERT_EQ(bar.GetButtonCount(), 2);
  EXPECT_TRUE(bar.GetButton(1)->isChecked());
  bar.GetButton(0)->click();
  app.ProcessEvents();
  EXPECT_EQ(app.DocumentText(), "alpha");
  EXPECT_TRUE(bar.GetButton(0)->isChecked());
  EXPECT_EQ(main.StatusBar().PanelText(0), "Page 1 (1)");

  app.SetCaret(0, 0);
  app.TypeText("Go ");
  EXPECT_EQ(app.DocumentText(), "Go alpha");
  EXPECT_EQ(main.StatusBar().PanelText(2), "Modified");

  // Cancel keeps the program and the edit.
  app.Boxes.Answers = {TMsgAnswer::Cancel};
  EXPECT_FALSE(main.close());
  ASSERT_EQ(app.MessageNumbers(), std::vector<int32_t>{980});
  EXPECT_NE(app.Boxes.Boxes[0].Args.at(0).find("first.txt"), std::string::npos) << app.Boxes.Boxes[0].Args.at(0);
  EXPECT_TRUE(main.isVisible());
  EXPECT_EQ(app.DocumentText(), "Go alpha");

  // No closes the program and leaves the file as it was; the unmodified one is not asked about.
  app.Boxes.Answers = {TMsgAnswer::No};
  EXPECT_TRUE(main.close());
  EXPECT_EQ(app.Messages().size(), 2u);
  EXPECT_FALSE(main.isVisible());
  EXPECT_EQ(ReadAll(first), "alpha");
  EXPECT_EQ(ReadAll(second), "beta");
}

TEST(EndToEnd, ClosingTheProgramSavesTheModifiedDocumentWhenTheAnswerIsYes) {
  const std::filesystem::path folder = qmtest::MakeTempSubdir("e2e-main-window-save");
  const std::string first = (folder / "first.txt").string(), second = (folder / "second.txt").string();
  std::ofstream(first, std::ios::binary) << "alpha";
  std::ofstream(second, std::ios::binary) << "beta";
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", first, second});
  ASSERT_EQ(app.DocumentCount(), 2);
  TMainForm& main = app.MainWindow();
  main.DocButtonBar().GetButton(0)->click();
  app.ProcessEvents();
  app.SetCaret(0, 0);
  app.TypeText("Go ");
  // Yes to saving, and to any question about the plain-text format.
  app.Boxes.Answers = {TMsgAnswer::Yes, TMsgAnswer::Yes, TMsgAnswer::Yes};
  EXPECT_TRUE(main.close());
  EXPECT_FALSE(main.isVisible());
  EXPECT_EQ(ReadAll(first).substr(0, 8), "Go alpha");
  EXPECT_EQ(ReadAll(second), "beta");
}

// The window comes back where it was saved, unless that place lies off the screen.
TEST(EndToEnd, TheMainWindowStartsWithItsSavedPlacementKeptOnTheScreen) {
  struct TCase {
    const char* Name;
    TMainWindowPlacement Saved;
    bool Maximized;
    QRect Normal;  // empty: the default place on the screen
  };
  const TCase cases[] = {
      {"normal", {0, 40, 30, 500, 400}, false, QRect(40, 30, 500, 400)},
      {"maximised keeps its normal bounds", {2, 60, 50, 450, 300}, true, QRect(60, 50, 450, 300)},
      {"minimised comes up normal", {1, 40, 30, 500, 400}, false, QRect(40, 30, 500, 400)},
      {"off the screen", {0, 100000, 10, 500, 400}, false, QRect()},
  };
  const std::string registry = TCarefullRegistry::DefaultFileName();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(registry);
    {
      TCarefullRegistry store;
      store.OpenKey(std::string(TOptionsHolder::RootKey) + "Internal\\MainWnd");
      store.WriteInteger("State", c.Saved.State);
      store.WriteInteger("x", c.Saved.x);
      store.WriteInteger("y", c.Saved.y);
      store.WriteInteger("cx", c.Saved.cx);
      store.WriteInteger("cy", c.Saved.cy);
    }
    e2e::TAppHarness app({"-dss", "-nsp"});
    TMainForm& main = app.MainWindow();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const int W = screen.width(), H = screen.height();
    const QRect normal = c.Normal.isEmpty() ? QRect(W / 6, H / 6, 4 * W / 6, 4 * H / 6) : c.Normal;
    EXPECT_EQ(main.isMaximized(), c.Maximized);
    EXPECT_EQ(main.normalGeometry(), normal);
    // What would be saved again is what was loaded.
    const TMainWindowPlacement again = main.PlacementToSave();
    EXPECT_EQ(QRect(again.x, again.y, again.cx, again.cy), normal);
    EXPECT_EQ(again.State, c.Maximized ? 2 : 0);
  }
  std::filesystem::remove(registry);
}

TEST(EndToEnd, MessageBoxesComeUpOverTheProgramAndAreOnlyNoticesWhileItEnds) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  // The subject is how the program's boxes are drawn: a backend that records them.
  TRecordingBoxBackend backend;
  TScopedOverride<IMessageBoxService*> installed(MessageBoxServices().Installed, &backend);
  TMainForm& main = app.MainWindow();
  main.show();
  QWidget other;
  other.show();
  other.activateWindow();
  app.ProcessEvents();
  ASSERT_EQ(QApplication::activeWindow(), &other);
  ShowWarning("Look here");
  app.ProcessEvents();
  EXPECT_EQ(QApplication::activeWindow(), &main);

  // While the program ends, a question is a plain notice whatever the backend would answer.
  backend.Dialog = TModalResult::Yes;
  main.SetTerminating();
  EXPECT_EQ(ShowConfirmation("Go on?"), TModalResult::Cancel);
  EXPECT_EQ(backend.Log.back(), "system");
  EXPECT_EQ(backend.LastText, "Go on?");
}

// A key's own sound plays only when the scheme has one; typing sounds turned off make none.
TEST(EndToEnd, TypingSoundsFollowTheSchemeAndTheUsersChoice) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-typing-sounds");
  const std::string scheme = folder + "/typing.qsn";
  std::ofstream(scheme, std::ios::binary) << qmtest::Container(
      dpkSoundScheme, qmtest::SoundElement("TYPE_KEY_A", qmtest::WaveBytes("a")));
  TFakeSoundPlayer player;
  TScopedOverride soundPlayer(EventStepServices().SoundPlayer, &player);
  struct TCase {
    const char* Name;
    bool TypingOff;
    const char* Keys;
    std::vector<int32_t> Events;
  };
  const TCase cases[] = {
      {"a key with a sound of its own", false, "a", {evTypeKeyA}},
      {"a key without one", false, "b", {evTypeDefaultKey}},
      {"typing sounds off", true, "ab", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
    ASSERT_NE(SoundManager, nullptr);
    SoundManager->Settings.SchemeFileName = scheme;
    SoundManager->FreeScheme();
    if (c.TypingOff) SoundManager->Settings.DisabledEvents = {evTypeDefaultKey};
    app.EventLog.clear();
    app.TypeKeys(c.Keys);
    std::vector<int32_t> typing;
    for (int32_t e : app.Events())
      if (e >= evTypeDefaultKey && e < evTypeSpace) typing.push_back(e);
    EXPECT_EQ(typing, c.Events);
    EXPECT_EQ(app.DocumentText(), c.Keys);
  }
}

}  // namespace

namespace {

// The program's windows show its icon: the icon theme's when it has one, else the program's own
// picture; a desktop on Wayland finds the entry by the desktop file name.
TEST(EndToEnd, TheWindowsShowTheProgramsIconFromTheThemeOrItsOwn) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), "quillmar");
  const QIcon icon = QApplication::windowIcon();
  ASSERT_FALSE(icon.isNull());
  const QImage own = icon.pixmap(32, 32).toImage();
  EXPECT_FALSE(own.isNull());
  EXPECT_EQ(app.MainWindow().windowIcon().pixmap(32, 32).toImage(), own);
  const QList<QMdiSubWindow*> documents = app.MainWindow().findChildren<QMdiSubWindow*>();
  ASSERT_FALSE(documents.isEmpty());
  for (QMdiSubWindow* w : documents) EXPECT_EQ(w->windowIcon().pixmap(32, 32).toImage(), own);

  // A theme with the program's icon is asked first; one without it leaves the program's own.
  const std::string themes = qmtest::MakeTempSubdir("e2e-icon-theme");
  for (const char* theme : {"with", "without"}) {
    const std::string dir = themes + "/" + theme;
    std::filesystem::create_directories(dir + "/32x32/apps");
    std::ofstream(dir + "/index.theme") << "[Icon Theme]\nName=" << theme
                                        << "\nDirectories=32x32/apps\n\n[32x32/apps]\nSize=32\nType=Fixed\n";
  }
  QImage themed(32, 32, QImage::Format_ARGB32);
  themed.fill(Qt::green);
  ASSERT_TRUE(themed.save(QString::fromStdString(themes + "/with/32x32/apps/quillmar.png")));
  const QStringList paths = QIcon::themeSearchPaths();
  const QString name = QIcon::themeName();
  QIcon::setThemeSearchPaths({QString::fromStdString(themes)});
  QIcon::setThemeName("with");
  // A theme's icon is read when it is drawn, so each is drawn while its theme is in place.
  const QImage fromTheme = ProgramIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
  QIcon::setThemeName("without");
  const QImage fallback = ProgramIcon().pixmap(32, 32).toImage();
  QIcon::setThemeSearchPaths(paths);
  QIcon::setThemeName(name);
  ASSERT_FALSE(fromTheme.isNull());
  EXPECT_EQ(fromTheme.pixel(16, 16), QColor(Qt::green).rgba());
  EXPECT_EQ(fallback, own);
}

}  // namespace
