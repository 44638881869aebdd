// Spell checking: the list of installed spell-check systems, each a description file that names a
// language, a driver library and its lexicons; loading a driver through the plain C interface of
// editor/spell_driver_api.h; and the word-by-word check of a document with the spelling dialog.
// No Qt here: the dialogs are reached through SpellCheckServices().
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "document/text_position.h"
#include "editor/spell_driver_api.h"

class TDocument;
class TSpellCheckSystem;

// The description files of the installed systems (the Systems setting as a list).
class TSC_Settings {
 public:
  std::vector<std::string> Systems;
  // ";" separates entries; empty entries and later repeats (compared without regard to case) drop out.
  void SetSystemList(const std::string& text);
  // The list as the setting stores it: each entry followed by ";".
  std::string GetSystemList() const;
  // Drops the entry that names FileName exactly (nothing when none does).
  void RemoveSystem(const std::string& fileName);
  // The stored Systems value as read now, which another run (the install switch) may have added
  // to: the entries that were not in it when it was read last are appended (unless listed) and
  // returned. The first reading only notes the value.
  std::vector<std::string> TakeStoredList(const std::string& text);

 private:
  bool StoredKnown_ = false;
  std::vector<std::string> Stored_;
};

extern TSC_Settings* SC_Settings;
// Made early in start-up from the options' Systems value (or empty without options).
void CreateSpellCheckSettings();
// Frees the manager (its systems unload and write back changed descriptions), then SC_Settings.
void FreeSpellCheckGlobals();

// One lexicon of a system: its file name as listed and the driver's handle (negative: not open).
struct TSpellCheckLexicon {
  std::string FileName;
  int32_t Handle = -1;
};

// What the spelling dialog is asked about.
enum TSpellCheckWordMode : uint8_t { swmNormal = 0, swmDoubled = 1 };
struct TSpellCheckWordRequest {
  TTextSpan Span;                        // the word (a doubled pair: both words) in the document
  std::string Word;                      // its text as checked
  TSpellCheckWordMode Mode = swmNormal;
  TSpellCheckSystem* System = nullptr;   // the word's system
  std::vector<std::string> Suggestions;  // the driver's list; a doubled pair: the single word
  std::string Proposed;                  // the replacement offered first (the first suggestion)
  // Scrolls the word out from under the dialog once its frame on the screen is known. Default:
  // nothing (no document window).
  std::function<void(const TRect& dialogFrame)> KeepClearOf = [](const TRect&) {};
};

// The dialog's answers.
enum TSpellCheckAnswer : int { scaKeep = 0, scaReplace = 1, scaStop = 2 };

// What the check needs from the program around it. Message boxes go through the message-box
// service (foundation/message_boxes.h).
struct TSpellCheckServices {
  // The spelling dialog for one word: scaKeep, scaReplace (Replacement receives the text) or scaStop.
  // Default: stop, so that nothing waits on a dialog that is not there.
  std::function<int(const TSpellCheckWordRequest& request, std::string& replacement)> ShowSpellCheckDialog;
  // The language chooser: True when the user chose (Language receives the choice). Default: False.
  std::function<bool(uint32_t& language, uint8_t mode, const std::string& caption, int32_t helpContext)>
      ChooseLanguage;
  // The folders where description files are looked for, each ending in "/", first match wins.
  // Default: the per-user data folder's "SpellCheck/", then the program data folder's.
  // Left empty by the program: the default folders are the program's (SpellCheckSystemFolders).
  std::function<std::vector<std::string>()> SystemFolders;
  // The folders where installed Hunspell dictionaries are looked for, each ending in "/", first
  // match wins for a name. Default: none (the shell installs DefaultDictionaryFolders).
  std::function<std::vector<std::string>()> DictionaryFolders;
  // The Systems value as the settings store holds it now; false when it cannot be read.
  // Default: none (the shell installs the store's reader).
  std::function<bool(std::string& list)> StoredSystemList;
  // The progress bar in the status bar: begin (text, maximum), position, end. Default: none.
  std::function<void(const std::string& text, int32_t maximum)> BeginProgress;
  std::function<void(int32_t position)> SetProgress;
  std::function<void()> EndProgress;
  // Whether settings are kept from saving (the DontSaveSettings switch). Default: false.
  std::function<bool()> DontSaveSettings;
};
TSpellCheckServices& SpellCheckServices();
// The folders where description files are looked for: SystemFolders when set, else its default.
std::vector<std::string> SpellCheckSystemFolders();

// Message 7780 with the value.
void ReportDriverError(int32_t error);

// A Hunspell dictionary installed on the system: its ".dic" file (with the ".aff" beside it), its
// name without the extension ("de_DE") and the language the name gives.
struct TInstalledDictionary {
  std::string Dictionary;
  std::string Name;
  uint32_t Language = 0;
};
// The dictionaries of Folders, one per language: a name that is the language's own tag wins over
// one that only shares its language ("de_DE" over "de_BE"), else the first. Names that give no
// language and dictionaries without their ".aff" are left out.
std::vector<TInstalledDictionary> FindInstalledDictionaries(const std::vector<std::string>& folders);
// Where Hunspell dictionaries are installed: the folders of DICPATH, then the usual system ones.
std::vector<std::string> DefaultDictionaryFolders();
// The encoding a Hunspell affix file names with SET (Hunspell's ISO8859-1 when it names none).
std::string DictionaryEncoding(const std::string& affixFile);

class TSpellCheckSystem {
 public:
  explicit TSpellCheckSystem(const std::string& fileName);
  // An installed dictionary as a system of its language. Its description file is the user's
  // "<name>.qsc" among the systems, made only when its lexicon lists change; until then the
  // description comes from the dictionary's own files.
  explicit TSpellCheckSystem(const TInstalledDictionary& dictionary);
  // Unloads; writes the description back when it changed (and settings may be saved).
  ~TSpellCheckSystem();
  TSpellCheckSystem(const TSpellCheckSystem&) = delete;
  TSpellCheckSystem& operator=(const TSpellCheckSystem&) = delete;

  bool DriverLoaded = false;
  std::vector<std::string> TempFiles;  // inflated lexicon copies, deleted on unload
  std::string FileName;
  bool DescriptionLoaded = false, Modified = false;
  uint32_t Language = 0;
  std::string Description, Driver;
  std::vector<TSpellCheckLexicon> FixedLexicons, EditableLexicons;
  void* Library = nullptr;
  IQuillmarSpellCheckDriver* DriverIntf = nullptr;  // the interface (the Part's "Driver" field)
  int32_t Session = -1;
  int32_t CurrentLexicon = 0;
  int32_t TempLexicon = -1;
  std::string InstalledDictionary;  // the ".dic" of an installed dictionary's system, else empty

  // False (with message 210) when the file is missing or cannot be read.
  bool ReadDescription();
  // False when the file could not be written (Modified then stays set).
  bool WriteDescription();
  // Loads the driver, opens its session and lexicons; any failure shows its message, unloads and
  // returns false.
  bool LoadDriver();
  void Unload();
  // Kind: 0 fixed, 1 editable, 2 new editable (created when the file does not exist).
  void AddLexicon(const std::string& fileName, int kind);
  void RemoveLexicon(int32_t index, bool editable);

  // The resolved paths of the driver and of a listed lexicon.
  std::string DriverPath() const;
  std::string LexiconPath(const std::string& name) const;

 private:
  bool DoLoadDriver();
  void OpenListedLexicons(std::vector<TSpellCheckLexicon>& list);
  bool DescribeInstalledDictionary();
  std::string InflateIfPacked(const std::string& path);
};

class TSpellCheckManager {
 public:
  TSpellCheckManager();  // one unloaded system per entry of SC_Settings
  ~TSpellCheckManager();

  // One per entry of SC_Settings in its order, then the installed dictionaries' systems.
  std::vector<std::unique_ptr<TSpellCheckSystem>> Systems;
  bool AutocorrectAll = false;

  // The systems as they are installed now: those another run registered since the list was read
  // join the listed ones (TakeNewlyStoredSystems); installed dictionaries that are new join,
  // those gone leave. A dictionary a listed system has the name of, or that was removed in this
  // run, is left out.
  void RefreshSystemList();
  // How many of Systems are the entries of SC_Settings.
  int32_t ListedCount() const;

  // The system for Language, loaded; null when none fits or it fails to load.
  TSpellCheckSystem* FindSystem(uint32_t language);
  void AddSystem(const std::string& fileName);
  void RemoveSystem(int32_t index);
  // Hands the current spelling options to every loaded driver.
  void ReloadActiveSystems();
  void UnloadAll();
  void CheckDocument(TDocument& doc);

 private:
  struct TRun;
  void CheckRange(TRun& run, const TTextPosition& start, TTextPosition& end);
  void CheckNextWord(TRun& run);
  int CheckWord(TRun& run, const std::string& text, const TTextSpan& span, TSpellCheckWordMode mode,
                TSpellCheckSystem& system, const std::string& proposed, uint32_t language, std::string& replacement);
  void Replace(TRun& run, const std::string& text);
  TSpellCheckSystem* LoadFoundSystem(int32_t index);
  void DropSystem(int32_t index);
  std::vector<std::string> Dismissed_;  // installed dictionaries removed in this run
};

extern TSpellCheckManager* SpellCheckManager;
// Takes what another run added to the stored list into SC_Settings and, when it exists, the
// manager (StoredSystemList; nothing without it).
void TakeNewlyStoredSystems();
TSpellCheckManager* GetSpellCheckManager();

// The driver-side copy of the spelling options.
TSC_DriverSettings CurrentDriverSettings();
