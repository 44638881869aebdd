// The program with two documents: the document bar switches between them, and closing the
// program asks about the modified one. The events' sounds as the user hears them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QScreen>
#include <QToolButton>

#include <gtest/gtest.h>

#include "platform/fake/sound_player_fake.h"
#include "platform/qt/view_host_qt.h"
#include "foundation/container_file.h"
#include "foundation/dialog_services.h"
#include "foundation/events.h"
#include "foundation/message_boxes.h"
#include "foundation/options.h"
#include "foundation/services.h"
#include "foundation/settings_storage.h"
#include "foundation/sounds.h"
#include "document/document.h"
#include "document/par_line.h"
#include "document/paragraph.h"
#include "editor/command_ids.h"
#include "editor/qt/document_form.h"
#include "shell/commands/dialog_requests.h"
#include "shell/main_window/main_form.h"
#include "shell/startup/application.h"
#include "shell/startup/event_steps.h"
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

namespace {

// ---- The events' sounds
// A scheme file with one short wave for each event name, made in a folder of its own.
std::string WriteSoundScheme(const std::string& folderName, const std::vector<std::string>& eventNames) {
  const std::string file = qmtest::MakeTempSubdir(folderName) + "/scheme.qsn";
  std::string body;
  for (const std::string& name : eventNames) body += qmtest::SoundElement(name, qmtest::WaveBytes(name));
  std::ofstream(file, std::ios::binary) << qmtest::Container(dpkSoundScheme, body);
  return file;
}

void UseSoundScheme(const std::string& file) {
  ASSERT_NE(SoundManager, nullptr);
  SoundManager->Settings.SchemeFileName = file;
  SoundManager->FreeScheme();
}

// The text view of the active document, which has the keyboard.
QWidget* KeyboardWidget(e2e::TAppHarness& app) {
  if (QWidget* focus = QApplication::focusWidget()) return focus;
  for (TDocumentForm* form : app.MainWindow().Forms())
    if (&form->Document() == app.ActiveDocument()) return &form->TextView();
  return nullptr;
}

// The wave a warning or the safeguard started goes on while the next event sounds: that sound is
// asked not to stop it, and nothing stops it in between.
TEST(EndToEndSounds, AWarningAndTheSafeguardPlayToTheirEnd) {
  TFakeSoundPlayer player;
  TScopedOverride soundPlayer(EventStepServices().SoundPlayer, &player);
  const std::string scheme = WriteSoundScheme("e2e-sounds-no-interrupt", {"AUTOSAVE", "TYPE_CAPS_NUM_LOCK_WARNING",
                                                                     "TYPE_ENDOFLINE_WARNING", "INS"});
  struct TCase {
    const char* Name;
    int32_t Event;
    std::function<void(e2e::TAppHarness&)> Sound;
  };
  const TCase cases[] = {
      {"a safe copy", evAutoSave,
       [](e2e::TAppHarness& app) {
         app.TypeText("Worth keeping");
         app.MainWindow().TimerFired(tmrSafeCopies);
       }},
      {"a letter after Caps Lock", evTypeCapsNumLockWarning,
       [](e2e::TAppHarness& app) {
         QWidget* target = KeyboardWidget(app);
         ASSERT_NE(target, nullptr);
         QKeyEvent caps(QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier);
         QCoreApplication::sendEvent(target, &caps);
         app.TypeKeys("A");
       }},
      {"a letter near the end of the line", evTypeEndOfLineWarning,
       [](e2e::TAppHarness& app) {
         std::string words;
         for (int i = 0; i < 60; ++i) words += "word ";
         app.TypeText(words);
         const TParagraph& par = *app.ActiveDocument()->GetParagraph(0);
         ASSERT_GT(par.GetLineCount(), 1);
         app.SetCaret(0, par.GetLine(0)->CharCount - 2);
         app.TypeKeys("y");
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
    UseSoundScheme(scheme);
    player.Calls.clear();
    player.Playing.clear();
    app.EventLog.clear();
    c.Sound(app);
    ASSERT_NE(std::find(app.Events().begin(), app.Events().end(), c.Event), app.Events().end());
    ASSERT_FALSE(player.PlayedFiles().empty());
    const std::string wave = player.Playing;
    ASSERT_FALSE(wave.empty());
    const size_t before = player.Calls.size();

    app.Execute(cmd::OverwriteMode);
    ASSERT_GT(player.Calls.size(), before) << "Toggle Insert / Overwrite has a sound";
    for (size_t i = before; i < player.Calls.size(); ++i) {
      EXPECT_NE(player.Calls[i].What, "stop");
      if (player.Calls[i].What == "play") {
        EXPECT_TRUE(player.Calls[i].Flags.NoStop);
      }
    }
    EXPECT_EQ(player.Playing, wave);
    // Once it has ended, the next sound plays as usual.
    player.FinishSound();
    app.Execute(cmd::OverwriteMode);
    EXPECT_NE(player.Playing, wave);
    EXPECT_FALSE(player.Playing.empty());
  }
}

// The waves unpacked for the sounds played are deleted once no command ran for five minutes, and
// unpacked again when their event sounds next.
TEST(EndToEndSounds, UnpackedWavesGoAfterFiveIdleMinutes) {
  TFakeSoundPlayer player;
  TScopedOverride soundPlayer(EventStepServices().SoundPlayer, &player);
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  UseSoundScheme(WriteSoundScheme("e2e-sounds-idle", {"INS"}));
  app.Execute(cmd::OverwriteMode);
  ASSERT_EQ(player.PlayedFiles().size(), 1u);
  const std::string wave = player.PlayedFiles().front();
  ASSERT_TRUE(std::filesystem::exists(wave));
  TMainForm& main = app.MainWindow();
  ASSERT_EQ(main.TimerInterval(tmrIdleUnload), 10000);

  const uint32_t last = app.Commands().LastCommandTime;
  app.Clock.Ticks = last + 299999;
  main.TimerFired(tmrIdleUnload);
  EXPECT_TRUE(std::filesystem::exists(wave)) << "a command ran less than five minutes ago";
  app.Clock.Ticks = last + 300000;
  main.TimerFired(tmrIdleUnload);
  EXPECT_FALSE(std::filesystem::exists(wave));

  app.Execute(cmd::OverwriteMode);
  ASSERT_EQ(player.PlayedFiles().size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(player.PlayedFiles().back()));
}

// Bringing a document that is not the active one to the front sounds "Activate Window", however
// the user asks for it; the active one brought forward again does not.
TEST(EndToEndSounds, ActivatingAnotherDocumentFiresActivateWindow) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-sounds-activate");
  const std::string first = folder + "/first.txt", second = folder + "/second.txt";
  std::ofstream(first) << "first";
  std::ofstream(second) << "second";
  struct TCase {
    const char* Name;
    std::function<void(e2e::TAppHarness&, int index)> Activate;
  };
  const TCase cases[] = {
      {"its document-bar button",
       [](e2e::TAppHarness& app, int index) { app.MainWindow().DocButtonBar().GetButton(index)->click(); }},
      {"its Window menu item",
       [](e2e::TAppHarness& app, int index) { app.Execute(cmd::ShowDocumentCommands.First + index); }},
      {"opening it again", [&](e2e::TAppHarness& app, int index) {
         const std::string file = index == 0 ? first : second;
         app.Dialogs = [file](TDialogRequest& r) {
           dlg::TExOpen* open = r.If<dlg::TExOpen>();
           if (!open) return false;
           open->Files = {file};
           return true;
         };
         app.Execute(cmd::OpenDoc);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    e2e::TAppHarness app({"-dls", "-dss", "-nsp", first, second});
    ASSERT_EQ(app.DocumentCount(), 2);
    ASSERT_EQ(app.DocumentText(), "second");
    auto activations = [&] { return std::count(app.Events().begin(), app.Events().end(), evActivateDoc); };
    app.EventLog.clear();
    c.Activate(app, 1);
    EXPECT_EQ(activations(), 0) << "already the active document";
    c.Activate(app, 0);
    EXPECT_EQ(app.DocumentText(), "first");
    EXPECT_EQ(activations(), 1);
  }
}

// The program starts with a blank document as File > New makes one, and each event it fires
// meanwhile is one of the event table's, so that the sound settings can give it a sound.
TEST(EndToEndSounds, StartingWithABlankDocumentFiresOnlyEventsOfTheTable) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_EQ(app.DocumentCount(), 1);
  const std::vector<int32_t>& events = app.Events();
  EXPECT_NE(std::find(events.begin(), events.end(), evNewDoc), events.end()) << "the blank document";
  for (int32_t e : events) EXPECT_FALSE(TEventManager::FindEventName(e).empty()) << e;
}


struct TRetrySchemeCase {
  const char* Name;
  std::vector<TMsgAnswer> Answers;
  bool CauseGoesAtFirstBox;  // the file becomes readable while the first box is up
  int Boxes;                 // of "Cannot open file"
  bool Opened;
};

const std::vector<TRetrySchemeCase>& RetrySchemeCases() {
  static const std::vector<TRetrySchemeCase> cases = {
      {"Cancel gives up", {TMsgAnswer::Cancel}, false, 1, false},
      {"Retry tries again until Cancel", {TMsgAnswer::Retry, TMsgAnswer::Retry, TMsgAnswer::Cancel}, false, 3, false},
      {"Retry once the cause is gone", {TMsgAnswer::Retry}, true, 1, true},
  };
  return cases;
}

// Takes the cause of the failure away while the first box of Message is up (none for 0), after
// the script answered it.
class TLiftCauseAtFirstBox {
 public:
  TLiftCauseAtFirstBox(int32_t message, std::function<void()> lift)
      : Scripted_(DialogServices().MessageBox),
        Installed_(DialogServices().MessageBox, [this, message, lift](const TMsgBoxRequest& r) {
          const TMsgAnswer answer = Scripted_(r);
          if (r.Message == message && !Lifted_ && lift) {
            Lifted_ = true;
            lift();
          }
          return answer;
        }) {}

 private:
  std::function<TMsgAnswer(const TMsgBoxRequest&)> Scripted_;
  bool Lifted_ = false;
  TScopedOverride<std::function<TMsgAnswer(const TMsgBoxRequest&)>> Installed_;
};

// The sound scheme is a file of its own: one that cannot be opened is asked about with Retry and
// Cancel before the program plays without it.
TEST(EndToEndRetryBoxes, ASoundSchemeThatCannotBeOpenedIsAskedAboutWithRetry) {
  TFakeSoundPlayer player;
  TScopedOverride soundPlayer(EventStepServices().SoundPlayer, &player);
  const std::string scheme = qmtest::MakeTempSubdir("e2e-retry-scheme") + "/moved.qsn";
  for (const TRetrySchemeCase& c : RetrySchemeCases()) {
    SCOPED_TRACE(c.Name);
    std::remove(scheme.c_str());
    e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
    ASSERT_NE(SoundManager, nullptr);
    SoundManager->Settings.SchemeFileName = scheme;
    SoundManager->FreeScheme();
    TLiftCauseAtFirstBox lift(c.CauseGoesAtFirstBox ? 210 : 0, [&] {
      std::ofstream(scheme, std::ios::binary)
          << qmtest::Container(dpkSoundScheme, qmtest::SoundElement("INS", qmtest::WaveBytes("ins")));
    });
    app.Boxes.Answers.assign(c.Answers.begin(), c.Answers.end());
    // Answered No, the program keeps the scheme for another attempt at the next start.
    app.Boxes.Answers.push_back(TMsgAnswer::Yes);
    player.Calls.clear();
    app.Execute(cmd::OverwriteMode);
    std::vector<int32_t> expected(size_t(c.Boxes), 210);
    if (!c.Opened) expected.push_back(7460);
    EXPECT_EQ(app.MessageNumbers(), expected);
    for (const TScriptedDialogs::TBox& box : app.Boxes.Boxes)
      if (box.Message == 210) {
        EXPECT_EQ(box.Buttons, TMsgButtons::RetryCancel);
      }
    EXPECT_EQ(player.PlayedFiles().size(), c.Opened ? 1u : 0u);
    EXPECT_EQ(SoundManager->Settings.SchemeFileName, scheme);
  }
}

}  // namespace
