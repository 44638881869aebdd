// The options editor and the sound settings in the running program, as the user uses them: the
// measurement unit shows on the ruler, a new safeguard interval writes safe copies at that
// interval, and sounds switched on play.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/fake/file_system_fake.h"
#include "platform/fake/sound_player_fake.h"
#include "platform/files.h"
#include "foundation/colors.h"
#include "foundation/dialog_services.h"
#include "foundation/options.h"
#include "foundation/services.h"
#include "foundation/sounds.h"
#include "document/document.h"
#include "editor/command_ids.h"
#include "editor/qt/document_form.h"
#include "editor/qt/ruler_widget.h"
#include "dialogs/associate.h"
#include "dialogs/options_editor.h"
#include "dialogs/sound_settings.h"
#include "shell/dialog_adapters/dialog_table.h"
#include "shell/main_window/main_form.h"
#include "shell/startup/event_steps.h"
#include "tests/e2e/app_harness.h"
#include "tests/foundation/container_maker.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"

namespace {

using TOptionsScript = std::function<bool(TOptionsEditorModel&)>;

// Walks the main window's forms and returns the ruler of the one whose document is the active
// document, or nullptr when no form matches, for instance when no document is open.
TStraightEdge* ActiveWindowRuler(e2e::TAppHarness& app) {
  for (TDocumentForm* form : app.MainWindow().Forms())
    if (&form->Document() == app.ActiveDocument()) return form->StraightEdge();
  return nullptr;
}

TEST(EndToEndOptions, TheMeasurementUnitChosenShowsOnTheRuler) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TStraightEdge* ruler = ActiveWindowRuler(app);
  ASSERT_NE(ruler, nullptr);
  // The ruler is brought up to date first, so the assertion compares the unit it starts with
  // against the option it should show.
  ruler->UpdateFromDocument();
  ASSERT_EQ(ruler->Model().Snapshot().Unit, OptionsHolder->Options.General.Measurements);
  // Picks a unit the option does not already hold: 1 becomes 3, and anything else (2, say) becomes
  // 1. The script pairs 1 with "Inches" and 3 with "Picas".
  const uint8_t other = OptionsHolder->Options.General.Measurements == 1 ? 3 : 1;
  // For this scope the options editor is replaced by a script that plays the user; returning true
  // stands for accepting the editor, so its changes are applied.
  TScopedOverride<TOptionsScript> script{OptionsEditorServices().Show, [&](TOptionsEditorModel& model) {
                                           model.Click(other == 1 ? "Inches" : "Picas");
                                           return true;
                                         }};
  app.Execute(cmd::Settings);
  EXPECT_EQ(OptionsHolder->Options.General.Measurements, other);
  // The ruler is not refreshed by hand here, so the Settings command itself must pass the new unit
  // on to the open window's ruler.
  EXPECT_EQ(ruler->Model().Snapshot().Unit, other);
}

TEST(EndToEndOptions, ANewSafeguardIntervalWritesSafeCopiesAtThatInterval) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TMainForm& main = app.MainWindow();
  // The safe-copies timer counts milliseconds and the option counts minutes: an AutoSave of 7
  // gives 7 * 60000 = 420000.
  ASSERT_EQ(main.TimerInterval(tmrSafeCopies), OptionsHolder->Options.LoadSave.AutoSave * 60000);
  TScopedOverride<TOptionsScript> script{OptionsEditorServices().Show, [](TOptionsEditorModel& model) {
                                           model.SetText("AutoSave", "7");
                                           return true;
                                         }};
  app.Execute(cmd::Settings);
  EXPECT_EQ(OptionsHolder->Options.LoadSave.AutoSave, 7);
  EXPECT_EQ(main.TimerInterval(tmrSafeCopies), 7 * 60000);

  // Typing makes the active document modified, yet it has no safe copy until the timer fires.
  app.TypeText("Words worth keeping");
  TDocument* doc = app.ActiveDocument();
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->SafeCopyFileName.empty());
  // The seven minutes are up.
  main.TimerFired(tmrSafeCopies);
  ASSERT_FALSE(doc->SafeCopyFileName.empty());
  EXPECT_TRUE(std::filesystem::exists(doc->SafeCopyFileName));

  // Safeguard switched off: the timer stops.
  TScopedOverride<TOptionsScript> off{OptionsEditorServices().Show, [](TOptionsEditorModel& model) {
                                        // The click toggles the checkbox, which is on while the
                                        // timer runs, so it switches the safeguard off.
                                        model.Click("AutoSaveOn");
                                        return true;
                                      }};
  app.Execute(cmd::Settings);
  EXPECT_FALSE(main.TimerActive(tmrSafeCopies));
}

TEST(EndToEndOptions, AppliedColorsShowAtOnceAndCancelPutsTheFormerOnesBack) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_NE(ColorManager, nullptr);
  // The ruler's background colour before any change, to compare with after the cancel.
  const TColor before = ColorManager->GetScreenPalette()[ceRulerBackground];
  TColor applied = before;
  TScopedOverride<TOptionsScript> script{OptionsEditorServices().Show, [&](TOptionsEditorModel& model) {
                                           model.Colors().SelectElement(ceRulerBackground);
                                           model.Colors().ChooseColorItem(6);  // red
                                           model.ApplyColors();
                                           applied = ColorManager->GetScreenPalette()[ceRulerBackground];
                                           // The colour is read inside the script, while the
                                           // editor is still open, to show that Apply took effect
                                           // at once. Returning false is the cancel that must put
                                           // the saved colour back.
                                           return false;
                                         }};
  app.Execute(cmd::Settings);
  EXPECT_EQ(applied, StandardTextColors[6].Color);
  EXPECT_EQ(ColorManager->GetScreenPalette()[ceRulerBackground], before);

  // This time there is no ApplyColors, only acceptance, so accepting by itself must set the
  // colour.
  TScopedOverride<TOptionsScript> ok{OptionsEditorServices().Show, [](TOptionsEditorModel& model) {
                                       model.Colors().SelectElement(ceRulerBackground);
                                       model.Colors().ChooseColorItem(6);
                                       return true;
                                     }};
  app.Execute(cmd::Settings);
  EXPECT_EQ(ColorManager->GetScreenPalette()[ceRulerBackground], StandardTextColors[6].Color);
}

TEST(EndToEndOptions, TheSpellcheckPageOpensTheSystemsEditor) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  int systems = 0;
  // The dialog table's entry for the systems editor is replaced by a counter, so the test sees
  // exactly one request reach it through the table.
  TScopedOverride<TDialogEntry> editor{DialogEntry<dlg::TSpellCheckSystems>(), [&](TDialogRequest&) {
                                         ++systems;
                                         return true;
                                       }};
  TScopedOverride<TOptionsScript> script{OptionsEditorServices().Show, [](TOptionsEditorModel& model) {
                                           EXPECT_TRUE(model.Enabled("SpellCheckSystems"));
                                           model.EditSpellCheckSystems();
                                           // Returns false so the options editor closes without
                                           // applying anything; only the systems editor request is
                                           // being checked.
                                           return false;
                                         }};
  app.Execute(cmd::Settings);
  EXPECT_EQ(systems, 1);
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty string.
std::string ReadText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(EndToEndOptions, OptionsChangedInTheEditorAreSavedForTheNextRunAndToTheFileAsked) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-options-ini");
  // Points the program folder at a temporary folder, so the settings written when the first run
  // closes land where the second run reads them.
  TScopedOverride programFolder(sysfiles::PlatformServices().ProgramFolder, folder + "/");
  const std::string exported = folder + "/exported.ini";
  {
    // This harness is destroyed when the block ends, before the exported file is read and before
    // the next harness starts.
    e2e::TAppHarness app({"-dls", "-ssi", "-nsp"});
    TScriptedDialogs dialogs;
    dialogs.Files = {exported};
    TScopedOverride<TOptionsScript> script{OptionsEditorServices().Show, [](TOptionsEditorModel& model) {
                                             model.Click("GlassDlgs");
                                             // The export runs in the middle of the edit: after
                                             // GlassDlgs is clicked but before DigitsAfterPoint is
                                             // changed. The test expects the call to return false.
                                             EXPECT_FALSE(model.SaveSettingsToFile());
                                             model.SetText("DigitsAfterPoint", "4");
                                             return true;
                                           }};
    app.Execute(cmd::Settings);
    EXPECT_TRUE(OptionsHolder->Options.General.GlassDlgs);
  }
  // The file asked for holds the edited copy as it was when it was written.
  const std::string text = ReadText(exported);
  EXPECT_NE(text.find("GlassDlgs=1"), std::string::npos) << text;
  // 6 is the value the edited copy held before the SetText below, which shows the file was written
  // at that moment and not at OK.
  EXPECT_NE(text.find("DigitsAfterPoint=6"), std::string::npos) << text;

  // The next run reads the settings the first run kept on closing, and these include the 4
  // accepted with OK.
  e2e::TAppHarness next({"-lsi", "-dss", "-nsp"});
  EXPECT_TRUE(OptionsHolder->Options.General.GlassDlgs);
  EXPECT_EQ(OptionsHolder->Options.HotCalc.DigitsAfterPoint, 4);
}

// An installed program cannot write beside itself: a personal settings set puts every file where
// the program started by the set's launcher reads it, so that the launcher finds its settings.
TEST(EndToEndOptions, APersonalSettingsSetIsWrittenWhereItsLauncherReadsIt) {
  const std::string program = qmtest::MakeTempSubdir("e2e-personal-program");
  const std::string desktop = qmtest::MakeTempSubdir("e2e-personal-desktop") + "/";
  TScopedOverride programFolder(sysfiles::PlatformServices().ProgramFolder, program + "/");
  // Starts from a copy of the current services and replaces only the forms, the desktop folder and
  // the minimizing, so the scripted command touches no real window or desktop.
  TAssociateServices services = AssociateServices();
  services.ShowAssociateForm = [](TAssociateModel&) {};
  services.ShowPersonalSettingsForm = [](TPersonalSettingsModel& model) {
    model.Name = "Work";
    return model.Create();
  };
  services.DesktopFolder = [&] { return desktop; };
  services.MinimizeApplication = [] {};
  TScopedOverride<TAssociateServices> scripted{AssociateServices(), services};
  // The base name the test expects for a set created under the name "Work".
  const std::string set = "Quillmar (Work)";
  {
    e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
    // Set before the set is created, so the launched run can prove it loaded the set's options by
    // finding 7.
    OptionsHolder->Options.General.DocsToKeep = 7;
    app.Execute(cmd::PersonalSettings);
    EXPECT_TRUE(app.Messages().empty()) << app.Messages().front();
  }
  // None of the four settings files may land in the program folder.
  for (const char* ext : {".ini", ".qts", ".qsd", ".fpl"}) {
    SCOPED_TRACE(ext);
    EXPECT_FALSE(std::filesystem::exists(program + "/" + set + ext));
  }
  EXPECT_TRUE(std::filesystem::exists(sysfiles::ConfigHomeFolder() + "quillmar/" + set + ".ini"));
  EXPECT_TRUE(std::filesystem::exists(sysfiles::ConfigHomeFolder() + "quillmar/" + set + ".qts"));
  // The launcher is written into the scripted desktop folder, and it has to name the settings file
  // it passes on.
  const std::string entry = ReadText(desktop + set + ".desktop");
  ASSERT_NE(entry.find("-SettingsFileName"), std::string::npos) << entry;

  // Started as the launcher starts it: the options are the set's, and nothing is missing.
  e2e::TAppHarness launched({"-LoadSettingsFromIni", "-dss", "-nsp", "-SettingsFileName", set + ".ini",
                             "-ToolbarSettingsFileName", set + ".qts", "-SoundSettingsFileName", set + ".qsd",
                             "-FormatPaletteFileName", set + ".fpl", "-SessionName", "Work"});
  EXPECT_TRUE(launched.Messages().empty()) << launched.Messages().front();
  EXPECT_EQ(OptionsHolder->Options.General.DocsToKeep, 7);
}

// "Save Settings to File..." in the options editor; the harness's script answers the chooser.
void SaveSettingsToFileThroughTheEditor(e2e::TAppHarness& app) {
  // The script exports and then returns false, so the editor closes without accepting anything.
  TScopedOverride<std::function<bool(TOptionsEditorModel&)>> script{OptionsEditorServices().Show,
                                                                     [](TOptionsEditorModel& model) {
                                                                       EXPECT_FALSE(model.SaveSettingsToFile());
                                                                       return false;
                                                                     }};
  app.Execute(cmd::Settings);
}

// The file is written anew: a section of another program and a value this run does not write
// (the insert-symbol window was never opened) are gone, so the run that reads it has the default.
TEST(EndToEndOptions, SaveSettingsToFileBuildsTheFileAnew) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-settings-file-anew");
  TScopedOverride programFolder(sysfiles::PlatformServices().ProgramFolder, folder + "/");
  const std::string file = folder + "/" + TOptionsHolder::DefaultIniName;
  // The existing file has a section the program does not write and an Internal value this run
  // never sets. Both must be gone once the file is saved over.
  std::ofstream(file, std::ios::binary) << "[Foreign Tool]\nKey=1\n\n[" << TOptionsHolder::RootKey
                                        << "Internal]\nInsSymbol_Font=Wingdings\n";
  {
    e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
    // The chooser returns the existing file, and the answer Yes agrees to replace it.
    app.Boxes.Files = {file};
    app.Boxes.Answers = {TMsgAnswer::Yes};
    SaveSettingsToFileThroughTheEditor(app);
  }
  const std::string text = ReadText(file);
  EXPECT_EQ(text.find("Foreign Tool"), std::string::npos) << text;
  EXPECT_EQ(text.find("InsSymbol_Font"), std::string::npos) << text;
  EXPECT_NE(text.find("NewDocAtStartUp=1"), std::string::npos) << text;

  e2e::TAppHarness next({"-lsi", "-dss", "-nsp"});
  // The rebuilt file has no symbol font, so the run that reads it falls back to "Symbol".
  EXPECT_EQ(OptionsHolder->Options.Internal.InsSymbol.Font, "Symbol");
}

// A file the user may not write is refused before the question whether to replace a file, and
// the chooser opens again where the user was; an existing file is replaced only after Yes.
TEST(EndToEndOptions, SaveSettingsToFileRefusesAReadOnlyFileBeforeAskingToReplace) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-settings-file-read-only");
  const std::string locked = folder + "/locked.ini", other = folder + "/other.ini";
  std::ofstream(locked, std::ios::binary) << "[Kept]\nA=1\n";
  std::ofstream(other, std::ios::binary) << "[Old]\nB=2\n";
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  sysfiles::TScopedFakeFileSystem fake;
  // The fake file system reports this path as read-only while the real file stays as it is.
  fake.Fs.ReadOnlyPaths.insert(locked);
  TScriptedDialogs& chooser = app.Boxes;
  // Drops whatever answers and records the harness gathered at start-up, so the numbers below
  // count only this export.
  chooser.Clear();
  // Three picks in turn: the locked file is refused (Ok to message 822), the first pick of other
  // is declined (No to 824), and the second pick of other is accepted (Yes to 824).
  chooser.Files = {locked, other, other};
  chooser.Answers = {TMsgAnswer::Ok, TMsgAnswer::No, TMsgAnswer::Yes};
  SaveSettingsToFileThroughTheEditor(app);
  ASSERT_EQ(chooser.Numbers(), (std::vector<int32_t>{822, 824, 824}));
  EXPECT_EQ(chooser.Boxes[0].Args, std::vector<std::string>{locked});
  EXPECT_EQ(chooser.Boxes[1].Args, std::vector<std::string>{other});
  ASSERT_EQ(chooser.FileChoices.size(), 3u);
  // The program checks the file itself before asking, so the chooser must not ask about replacing
  // it first.
  EXPECT_FALSE(chooser.FileChoices[0].AsksBeforeReplacing) << "the chooser would ask before the check";
  // The second chooser opens in the folder of the refused pick.
  EXPECT_EQ(chooser.FileChoices[1].Folder, folder + "/");
  EXPECT_EQ(ReadText(locked), "[Kept]\nA=1\n");
  const std::string text = ReadText(other);
  EXPECT_EQ(text.find("[Old]"), std::string::npos) << text;
  EXPECT_NE(text.find("GlassDlgs="), std::string::npos) << text;
}

TEST(EndToEndSounds, SoundsStayOffUntilASchemeIsChosenThenEventsPlayIt) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-sound-settings");
  const std::string scheme = folder + "/chimes.qsn";
  // A sound scheme container holding one element, the wave for the NEWDOC event.
  std::ofstream(scheme, std::ios::binary) << qmtest::Container(
      dpkSoundScheme, qmtest::SoundElement("NEWDOC", qmtest::WaveBytes("new")));
  TFakeSoundPlayer player;
  // Every sound the program plays goes to the fake player, which records the files it was given.
  TScopedOverride soundPlayer(EventStepServices().SoundPlayer, &player);
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TScriptedDialogs dialogs;
  app.Execute(cmd::NewDoc);
  EXPECT_TRUE(player.PlayedFiles().empty()) << "no scheme until the user chooses one";

  // The chooser that Browse opens is answered with the scheme file.
  dialogs.Files = {scheme};
  bool couldPlay = false;
  TScopedOverride<std::function<bool(TSoundSettingsModel&)>> script{
      SoundSettingsServices().Show, [&](TSoundSettingsModel& model) {
        EXPECT_EQ(model.SchemeText(), "(None)");
        // If Browse does not load a scheme, the script returns false and the dialog is not
        // accepted, which the assertions below then catch.
        if (!model.Browse(folder)) return false;
        for (int i = 0; i < int(model.Events().size()); ++i)
          if (model.Events()[size_t(i)].Id == evNewDoc) model.Select(i);
        // Play is called only if its button is enabled, and it counts as the first played file.
        couldPlay = model.PlayEnabled() && model.Play();
        return true;
      }};
  app.Execute(cmd::SoundSettings);
  EXPECT_TRUE(couldPlay);
  ASSERT_EQ(player.PlayedFiles().size(), 1u) << "the dialog's Play";
  EXPECT_TRUE(SoundManager->Settings.Modified) << "kept for the next run";

  app.Execute(cmd::NewDoc);
  // Creating a document now plays the NEWDOC sound from the chosen scheme, which makes the second
  // file.
  EXPECT_EQ(player.PlayedFiles().size(), 2u) << "the event plays the chosen scheme";

  // Switched off again in the dialog, the event is silent.
  TScopedOverride<std::function<bool(TSoundSettingsModel&)>> off{SoundSettingsServices().Show,
                                                                  [](TSoundSettingsModel& model) {
                                                                    model.DisableAll();
                                                                    return true;
                                                                  }};
  app.Execute(cmd::SoundSettings);
  app.Execute(cmd::NewDoc);
  // After DisableAll nothing more plays, so the count stays at 2.
  EXPECT_EQ(player.PlayedFiles().size(), 2u);
}

}  // namespace
