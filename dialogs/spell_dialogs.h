// The spelling dialog of a document check and the editor of spell-check systems and their
// dictionaries, as models without widgets that act on the systems and their drivers at once. The
// Qt views are in dialogs/qt/spell_dialog_forms.cpp; file choosers and the views themselves are
// reached through SpellDialogServices so that tests never wait on a window.
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "editor/spell_check.h"

// Whether a loaded system's driver supports a capability (QM_SPELL_CAP_...); false when unloaded.
bool SystemHasCapability(const TSpellCheckSystem* system, int32_t index);
// A name without its folder (either slash) and, with StripExtension, without its extension.
std::string FileNamePart(const std::string& name, bool stripExtension = false);
// The code page of a system's words, which its driver reads and writes: that of the system's
// language (1251 for Russian), whatever the system's own page; the system page when the language
// has no 8-bit page or there is no system.
int SpellWordCodePage(const TSpellCheckSystem* system);

// The spelling dialog's buttons, numbered as their action codes.
enum TSpellButton : uint8_t {
  sbChange = 0,
  sbChangeAll = 1,
  sbIgnore = 2,
  sbIgnoreAll = 3,
  sbAddWord = 4,
  sbAddReplacement = 5,
  sbAutocorrectAll = 6,
  sbCancel = 7,
};
constexpr int SpellButtonCount = 8;

// The edits hold at most this many characters.
constexpr size_t SpellEditMaxLength = 128;

// While the spelling dialog is up the hints wait this many times longer before they show and stay
// up this many times longer.
constexpr int SpellHintPauseFactor = 3;
constexpr int SpellHintDisplayFactor = 4;

class TSpellCheckDialogModel {
 public:
  // The dialog for one word of the check.
  explicit TSpellCheckDialogModel(const TSpellCheckWordRequest& request);

  std::string Caption;  // "Spellchecking - " and the system's language
  std::string Label;    // misspelt or doubled
  std::string MisspelledWord;
  std::vector<std::string> Suggestions;
  std::vector<std::string> LexNames;  // the file names of the system's user dictionaries
  int LexIndex = -1;                  // the chosen one, -1: none
  // The page of the word, the suggestions and the replacement (SpellWordCodePage).
  int WordCodePage() const { return SpellWordCodePage(System_); }

  const std::string& ReplaceWith() const { return ReplaceWith_; }
  void SetReplaceWith(const std::string& text);
  void SetLexIndex(int index);

  bool Enabled(TSpellButton button) const;
  bool LexListEnabled() const { return DictionaryEnabled_; }
  // A button's hint ("||" made line breaks), for the current edits and dictionary choice.
  std::string Hint(TSpellButton button) const;

  // A click on a suggestion copies it into the replacement; a double click is Change.
  void ClickSuggestion(int index);

  // What a click does. Answered: the dialog closes with Answer; otherwise it stays open, with the
  // focus on the replacement edit when FocusReplace is set.
  struct TClickResult {
    bool Answered = false;
    bool FocusReplace = false;
  };
  TClickResult Click(TSpellButton button);
  // The dialog closed with that answer (the close box is 2): the chosen dictionary is remembered
  // in the system, and with answer 1 the replacement is ReplaceWith.
  int Finish(int answer, std::string& replacement);
  int Answer() const { return Answer_; }
  // The dialog stands at Frame on the screen: the word it asks about is scrolled out from under it.
  void Placed(const TRect& frame) const { KeepClearOf_(frame); }

 private:
  bool AddToTempLexicon(int32_t kind, const std::string& word, const std::string& replacement);
  bool AddToChosenLexicon(const std::string& word);

  TSpellCheckSystem* System_;
  TSpellCheckWordMode Mode_;
  std::function<void(const TRect&)> KeepClearOf_;
  std::string ReplaceWith_;
  bool Caps_[6] = {};
  bool DictionaryEnabled_ = false;
  int Answer_ = scaStop;
};

// The spelling dialog's place: horizontally centred over the main window, its bottom on the main
// window's bottom (above the status bar when that shows). Rectangles are left, top, width, height.
struct TFormRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TFormRect&) const = default;
};
TFormRect PlaceSpellCheckForm(const TFormRect& mainWindow, int width, int height, int statusBarHeight);

// A file chooser's request.
struct TSpellFileRequest {
  enum TKind : uint8_t { OpenSystem, OpenLexicon, SaveLexicon };
  TKind Kind = OpenSystem;
  std::string Title;
  std::string Filter;  // "Name|pattern|Name|pattern"
  std::string DefaultExtension;
  std::string Folder;        // where the chooser starts
  std::string ProposedName;  // the save dialog's file name
  bool RefuseReadOnly = false;
};
// A "Name|pattern|Name|pattern" filter as a Qt file dialog takes it: "Name (pattern);;...", with
// the patterns separated by blanks.
std::string FileDialogFilter(const std::string& pairs);

// The systems editor.
class TSpellCheckSystemsModel {
 public:
  TSpellCheckSystemsModel();

  // What the lists show.
  std::vector<std::string> SystemNames;
  int SystemIndex = -1;
  std::string Description;
  std::vector<std::string> MainLexNames;
  int MainLexIndex = -1;
  std::vector<std::string> UserLexNames;
  int UserLexIndex = -1;
  std::vector<std::string> Words;  // sorted
  std::set<int> SelectedWords;
  std::string WordToAdd;

  // Which control wants the focus after the last action: none, the word edit.
  enum TFocus : uint8_t { fcNone, fcWordToAdd };
  TFocus Focus = fcNone;

  // Opening: every list filled.
  void Refresh();
  void SelectSystem(int index);
  void SelectMainLex(int index);
  void SelectUserLex(int index);
  void SelectWords(std::set<int> words) { SelectedWords = std::move(words); }

  TSpellCheckSystem* System() const;
  // The page of the words and of the word to add: the selected system's (SpellWordCodePage).
  int WordCodePage() const { return SpellWordCodePage(System()); }

  // Enabling.
  bool DescriptionEnabled() const { return SystemIndex >= 0; }
  bool RemoveSystemEnabled() const { return SystemIndex >= 0; }
  bool AddMainLexEnabled() const;
  bool RemoveMainLexEnabled() const { return AddMainLexEnabled() && !MainLexNames.empty(); }
  bool AddUserLexEnabled() const;
  bool RemoveUserLexEnabled() const { return AddUserLexEnabled() && !UserLexNames.empty(); }
  bool NewUserLexEnabled() const;
  bool AddWordEnabled() const { return WordsEnabled_; }
  bool DeleteWordsEnabled() const { return WordsEnabled_ && !Words.empty(); }

  // The buttons.
  void AddSystem();
  void RemoveSystem();
  void AddMainLex();
  void RemoveMainLex();
  void AddUserLex();
  void RemoveUserLex();
  void NewUserLex();
  void AddWord();
  void DeleteWords();

  // The proposed name of the next new user dictionary ("My Dictionary 1.ext", then 2 ...).
  static std::string NextProposedLexName(const std::string& extension);
  static void ResetProposedLexNames();

 private:
  void RefreshSystems();
  void ShowSystem();
  void FillLexicons();
  void FillWords();
  std::string ChooseFile(TSpellFileRequest& request);
  std::string SystemFolder() const;
  std::string DriverText(int32_t (*get)(IQuillmarSpellCheckDriver*, char*, int32_t), int32_t size) const;
  TSpellCheckLexicon* ChosenUserLex() const;

  bool WordsEnabled_ = false;
};

// What the dialogs need from the program around them.
struct TSpellDialogServices {
  // The file chooser (ChooseSpellFile) and the Qt views, installed by the shell at start-up. The
  // chooser answers the chosen file, empty when cancelled (none: cancelled); the spelling view returns
  // the answer (none: scaStop); without a systems view the editor shows nothing.
  std::function<std::string(const TSpellFileRequest&)> ChooseFile;
  std::function<int(TSpellCheckDialogModel&)> ShowSpellCheckForm;
  std::function<void(TSpellCheckSystemsModel&)> ShowSystemsForm;
  // Marks a spell check as running, so that idle unloading leaves the drivers alone meanwhile.
  std::function<void(bool running)> SetSpellCheckRunning;
  // The main window's frame and the height of its status bar when that shows (0 when hidden);
  // false without a main window.
  std::function<bool(TFormRect& mainWindow, int& statusBarHeight)> MainWindowGeometry;
};
TSpellDialogServices& SpellDialogServices();

// The spelling dialog for one word: scaKeep, scaReplace (with Replacement) or scaStop.
int ShowSpellCheckDialog(const TSpellCheckWordRequest& request, std::string& replacement);
// The systems editor, modal.
void ShowSpellCheckSystemsForm();

// The program's file chooser, which the shell installs in SpellDialogServices().ChooseFile: the
// open or (for SaveLexicon) the save chooser of the dialog services; empty when cancelled.
std::string ChooseSpellFile(const TSpellFileRequest& request);

// The Qt views (dialogs/qt/spell_dialog_forms.cpp), which the shell installs in SpellDialogServices().
int ShowSpellCheckQtForm(TSpellCheckDialogModel& model);
void ShowSpellCheckSystemsQtForm(TSpellCheckSystemsModel& model);
// Frees the spelling dialog made on first use (shut-down).
void FreeSpellCheckForm();
