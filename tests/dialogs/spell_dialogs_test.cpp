// The spelling dialog and the systems editor over an in-process driver: what each capability
// enables, the hints, the driver calls of every button, the lists of the editor and the names it
// proposes. The Qt views: tests/dialogs_qt/spell_dialog_forms_test.cpp.
#include "dialogs/spell_dialogs.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/fake/file_system_fake.h"
#include "platform/files.h"
#include "foundation/dialog_services.h"
#include "foundation/languages.h"
#include "foundation/message_boxes.h"
#include "foundation/messages.h"
#include "foundation/services.h"
#include "document/document.h"
#include "tests/dialogs/spell_dialogs_fixture.h"
#include "tests/support/fake_spell_driver.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"

namespace {

TEST_F(SpellDialogsTest, CapabilitiesAndDoubledWordsDecideTheButtons) {
  struct TCase {
    const char* Name;
    std::initializer_list<int> Caps;
    TSpellCheckWordMode Mode;
    bool UserLexicons;
    std::string WantEnabled;  // one letter per button 0..7, "x" enabled, "." disabled
  };
  // A doubled word turns off Change All, Ignore All and both dictionary buttons whatever the
  // capabilities allow.
  const TCase cases[] = {
      {"every capability", {0, 1, 2, 3, 4, 5}, swmNormal, true, "xxxxxxxx"},
      {"no replacement entries: no Change All", {0, 3, 5}, swmNormal, true, "x.xxxxxx"},
      {"no session lexicon: neither Change All nor Ignore All", {1, 3, 5}, swmNormal, true, "x.x.xxxx"},
      {"user dictionaries without editing", {0, 1, 3}, swmNormal, true, "xxxx..xx"},
      {"no user dictionary listed", {0, 1, 3, 5}, swmNormal, false, "xxxx..xx"},
      {"a doubled word: Change, Ignore, Autocorrect All, Cancel", {0, 1, 2, 3, 4, 5}, swmDoubled, true, "x.x...xx"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Driver.SetCapabilities(c.Caps);
    // The fixture is built once per test, so clearing the dictionaries lasts for the remaining
    // cases. Only the doubled case follows, and its dictionary buttons are off anyway.
    if (!c.UserLexicons) English().EditableLexicons.clear();
    TSpellCheckDialogModel model(Word(c.Mode));
    std::string enabled;
    // One character per button in enum order, so the whole row is compared at once.
    for (int b = 0; b < SpellButtonCount; ++b) enabled += model.Enabled(TSpellButton(b)) ? 'x' : '.';
    EXPECT_EQ(enabled, c.WantEnabled);
    // The dictionary list is usable exactly when Add Word is.
    EXPECT_EQ(model.LexListEnabled(), c.WantEnabled[sbAddWord] == 'x');
    EXPECT_EQ(model.Label, c.Mode == swmDoubled ? "&Doubled Words:" : "&Misspelt Word:");
  }
}

TEST_F(SpellDialogsTest, CaptionWordsAndTheRememberedDictionary) {
  // Index 1 of the editable dictionaries, work.udc.
  English().CurrentLexicon = 1;
  TSpellCheckWordRequest request = Word();
  // 200 characters, more than the edit takes.
  request.Word = std::string(200, 'a');
  TSpellCheckDialogModel model(request);
  EXPECT_EQ(model.Caption, FormatMsg(7740, {GetLocaleLanguageName(0x0409)}));
  EXPECT_EQ(model.MisspelledWord.size(), SpellEditMaxLength);
  EXPECT_EQ(model.ReplaceWith(), "the");
  EXPECT_EQ(model.LexNames, (std::vector<std::string>{"mine.udc", "work.udc"}));
  // The list opens on the system's remembered dictionary.
  EXPECT_EQ(model.LexIndex, 1);
  model.ClickSuggestion(1);
  EXPECT_EQ(model.ReplaceWith(), "tech");
  model.SetLexIndex(0);
  model.Click(sbIgnore);
  std::string replacement = "untouched";
  // Ignore keeps the word, and Finish does not touch the caller's replacement.
  EXPECT_EQ(model.Finish(model.Answer(), replacement), scaKeep);
  EXPECT_EQ(replacement, "untouched");
  // After Finish, the dictionary picked in the dialog is the system's current one.
  EXPECT_EQ(English().CurrentLexicon, 0);
}

TEST_F(SpellDialogsTest, HintsFollowTheEditsAndTheDictionary) {
  struct TCase {
    TSpellButton Button;
    std::string Replace;
    int Lex;
    std::string Want;
  };
  // Hints quote the misspelt word and the replacement. They are empty where the button would have
  // nothing to act on: no dictionary (-1), or an empty replacement for the replacement entry.
  // Cancel never has a hint.
  const TCase cases[] = {
      {sbChange, "the", 0, "Replace current document occurence of \"teh\" with \"the\""},
      {sbChangeAll, "ten", 0, "Replace all document occurences of \"teh\" with \"ten\""},
      {sbIgnore, "the", 0, "Ignore current document occurence of \"teh\""},
      {sbIgnoreAll, "the", 0, "Ignore all document occurences of \"teh\""},
      {sbAddWord, "the", 0, "Add document word \"teh\" to current user dictionary"},
      {sbAddWord, "the", -1, ""},
      {sbAddReplacement, "the", 1,
       "Replacement entry \"the\"\nis added to the current user dictionary\nand substitutes for the document word"},
      {sbAddReplacement, "", 1, ""},
      {sbAddReplacement, "the", -1, ""},
      {sbAutocorrectAll, "", -1, "Automates all further spelling corrections to the current document.\nNo user intervention"},
      {sbCancel, "the", 0, ""},
  };
  TSpellCheckDialogModel model(Word());
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Button));
    model.SetReplaceWith(c.Replace);
    model.SetLexIndex(c.Lex);
    EXPECT_EQ(model.Hint(c.Button), c.Want);
  }
}

TEST_F(SpellDialogsTest, ButtonsCallTheDriverAndAnswer) {
  struct TCase {
    TSpellButton Button;
    std::string Replace;
    std::vector<std::string> WantLog;
    int WantAnswer;
    std::string WantReplacement;
  };
  // Log lines are driver calls with handles: the session lexicon gets NextHandle 10, and the
  // current user dictionary, index 1, has handle 3. Change All stores the word with its
  // replacement. Ignore All and Add Word store it with an empty one.
  const TCase cases[] = {
      {sbChange, "the", {}, scaReplace, "the"},
      {sbChangeAll, "the", {"CreateTempLexicon 10", "AddWord 10 65 teh the"}, scaReplace, "the"},
      {sbIgnore, "the", {}, scaKeep, ""},
      {sbIgnoreAll, "the", {"CreateTempLexicon 10", "AddWord 10 105 teh "}, scaKeep, ""},
      {sbAddWord, "the", {"AddWord 3 105 teh "}, scaKeep, ""},
      {sbAddReplacement, "tech", {"AddWord 3 105 tech "}, scaReplace, "tech"},
      {sbAutocorrectAll, "the", {}, scaReplace, "the"},
      {sbCancel, "the", {}, scaStop, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Button));
    // Reset for each case so the session lexicon is created anew, the dictionary is the same, and
    // the autocorrect flag starts off.
    Driver.Log.clear();
    Driver.NextHandle = 10;
    English().TempLexicon = -1;
    English().CurrentLexicon = 1;
    Manager->AutocorrectAll = false;
    TSpellCheckDialogModel model(Word());
    model.SetReplaceWith(c.Replace);
    const auto result = model.Click(c.Button);
    EXPECT_TRUE(result.Answered);
    std::string replacement;
    EXPECT_EQ(model.Finish(model.Answer(), replacement), c.WantAnswer);
    EXPECT_EQ(replacement, c.WantReplacement);
    EXPECT_EQ(Driver.Log, c.WantLog);
    // Only Autocorrect All switches on the manager-wide flag.
    EXPECT_EQ(Manager->AutocorrectAll, c.Button == sbAutocorrectAll);
  }
  // No button shows a box on success.
  EXPECT_TRUE(Dialogs.Boxes.empty());
}

TEST_F(SpellDialogsTest, SessionLexiconIsMadeOnceAndDriverErrorsAreReported) {
  TSpellCheckDialogModel first(Word());
  first.Click(sbIgnoreAll);
  TSpellCheckDialogModel second(Word());
  // The second model finds the system's session lexicon 10 and adds to it without creating
  // another.
  second.Click(sbChangeAll);
  EXPECT_EQ(Driver.Log, (std::vector<std::string>{"CreateTempLexicon 10", "AddWord 10 105 teh ", "AddWord 10 65 teh the"}));

  English().TempLexicon = -1;
  // Every driver call now fails with -7.
  Driver.FailWith = -7;
  TSpellCheckDialogModel failing(Word());
  EXPECT_TRUE(failing.Click(sbChangeAll).Answered);
  // Box 7780 names the driver's error code and the button still answers. TempLexicon stays -1, so
  // the next use tries to create it again.
  ASSERT_EQ(Dialogs.Numbers(), std::vector<int32_t>{7780});
  EXPECT_EQ(Dialogs.Boxes[0].Args, std::vector<std::string>{"-7"});
  EXPECT_EQ(English().TempLexicon, -1);
}

TEST_F(SpellDialogsTest, ReplacementEntryNeedsAReplacement) {
  TSpellCheckDialogModel model(Word());
  model.SetReplaceWith("");
  // An empty replacement is refused with box 7880 before any driver call, and focus goes back to
  // the replacement edit.
  const auto result = model.Click(sbAddReplacement);
  EXPECT_FALSE(result.Answered);
  EXPECT_TRUE(result.FocusReplace);
  EXPECT_EQ(Dialogs.Numbers(), std::vector<int32_t>{7880});
  EXPECT_TRUE(Driver.Log.empty());
  // A disabled button does nothing.
  TSpellCheckDialogModel doubled(Word(swmDoubled));
  // Ignore All is off for a doubled word, so clicking it gives no answer.
  EXPECT_FALSE(doubled.Click(sbIgnoreAll).Answered);
}

TEST_F(SpellDialogsTest, ShowingTheDialogFiresTheEventAndReturnsTheReplacement) {
  std::vector<int32_t> events;
  TScopedOverride<std::function<void(int32_t)>> fire{DocumentEnvironment().FireEvent,
                                                     [&](int32_t e) { events.push_back(e); }};
  // Plays the user: types a replacement, presses Change and hands back the model's answer.
  SpellDialogServices().ShowSpellCheckForm = [](TSpellCheckDialogModel& model) {
    model.SetReplaceWith("tea");
    model.Click(sbChange);
    return model.Answer();
  };
  std::string replacement;
  EXPECT_EQ(ShowSpellCheckDialog(Word(), replacement), scaReplace);
  EXPECT_EQ(replacement, "tea");
  // Event 2180 is fired once for showing the dialog.
  EXPECT_EQ(events, (std::vector<int32_t>{2180}));
}

TEST(SpellCheckFormPlace, CentredOnTheMainWindowsBottomAboveTheStatusBar) {
  struct TCase {
    TFormRect Main;
    int Width, Height, StatusBar;
    TFormRect Want;
  };
  // x = left + (main width - width) / 2 and y = top + main height - height - status bar, so 100 +
  // 200 = 300 and 50 + 600 - 200 - 20 = 430. The third case gives (300 - 401) / 2, which truncates
  // to -50 and is not clamped to the main window.
  const TCase cases[] = {
      {{100, 50, 800, 600}, 400, 200, 20, {300, 430, 400, 200}},
      {{100, 50, 800, 600}, 400, 200, 0, {300, 450, 400, 200}},
      {{0, 0, 300, 300}, 401, 100, 0, {-50, 200, 401, 100}},
  };
  for (const TCase& c : cases) EXPECT_EQ(PlaceSpellCheckForm(c.Main, c.Width, c.Height, c.StatusBar), c.Want);
}

TEST(SpellFileFilter, PairsBecomeQtFilters) {
  // Each label|pattern pair becomes one Qt filter, and the pairs are joined by ";;". A label that
  // carries its patterns in brackets keeps them, with the semicolons turned to spaces. A bare
  // label gets its pattern appended in brackets.
  const std::pair<std::string, std::string> cases[] = {
      {"Spellcheck Systems (*.qsc)|*.qsc|All Files (*.*)|*.*", "Spellcheck Systems (*.qsc);;All Files (*.*)"},
      {"Dictionaries (*.dic;*.aff)|*.dic;*.aff|All Files (*.*)|*.*", "Dictionaries (*.dic *.aff);;All Files (*.*)"},
      {"Plain|*.txt", "Plain (*.txt)"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(FileDialogFilter(in), want) << in;
}

// The systems editor.

// The program's chooser is the dialog services' one: a new dictionary is saved, the rest opened.
TEST(SpellFileChooser, GoesThroughTheDialogServicesOpenOrSaveChooser) {
  std::vector<std::pair<std::string, TFileChoice>> asked;
  // Builds a chooser stub that records which service was asked and with what, then returns a fixed
  // answer. It captures kind and answer by value and the log by reference.
  auto record = [&asked](const char* kind, std::optional<std::string> answer) {
    return [&asked, kind, answer](const TFileChoice& c) {
      asked.emplace_back(kind, c);
      return answer;
    };
  };
  TScopedOverride open(DialogServices().OpenFile, record("open", "/lex/en.dic"));
  TScopedOverride save(DialogServices().SaveFile, record("save", std::nullopt));
  TSpellFileRequest request;
  request.Kind = TSpellFileRequest::OpenLexicon;
  request.Title = "Add Dictionary";
  request.Filter = "Dictionaries (*.dic)|*.dic";
  request.Folder = "/lex/";
  EXPECT_EQ(ChooseSpellFile(request), "/lex/en.dic");
  request.Kind = TSpellFileRequest::SaveLexicon;
  request.DefaultExtension = "udc";
  request.ProposedName = "My Dictionary 1.udc";
  // The save chooser returns nothing, which comes back as an empty path.
  EXPECT_EQ(ChooseSpellFile(request), "") << "a cancelled chooser chooses nothing";
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].first, "open");
  EXPECT_EQ(asked[0].second.Title, "Add Dictionary");
  EXPECT_EQ(asked[0].second.Filter, "Dictionaries (*.dic)|*.dic");
  EXPECT_EQ(asked[0].second.Folder, "/lex/");
  EXPECT_EQ(asked[1].first, "save");
  EXPECT_EQ(asked[1].second.FileName, "My Dictionary 1.udc");
  EXPECT_EQ(asked[1].second.DefaultExtension, "udc");
}

TEST_F(SpellDialogsTest, EditorListsSystemsDescriptionAndDictionaries) {
  // Words of the user dictionary with handle 2, mine.udc, the first one listed.
  Driver.Lexicons[2] = {"zeta", "alpha", "Beta"};
  TSpellCheckSystemsModel model;
  model.Refresh();
  EXPECT_EQ(model.SystemNames, (std::vector<std::string>{"English", "German"}));
  EXPECT_EQ(model.SystemIndex, 0);
  // The description's "||" become line breaks. The main file, the driver path and the driver's and
  // engine's own texts follow.
  EXPECT_EQ(model.Description,
            "English\nspelling\n\nSpelling-checker Main File:\n/data/SpellCheck/English.qsc\n\nDriver (" +
                English().DriverPath() + "):\nFake driver\n\nEngine:\nFake engine");
  EXPECT_EQ(model.MainLexNames, (std::vector<std::string>{"en.dic"}));
  EXPECT_EQ(model.UserLexNames, (std::vector<std::string>{"mine.udc", "work.udc"}));
  // Listed in order regardless of case, with the first word selected.
  EXPECT_EQ(model.Words, (std::vector<std::string>{"alpha", "Beta", "zeta"}));
  EXPECT_EQ(model.SelectedWords, (std::set<int>{0}));
  EXPECT_EQ(Driver.LastWordsSize, 65536);  // the file is missing: the least buffer
}

// The installed dictionaries follow the listed systems, and one installed while the program runs
// shows the next time the editor opens.
TEST_F(SpellDialogsTest, TheEditorListsTheInstalledDictionariesAsTheyAreNow) {
  const std::string folder = qmtest::MakeTempSubdir("installed-dictionaries") + "/";
  // The dictionary folders are searched on each Refresh, so a .aff and .dic pair written after the
  // first Refresh shows up in the second.
  TScopedOverride folders(SpellCheckServices().DictionaryFolders, [&] { return std::vector<std::string>{folder}; });
  TSpellCheckSystemsModel model;
  model.Refresh();
  EXPECT_EQ(model.SystemNames, (std::vector<std::string>{"English", "German"}));
  for (const char* extension : {".aff", ".dic"}) std::ofstream(folder + "de_DE" + extension) << "SET UTF-8\n";
  model.Refresh();
  EXPECT_EQ(model.SystemNames, (std::vector<std::string>{"English", "German", "de_DE"}));
}

TEST_F(SpellDialogsTest, EditorEnablingFollowsTheCapabilities) {
  struct TCase {
    const char* Name;
    std::initializer_list<int> Caps;
    bool EmptyLists;
    std::string Want;  // AddMain RemoveMain AddUser RemoveUser New AddWord DeleteWords
  };
  // In the last case both dictionary lists are empty, so there is nothing to remove, and with no
  // user dictionary no words can be added or deleted.
  const TCase cases[] = {
      {"everything", {0, 1, 2, 3, 4, 5}, false, "xxxxxxx"},
      {"no main dictionaries to add", {3, 4, 5}, false, "..xxxxx"},
      {"no user dictionaries", {2, 4, 5}, false, "xx...xx"},
      {"user dictionaries that cannot be made", {3, 5}, false, "..xx.xx"},
      {"words that cannot be edited", {2, 3, 4}, false, "xxxxx.."},
      {"empty lists", {0, 1, 2, 3, 4, 5}, true, "x.x.x.."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Driver.SetCapabilities(c.Caps);
    Driver.Lexicons[2] = {"word"};
    if (c.EmptyLists) {
      English().FixedLexicons.clear();
      English().EditableLexicons.clear();
    }
    TSpellCheckSystemsModel model;
    model.Refresh();
    const bool states[] = {model.AddMainLexEnabled(), model.RemoveMainLexEnabled(), model.AddUserLexEnabled(),
                           model.RemoveUserLexEnabled(), model.NewUserLexEnabled(), model.AddWordEnabled(),
                           model.DeleteWordsEnabled()};
    std::string got;
    for (bool on : states) got += on ? 'x' : '.';
    EXPECT_EQ(got, c.Want);
  }
}

TEST_F(SpellDialogsTest, AddingAListedSystemOnlySelectsIt) {
  std::vector<TSpellFileRequest> asked;
  // Same file name as the listed German system but in another folder: the model selects row 1 and
  // adds neither a setting nor a system.
  std::string answer = "/elsewhere/German.qsc";
  SpellDialogServices().ChooseFile = [&](const TSpellFileRequest& r) {
    asked.push_back(r);
    return answer;
  };
  TSpellCheckSystemsModel model;
  model.Refresh();
  model.AddSystem();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Title, "Add Spellcheck System");
  EXPECT_EQ(asked[0].Filter, "Spellcheck Systems (*.qsc)|*.qsc|All Files (*.*)|*.*");
  EXPECT_EQ(asked[0].DefaultExtension, "qsc");
  EXPECT_EQ(model.SystemIndex, 1);
  EXPECT_EQ(Settings.Systems.size(), 2u);
  EXPECT_EQ(Manager->Systems.size(), 2u);

  answer = "/elsewhere/French.qsc";
  model.AddSystem();
  // A new system is appended to the settings, named after its file, and selected.
  EXPECT_EQ(Settings.Systems.back(), "/elsewhere/French.qsc");
  EXPECT_EQ(model.SystemNames.back(), "French");
  EXPECT_EQ(model.SystemIndex, 2);

  model.SelectSystem(1);
  model.RemoveSystem();
  EXPECT_EQ(model.SystemNames, (std::vector<std::string>{"English", "French"}));
  // After row 1 is removed, the selection goes to row 0.
  EXPECT_EQ(model.SystemIndex, 0);
}

// The chooser of a system to add opens where descriptions are looked for: the user's own folder
// once it exists, else the program's.
TEST_F(SpellDialogsTest, AddingASystemOpensTheChooserInTheDescriptionsFolder) {
  const std::string program = qmtest::MakeTempSubdir("spell-add-program") + "/";
  // The user's own descriptions folder under the data home. It is removed before the first add and
  // created before the second.
  const std::string own = sysfiles::DataHomeFolder() + "Quillmar/SpellCheck/";
  TScopedOverride programFolder(sysfiles::PlatformServices().ProgramFolder, program);
  std::filesystem::create_directories(program + "data/SpellCheck");
  std::vector<TSpellFileRequest> asked;
  TScopedOverride choose(SpellDialogServices().ChooseFile, [&](const TSpellFileRequest& r) {
    asked.push_back(r);
    return std::string();
  });
  TSpellCheckSystemsModel model;
  model.Refresh();
  std::filesystem::remove_all(own);
  model.AddSystem();
  std::filesystem::create_directories(own);
  model.AddSystem();
  std::filesystem::remove_all(own);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].Folder, program + "data/SpellCheck/");
  EXPECT_EQ(asked[1].Folder, own);
}

TEST_F(SpellDialogsTest, NewDictionaryNamesCountUpWithinARun) {
  std::vector<TSpellFileRequest> asked;
  SpellDialogServices().ChooseFile = [&](const TSpellFileRequest& r) {
    asked.push_back(r);
    return std::string();  // cancelled: nothing made
  };
  TSpellCheckSystemsModel model;
  model.Refresh();
  model.NewUserLex();
  // A second editor still counts on, because the number is kept across models within a run. The
  // fixture resets it for each test.
  TSpellCheckSystemsModel again;
  again.Refresh();
  again.NewUserLex();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].ProposedName, FormatMsg(7860, {1, "udc"}));
  EXPECT_EQ(asked[1].ProposedName, FormatMsg(7860, {2, "udc"}));
  EXPECT_EQ(asked[0].ProposedName, "My Dictionary 1.udc");
  EXPECT_EQ(asked[0].Title, "Create New User Dictionary");
  EXPECT_EQ(asked[0].Filter, "Dictionaries (*.udc)|*.udc|All Files (*.*)|*.*");
  EXPECT_TRUE(asked[0].RefuseReadOnly);
  EXPECT_EQ(asked[0].Kind, TSpellFileRequest::SaveLexicon);
  EXPECT_TRUE(Driver.Log.empty());
}

TEST_F(SpellDialogsTest, DictionariesAreAddedAndRemovedThroughTheSystem) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qm_spell_dialogs";
  std::filesystem::create_directories(dir);
  const std::string created = (dir / "fresh.udc").string();
  // Removed so that the file does not exist yet when NewUserLex is given it.
  std::filesystem::remove(created);
  std::vector<TSpellFileRequest> asked;
  // Answers are handed out in order, one per chooser call.
  std::vector<std::string> answers = {"/lex/extra.dic", "/lex/more.udc", created};
  SpellDialogServices().ChooseFile = [&](const TSpellFileRequest& r) {
    asked.push_back(r);
    std::string a = answers.front();
    answers.erase(answers.begin());
    return a;
  };
  TSpellCheckSystemsModel model;
  model.Refresh();
  model.AddMainLex();
  EXPECT_EQ(asked.back().Filter, "Dictionaries (*.dic)|*.dic|All Files (*.*)|*.*");
  EXPECT_FALSE(asked.back().RefuseReadOnly);
  EXPECT_EQ(model.MainLexNames, (std::vector<std::string>{"en.dic", "extra.dic"}));
  // A dictionary added to a list is selected: row 1 of the main list here, then rows 2 and 3 of
  // the user list.
  EXPECT_EQ(model.MainLexIndex, 1);
  model.AddUserLex();
  EXPECT_TRUE(asked.back().RefuseReadOnly);
  EXPECT_EQ(model.UserLexIndex, 2);
  model.NewUserLex();
  EXPECT_EQ(model.UserLexNames.back(), "fresh.udc");
  EXPECT_EQ(model.UserLexIndex, 3);
  EXPECT_EQ(Driver.Log, (std::vector<std::string>{"OpenLexicon /lex/extra.dic", "OpenLexicon /lex/more.udc",
                                                  "CreateLexicon " + created}));
  Driver.Log.clear();
  model.SelectMainLex(0);
  // Removing en.dic closes its handle 1 in the driver and marks the system modified.
  model.RemoveMainLex();
  EXPECT_EQ(model.MainLexNames, (std::vector<std::string>{"extra.dic"}));
  EXPECT_EQ(Driver.Log, (std::vector<std::string>{"CloseLexicon 1"}));
  EXPECT_TRUE(English().Modified);
  English().Modified = false;
}

// A dictionary words go into must be writable: a file there that cannot be written is refused
// by number and the chooser asks again in its folder; one not there yet is taken.
TEST_F(SpellDialogsTest, AReadOnlyDictionaryIsRefusedAndTheChooserAsksAgain) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qm_spell_read_only";
  std::filesystem::create_directories(dir);
  const std::string locked = (dir / "locked.udc").string(), open = (dir / "open.udc").string();
  std::ofstream(locked) << "x";
  std::filesystem::remove(open);
  sysfiles::TScopedFakeFileSystem fs;
  // The fake file system reports locked as read-only even though the real file exists.
  fs.Fs.ReadOnlyPaths.insert(locked);
  std::vector<TSpellFileRequest> asked;
  std::vector<std::string> answers = {locked, open};
  SpellDialogServices().ChooseFile = [&](const TSpellFileRequest& r) {
    asked.push_back(r);
    std::string a = answers.front();
    answers.erase(answers.begin());
    return a;
  };
  TScriptedDialogs dialogs;
  TSpellCheckSystemsModel model;
  model.Refresh();
  model.NewUserLex();
  ASSERT_EQ(asked.size(), 2u);
  // The second ask opens in the folder of the refused file.
  EXPECT_EQ(asked[1].Folder, dir.string() + "/");
  EXPECT_EQ(dialogs.Numbers(), std::vector<int32_t>{7960});
  // Box 7960 names the refused path.
  EXPECT_EQ(dialogs.Boxes[0].Args, std::vector<std::string>{locked});
  EXPECT_EQ(model.UserLexNames.back(), "open.udc");
  EXPECT_EQ(Driver.Log, std::vector<std::string>{"CreateLexicon " + open});
}

TEST_F(SpellDialogsTest, WordsAreAddedAndDeleted) {
  Driver.Lexicons[2] = {"delta", "alpha", "charlie"};
  TSpellCheckSystemsModel model;
  model.Refresh();
  model.AddWord();
  // With the add edit empty, box 7880 is shown and focus goes to that edit.
  EXPECT_EQ(Dialogs.Numbers(), std::vector<int32_t>{7880});
  EXPECT_EQ(model.Focus, TSpellCheckSystemsModel::fcWordToAdd);

  model.WordToAdd = "bravo";
  model.AddWord();
  EXPECT_EQ(model.Words, (std::vector<std::string>{"alpha", "bravo", "charlie", "delta"}));
  // bravo lands in its sorted place and is selected, and the edit is cleared.
  EXPECT_EQ(model.SelectedWords, (std::set<int>{1}));
  EXPECT_TRUE(model.WordToAdd.empty());
  model.WordToAdd = "alpha";
  model.AddWord();
  EXPECT_EQ(model.Words.size(), 4u);  // already listed: selected, not doubled
  EXPECT_EQ(model.SelectedWords, (std::set<int>{0}));

  model.SelectWords({});
  model.DeleteWords();
  // Deleting with nothing selected shows box 7900.
  EXPECT_EQ(Dialogs.Numbers().back(), 7900);
  Driver.Log.clear();
  model.SelectWords({0, 2});
  model.DeleteWords();
  // Deletion runs from the highest selected row down: charlie at row 2 before alpha at row 0.
  EXPECT_EQ(Driver.Log, (std::vector<std::string>{"DeleteWord 2 charlie", "DeleteWord 2 alpha"}));
  EXPECT_EQ(model.Words, (std::vector<std::string>{"bravo", "delta"}));
  // After the delete, the first row is selected.
  EXPECT_EQ(model.SelectedWords, (std::set<int>{0}));
}

TEST_F(SpellDialogsTest, TheEditorRunsWhileTheCheckFlagIsSet) {
  std::vector<bool> running;
  bool shownWhileRunning = false;
  SpellDialogServices().SetSpellCheckRunning = [&](bool on) { running.push_back(on); };
  SpellDialogServices().ShowSystemsForm = [&](TSpellCheckSystemsModel& model) {
    // True only if the flag had been set once, to on, before the form showed.
    shownWhileRunning = running.size() == 1 && running[0];
    EXPECT_EQ(model.SystemNames.size(), 2u);
  };
  ShowSpellCheckSystemsForm();
  EXPECT_TRUE(shownWhileRunning);
  // The flag is set before the form and cleared after it.
  EXPECT_EQ(running, (std::vector<bool>{true, false}));
}

}  // namespace
