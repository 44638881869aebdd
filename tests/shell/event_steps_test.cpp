/*
 * Checks the start-up steps that create and free the event and sound managers, the choice of sound
 * settings file, and the help window. The first test runs the EarlySetUp phase, fires an event
 * through the command services, and runs only the program start and exit event steps of the Run
 * phase. It then runs FinalFreeing, checking that the managers exist between the phases and are
 * gone afterwards. Every global hook is replaced through TScopedOverride, so the tests do not
 * leave their fakes installed.
 */
#include "shell/startup/event_steps.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QTextBrowser>
#include <QUrl>

#include <gtest/gtest.h>

#include "platform/fake/sound_player_fake.h"
#include "platform/files.h"
#include "foundation/events.h"
#include "foundation/services.h"
#include "foundation/sounds.h"
#include "shell/commands/command_manager.h"
#include "shell/main_window/help_window.h"
#include "tests/foundation/container_maker.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"

namespace {

// Runs every step of one phase in the order StepsOf returns them, so a test can mimic a start-up
// or shut-down phase without a whole program.
void RunPhase(TStartupRegistry& registry, TStartupPhase phase) {
  for (const TStartupStep* step : registry.StepsOf(phase)) registry.Run(*step);
}

TEST(EventSteps, ManagersLiveFromFirstToLastAndTheExitSoundPlaysToItsEnd) {
  const std::string dir = qmtest::MakeTempSubdir("event_steps");
  const std::string scheme = dir + "/s.qsn";
  // Writes a sound scheme container holding EXIT and START wave elements, so the start and exit
  // event steps have something to play once the manager points at this file.
  std::ofstream(scheme, std::ios::binary)
      << qmtest::Container(dpkSoundScheme, qmtest::SoundElement("EXIT", qmtest::WaveBytes("bye")) +
                                               qmtest::SoundElement("START", qmtest::WaveBytes("hi")));
  TFakeSoundPlayer player;
  // The fake player records each call with its flags, which lets the test tell asynchronous
  // playback from playback that is waited for.
  TScopedOverride soundPlayer(EventStepServices().SoundPlayer, &player);
  std::vector<int32_t> logged;
  // Collects each id fired through the command services. The hook stays installed after
  // FinalFreeing, so the last check can show that the log outlives the event manager.
  TScopedOverride log(CommandServices().FireEvent.Log, [&](int32_t id) { logged.push_back(id); });

  TStartupRegistry registry;
  RegisterEventSteps(registry);
  RunPhase(registry, TStartupPhase::EarlySetUp);
  ASSERT_TRUE(EventManagerExists());
  ASSERT_NE(SoundManager, nullptr);
  // Set only after EarlySetUp, because SoundManager is null until that phase creates it.
  SoundManager->Settings.SchemeFileName = scheme;

  {
    // An event fired through the command services reaches both the log and the manager's handlers.
    struct THeard : TEventHandler {
      std::vector<int32_t> Ids;
      // Records ids in arrival order. After one fired event, the expected list holds evSaveDoc
      // exactly once.
      void HandleEvent(int32_t id) override { Ids.push_back(id); }
    } heard;
    CommandServices().FireEvent(evSaveDoc);
    EXPECT_EQ(heard.Ids, std::vector<int32_t>{evSaveDoc});
  }
  // Only the two named Run-phase steps are run, so the rest of the program's Run phase never
  // starts here.
  for (const TStartupStep* step : registry.StepsOf(TStartupPhase::Run))
    if (step->Name == "ProgramStartEvent" || step->Name == "ProgramExitEvent") registry.Run(*step);
  // Keeps the Async flag of each "play" call in order and ignores the player's other calls. With
  // start and then exit run, it yields {true, false}.
  const auto plays = [&] {
    std::vector<bool> async;
    for (const auto& c : player.Calls)
      if (c.What == "play") async.push_back(c.Flags.Async);
    return async;
  };
  EXPECT_EQ(plays(), (std::vector<bool>{true, false}));  // start at once, exit waited for
  // The manager's own Async setting is expected to stay true, even though the exit sound was
  // played without it.
  EXPECT_TRUE(SoundManager->Async);
  EXPECT_EQ(logged, std::vector<int32_t>{evSaveDoc});

  // FinalFreeing must undo EarlySetUp: the event manager no longer exists, and SoundManager is
  // back to null.
  RunPhase(registry, TStartupPhase::FinalFreeing);
  EXPECT_FALSE(EventManagerExists());
  EXPECT_EQ(SoundManager, nullptr);
  FireEvent(evExit);  // after the end: nothing, no crash
  // The manager's listener is gone with it; the log still hears.
  EXPECT_FALSE(CommandServices().FireEvent.EventManager);
  // With the manager's listener cleared, only the log receives evCloseDoc, so logged grows to
  // exactly two ids.
  CommandServices().FireEvent(evCloseDoc);
  EXPECT_EQ(logged, (std::vector<int32_t>{evSaveDoc, evCloseDoc}));
}

TEST(EventSteps, SoundSettingsAreReadFromTheUsersCopyFirst) {
  const std::string program = qmtest::MakeTempSubdir("prog") + "/";
  TScopedOverride programFolder(sysfiles::PlatformServices().ProgramFolder, program);
  // With no user copy present, the read path falls back to the data subfolder of the program
  // folder.
  EXPECT_EQ(SoundSettingsFileToRead("Quillmar.qsd"), program + "data/Quillmar.qsd");
  const std::string user = sysfiles::DataHomeFolder() + "Quillmar/";
  std::filesystem::create_directories(user);
  // An empty file is enough for the user's copy to be found and preferred.
  std::ofstream(user + "Mine.qsd") << "";
  // Only the file-name part of a switch's value counts.
  EXPECT_EQ(SoundSettingsFileToRead("/etc/elsewhere/Mine.qsd"), user + "Mine.qsd");
  EXPECT_EQ(SoundSettingsFileToWrite("../../Mine.qsd"), user + "Mine.qsd");
  // A value with no file-name part falls back to the default name in the user folder.
  EXPECT_EQ(SoundSettingsFileToWrite(".."), user + "Quillmar.qsd");
}

// Answers true and keeps every URL, so a test can see which links are sent out without any browser
// opening.
class TRecordingOpener : public sysfiles::IUrlOpener {
 public:
  bool OpenUrl(const std::string& url) override {
    Urls.push_back(url);
    return true;
  }
  std::vector<std::string> Urls;
};

TEST(HelpWindow, ShowsPagesAtTheirAnchorsAndSendsWebLinksOut) {
  qmtest::EnsureQtApp();
  const std::string folder = qmtest::MakeTempSubdir("help_window") + "/";
  std::filesystem::create_directories(folder + "html");
  std::ofstream(folder + "html/a.htm") << "<html><head><title>Page A</title></head><body>"
                                          "<a href=\"b.htm\">b</a> <a href=\"https://example.org/x\">web</a>"
                                          "<a name=\"Part\"></a>part</body></html>";
  std::ofstream(folder + "html/b.htm") << "<html><head><title>Page B</title></head><body>b</body></html>";
  THelpWindow window;
  // The page path is relative to the folder and carries a fragment. The browser loads a.htm and
  // keeps "Part" as the source fragment.
  window.ShowPage(folder, "html/a.htm#Part");
  QTextBrowser* browser = window.Browser();
  EXPECT_EQ(browser->source().toLocalFile().toStdString(), folder + "html/a.htm");
  EXPECT_EQ(browser->source().fragment().toStdString(), "Part");
  EXPECT_TRUE(window.Window()->windowTitle().contains("Page A"));

  TRecordingOpener opener;
  TScopedOverride urlOpener(sysfiles::PlatformServices().UrlOpener, &opener);
  // A web link goes to the URL opener, and the browser stays on page A, as checked just below.
  emit browser->anchorClicked(QUrl("https://example.org/x"));
  EXPECT_EQ(opener.Urls, std::vector<std::string>{"https://example.org/x"});
  EXPECT_EQ(browser->source().toLocalFile().toStdString(), folder + "html/a.htm");
  // A relative link is resolved against the current page's folder, so it opens html/b.htm in the
  // browser itself.
  emit browser->anchorClicked(QUrl("b.htm"));
  EXPECT_EQ(browser->source().toLocalFile().toStdString(), folder + "html/b.htm");
}

}  // namespace
