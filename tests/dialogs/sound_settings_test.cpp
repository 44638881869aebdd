// The sound settings dialog's model over a sound manager with a recording player: the scheme
// chosen and removed, events switched on and off and tried, and OK and Cancel.
#include "dialogs/sound_settings.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/sound_player_fake.h"
#include "foundation/file_utils.h"
#include "tests/foundation/container_maker.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"

namespace {

using namespace qmtest;

// Three events, of which the scheme written in SetUp gives sounds to the first two only, so Copy
// has none.
const std::vector<TSoundEventItem> kEvents = {{"Program Start", evStart}, {"Program Exit", evExit}, {"Copy", evCopy}};

class SoundSettingsModel : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test writes the scheme to a fresh temporary folder in the container format, with its
    // author info fields split by "||".
    Dir = MakeTempSubdir("sound-settings");
    Scheme = Dir + "/bells.qsn";
    std::ofstream(Scheme, std::ios::binary) << Container(dpkSoundScheme,
                                                        Elements({Element("AUTHORINFO", "Made for tests||by us||in 2026||4"),
                                                                  SoundElement("START", WaveBytes("start")),
                                                                  SoundElement("EXIT", WaveBytes("exit"))}));
    // The manager plays through the fake player and neither loads nor saves settings, so no test
    // depends on or leaves behind stored settings.
    TSoundEnvironment env;
    env.Player = &Player;
    env.DontLoadSettings = true;
    env.DontSaveSettings = true;
    Manager = std::make_unique<TSoundManager>(std::move(env));
  }

  std::string Dir, Scheme;
  TFakeSoundPlayer Player;
  std::unique_ptr<TSoundManager> Manager;
  TScriptedDialogs Dialogs;
};

TEST_F(SoundSettingsModel, WithoutASchemeNothingHasASoundAndNothingPlays) {
  TSoundSettingsModel model(*Manager, kEvents);
  EXPECT_EQ(model.SchemeText(), "(None)");
  EXPECT_FALSE(model.RemoveEnabled());
  EXPECT_FALSE(model.DescriptionEnabled());
  EXPECT_EQ(model.Selected(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(model.HasSound(i)) << i;
  EXPECT_FALSE(model.PlayEnabled());
  // With no scheme loaded, Play refuses quietly: nothing reaches the player and no box is shown.
  EXPECT_FALSE(model.Play());
  EXPECT_TRUE(Player.PlayedFiles().empty());
  EXPECT_TRUE(Dialogs.Boxes.empty());
}

TEST_F(SoundSettingsModel, ABrowsedSchemeShowsItsNameDescriptionAndSoundsAndPlays) {
  Dialogs.Files = {Scheme};
  TSoundSettingsModel model(*Manager, kEvents);
  // Browse hands its folder and the scheme filter to the file chooser and loads the file the
  // scripted chooser returns.
  ASSERT_TRUE(model.Browse("/opt/quillmar/data/"));
  ASSERT_EQ(Dialogs.FileChoices.size(), 1u);
  EXPECT_EQ(Dialogs.FileChoices[0].Folder, "/opt/quillmar/data/");
  EXPECT_EQ(Dialogs.FileChoices[0].Filter, "Sound Schemes (*.qsn)|*.qsn|All Files (*.*)|*.*");
  EXPECT_EQ(model.SchemeText(), "bells.qsn");
  EXPECT_TRUE(model.RemoveEnabled());
  // Each "||" of the author info becomes a CR LF line break.
  EXPECT_EQ(model.Description(), "Made for tests\r\nby us\r\nin 2026\r\n4");
  EXPECT_TRUE(model.DescriptionScrolls());
  EXPECT_TRUE(model.HasSound(0));
  EXPECT_TRUE(model.HasSound(1));
  EXPECT_FALSE(model.HasSound(2));
  model.Select(1);
  ASSERT_TRUE(model.Play());
  ASSERT_EQ(Player.PlayedFiles().size(), 1u);
  // The sound is taken out of the scheme into a file under the temporary folder, and that file is
  // played.
  EXPECT_EQ(Player.PlayedFiles()[0].rfind(GetTempDir(), 0), 0u) << "unpacked into the private folder";

  // A play the player refuses says so.
  Player.Fails = true;
  EXPECT_FALSE(model.Play());
  // Box 285 reports the refused play.
  EXPECT_EQ(Dialogs.Numbers(), std::vector<int32_t>{285});

  model.Remove();
  EXPECT_EQ(model.SchemeText(), "(None)");
  EXPECT_EQ(model.Description(), "");
  EXPECT_FALSE(model.HasSound(0));
}

TEST_F(SoundSettingsModel, EnabledTogglesTheEventAndAllActOnEveryEventOfTheList) {
  // 9999 is not an event of the list: the toggles keep it and DisableAll drops it. Toggling Start
  // appends it, and toggling Exit removes only Exit. DisableAll replaces the list with the list's
  // events in their order, and EnableAll empties it.
  Manager->Settings.DisabledEvents = {evExit, 9999};
  TSoundSettingsModel model(*Manager, kEvents);
  EXPECT_TRUE(model.EnabledChecked());
  model.ToggleEnabled();
  EXPECT_EQ(Manager->Settings.DisabledEvents, (std::vector<int32_t>{evExit, 9999, evStart}));
  EXPECT_FALSE(model.EnabledChecked());
  model.Select(1);
  EXPECT_FALSE(model.EnabledChecked());
  model.ToggleEnabled();
  EXPECT_EQ(Manager->Settings.DisabledEvents, (std::vector<int32_t>{9999, evStart}));
  model.DisableAll();
  EXPECT_EQ(Manager->Settings.DisabledEvents, (std::vector<int32_t>{evStart, evExit, evCopy}));
  model.EnableAll();
  EXPECT_TRUE(Manager->Settings.DisabledEvents.empty());
}

TEST_F(SoundSettingsModel, CancelRestoresTheSettingsAndOkMarksThemToBeSaved) {
  // One file for each Browse of the two shows.
  Dialogs.Files = {Scheme, Scheme};
  TSoundSettingsServices services;
  services.Show = [&](TSoundSettingsModel& model) {
    model.Browse("");
    model.DisableAll();
    return false;
  };
  // ShowSoundSettingsForm works on the installed global manager.
  TScopedOverride<TSoundManager*> installed{SoundManager, Manager.get()};
  Manager->Settings.DisabledEvents = {evCopy};
  // Cancel puts back the disabled list, the scheme name and the Modified flag, and the scheme of
  // the opening, none, is in force again.
  EXPECT_FALSE(ShowSoundSettingsForm(services));
  EXPECT_EQ(Manager->Settings.DisabledEvents, std::vector<int32_t>{evCopy});
  EXPECT_EQ(Manager->Settings.SchemeFileName, "");
  EXPECT_FALSE(Manager->Settings.Modified);
  EXPECT_FALSE(Manager->HasSound(evStart)) << "the scheme of the opening is back";

  services.Show = [&](TSoundSettingsModel& model) { return model.Browse(""); };
  // OK keeps the browsed scheme and flags the settings to be saved.
  EXPECT_TRUE(ShowSoundSettingsForm(services));
  EXPECT_EQ(Manager->Settings.SchemeFileName, Scheme);
  EXPECT_TRUE(Manager->Settings.Modified);
  EXPECT_TRUE(Manager->HasSound(evStart));
}

TEST(SoundSettingsEvents, TheListIsTheEventNameTableInItsOrder) {
  const std::vector<TSoundEventItem> events = TSoundSettingsModel::ProgramEvents();
  // 68 entries, starting at Program Start and ending with the mouse click event.
  ASSERT_EQ(events.size(), 68u);
  EXPECT_EQ(events.front(), (TSoundEventItem{"Program Start", evStart}));
  EXPECT_EQ(events.back().Id, evMouseClick);
}

}  // namespace
