/*
 * Implements two models: the per-word spelling dialog, which answers a request with a stop, keep
 * or replace code, and the systems editor, which lists spellcheck systems, their fixed and
 * editable dictionaries and the words of the chosen editable one. Both reach the spell driver's
 * function table only through a system whose driver is loaded, and pass negative driver results to
 * ReportDriverError. Views are reached through the SpellDialogServices hooks. In the editor,
 * selecting a system refills its dictionaries, and that refills the word list, so the index fields
 * are corrected at each level.
 */
#include "dialogs/spell_dialogs.h"

#include <algorithm>
#include <unistd.h>

#include "platform/codepage.h"
#include "platform/file_system.h"
#include "foundation/dialog_services.h"
#include "foundation/events.h"
#include "foundation/languages.h"
#include "foundation/message_boxes.h"
#include "foundation/messages.h"
#include "document/document.h"

namespace {

constexpr int32_t MsgCaption = msgSpellchecking7740, MsgMisspelt = msgMisspeltWord, MsgDoubled = msgDoubledWords;
constexpr int32_t MsgHintChange = msgReplaceCurrentDocumentOccurence, MsgHintChangeAll = msgReplaceAllDocumentOccurences, MsgHintIgnore = msgIgnoreCurrentDocumentOccurence, MsgHintIgnoreAll = msgIgnoreAllDocumentOccurences,
                  MsgHintAddWord = msgAddDocumentWordTo, MsgHintAddReplacement = msgReplacementEntry, MsgHintAutocorrect = msgAutomatesAllFurtherSpelling;
constexpr int32_t MsgSpecifyWord = msgPleaseSpecifyWordYou, MsgSelectWords = msgPleaseSelectWordsYou, MsgReadOnlyLexicon = msgFileCannotBeWritten;
constexpr int32_t MsgNotInitialized = msgUnableToInitializeSpellcheck, MsgSystemDescription = msgText7820, MsgDictionaryFilter = msgDictionaries,
                  MsgProposedLexName = msgMyDictionary;

// The word buffer never goes below this, so an unknown or tiny file still gets room.
constexpr int32_t WordBufferMinimum = 65536;
// The words of a dictionary come in one buffer of twice the file's size; a huge file must not ask
// for more memory than any sensible dictionary needs (and the size must fit the driver's Int32).
constexpr int64_t WordBufferMaximum = int64_t(64) << 20;

const char* const SystemFilter = "Spellcheck Systems (*.qsc)|*.qsc|All Files (*.*)|*.*";

// Words and replacements longer than the edit's limit keep only their first SpellEditMaxLength
// chars.
std::string Truncated(const std::string& s) { return s.size() > SpellEditMaxLength ? s.substr(0, SpellEditMaxLength) : s; }

// Hints show "||" as a line break.
std::string HintLines(std::string s) {
  // Searching again from at + 1 steps past the inserted newline: "a||||b" becomes "a\n\nb".
  for (size_t at = s.find("||"); at != std::string::npos; at = s.find("||", at + 1)) s.replace(at, 2, "\n");
  return s;
}

void ShowInfo(int32_t message) { ShowMsgBox(message, {}, TMsgKind::Information); }

bool EqualNoCase(const std::string& a, const std::string& b) {
  // Bytes go through an unsigned type, so values above 127 never reach tolower as negative
  // numbers.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y));
         });
}

bool LessNoCase(const std::string& a, const std::string& b) {
  const auto low = [](char c) { return std::tolower(uint8_t(c)); };
  const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                 [&](char x, char y) { return low(x) < low(y); });
  // Orders without case first; words that differ only in case then fall back to a plain byte
  // comparison, which gives a strict order: "Apple" before "apple" before "banana".
  if (less || !EqualNoCase(a, b)) return less;
  return a < b;
}

IQuillmarSpellCheckDriver* Driver(const TSpellCheckSystem* system) {
  // A null system, or one whose driver is not loaded, yields null, and the callers here check for
  // that before calling the driver.
  return system && system->DriverLoaded ? system->DriverIntf : nullptr;
}

int IndexOfFileName(const std::vector<TSpellCheckLexicon>& list, const std::string& file) {
  // Matches by name only, ignoring folder and case, and returns the first hit or -1.
  const std::string name = FileNamePart(file);
  for (size_t i = 0; i < list.size(); ++i)
    if (EqualNoCase(FileNamePart(list[i].FileName), name)) return int(i);
  return -1;
}

std::string Folder(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  // Keeps the trailing separator, so a subfolder can be appended directly; a bare name gives an
  // empty folder.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Counter behind the proposed dictionary names, shared by all systems-editor models and zeroed
// only by ResetProposedLexNames.
int g_proposedLexNames = 0;

}  // namespace

bool SystemHasCapability(const TSpellCheckSystem* system, int32_t index) {
  IQuillmarSpellCheckDriver* driver = Driver(system);
  // Any nonzero driver answer means the capability is there; without a loaded driver no capability
  // is reported.
  return driver && driver->Vtbl->HasCapability(driver, index) != 0;
}

std::string FileNamePart(const std::string& name, bool stripExtension) {
  const size_t slash = name.find_last_of("/\\");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (stripExtension) {
    const size_t dot = base.find_last_of('.');
    // dot > 0 keeps a name that starts with a dot whole: ".qsc" stays ".qsc", "en.qsc" becomes
    // "en", and only the last extension goes, so "a.b.qsc" gives "a.b".
    if (dot != std::string::npos && dot > 0) base.resize(dot);
  }
  return base;
}

int SpellWordCodePage(const TSpellCheckSystem* system) {
  const int page = system ? GetLocaleAnsiCodePage(system->Language) : 0;
  // A zero code page, for no system or for a language without one, falls back to the system code
  // page.
  return page ? page : SystemCodePage;
}

TSpellDialogServices& SpellDialogServices() {
  static TSpellDialogServices services;
  return services;
}

// The spelling dialog.

TSpellCheckDialogModel::TSpellCheckDialogModel(const TSpellCheckWordRequest& request)
    : System_(request.System), Mode_(request.Mode), KeepClearOf_(request.KeepClearOf) {
  // An empty callback is replaced by a no-op, so the view can call KeepClearOf_ without checking
  // it.
  if (!KeepClearOf_) KeepClearOf_ = [](const TRect&) {};
  Caption = FormatMsg(MsgCaption, {System_ ? GetLocaleLanguageName(System_->Language) : std::string()});
  Label = LoadMsg(Mode_ == swmDoubled ? MsgDoubled : MsgMisspelt);
  MisspelledWord = Truncated(request.Word);
  ReplaceWith_ = Truncated(request.Proposed);
  Suggestions = request.Suggestions;
  // A doubled-word report with no suggestions still offers the proposed text as its only
  // suggestion.
  if (Mode_ == swmDoubled && Suggestions.empty()) Suggestions.push_back(request.Proposed);
  // Capabilities 0 to 5 are asked for once here; Enabled, Hint and the dictionary choice read this
  // cache instead of the driver.
  for (int i = 0; i < 6; ++i) Caps_[i] = SystemHasCapability(System_, i);
  if (System_)
    for (const TSpellCheckLexicon& lex : System_->EditableLexicons) LexNames.push_back(FileNamePart(lex.FileName));
  // Adding to a dictionary needs a normal misspelling, a driver with both user and editable
  // lexicons, and at least one editable lexicon.
  DictionaryEnabled_ = Mode_ != swmDoubled && Caps_[QM_SPELL_CAP_USER_LEXICONS] && Caps_[QM_SPELL_CAP_EDIT_LEXICONS] &&
                       !LexNames.empty();
  // Starts on the system's current lexicon, clamped into range: with 3 lexicons a stored 7 becomes
  // 2 and -1 becomes 0.
  if (System_ && !LexNames.empty()) LexIndex = std::clamp(System_->CurrentLexicon, 0, int(LexNames.size()) - 1);
}

void TSpellCheckDialogModel::SetReplaceWith(const std::string& text) { ReplaceWith_ = Truncated(text); }

void TSpellCheckDialogModel::SetLexIndex(int index) {
  // An out-of-range index means no dictionary is chosen; that empties the add hints, and adding to
  // the chosen lexicon then does nothing.
  LexIndex = index >= 0 && index < int(LexNames.size()) ? index : -1;
}

bool TSpellCheckDialogModel::Enabled(TSpellButton button) const {
  const bool normal = Mode_ != swmDoubled;
  switch (button) {
    // Change All and Ignore All need the temporary lexicon, Change All also needs replacement
    // entries, and both are off for doubled words.
    case sbChangeAll: return normal && Caps_[QM_SPELL_CAP_TEMP_LEXICON] && Caps_[QM_SPELL_CAP_REPLACEMENTS];
    case sbIgnoreAll: return normal && Caps_[QM_SPELL_CAP_TEMP_LEXICON];
    case sbAddWord:
    case sbAddReplacement: return DictionaryEnabled_;
    default: return true;
  }
}

std::string TSpellCheckDialogModel::Hint(TSpellButton button) const {
  // The add hints stay empty unless a dictionary can be chosen and is; the replacement hint also
  // needs a non-empty replacement.
  const bool chosen = DictionaryEnabled_ && LexIndex >= 0;
  switch (button) {
    case sbChange: return HintLines(FormatMsg(MsgHintChange, {MisspelledWord, ReplaceWith_}));
    case sbChangeAll: return HintLines(FormatMsg(MsgHintChangeAll, {MisspelledWord, ReplaceWith_}));
    case sbIgnore: return HintLines(FormatMsg(MsgHintIgnore, {MisspelledWord}));
    case sbIgnoreAll: return HintLines(FormatMsg(MsgHintIgnoreAll, {MisspelledWord}));
    case sbAddWord: return chosen ? HintLines(FormatMsg(MsgHintAddWord, {MisspelledWord})) : std::string();
    case sbAddReplacement:
      return chosen && !ReplaceWith_.empty() ? HintLines(FormatMsg(MsgHintAddReplacement, {ReplaceWith_}))
                                             : std::string();
    case sbAutocorrectAll: return HintLines(LoadMsg(MsgHintAutocorrect));
    default: return std::string();
  }
}

void TSpellCheckDialogModel::ClickSuggestion(int index) {
  if (index >= 0 && index < int(Suggestions.size())) SetReplaceWith(Suggestions[size_t(index)]);
}

bool TSpellCheckDialogModel::AddToTempLexicon(int32_t kind, const std::string& word, const std::string& replacement) {
  IQuillmarSpellCheckDriver* driver = Driver(System_);
  if (!driver) return false;
  // The temporary lexicon is created on first use and its handle is kept on the system, so later
  // calls reuse it; a negative handle is a driver error.
  if (System_->TempLexicon < 0) {
    const int32_t handle = driver->Vtbl->CreateTempLexicon(driver, System_->Session);
    if (handle < 0) {
      ReportDriverError(handle);
      return false;
    }
    System_->TempLexicon = handle;
  }
  const int32_t r =
      driver->Vtbl->AddWord(driver, System_->Session, System_->TempLexicon, kind, word.c_str(), replacement.c_str());
  if (r < 0) ReportDriverError(r);
  return r >= 0;
}

bool TSpellCheckDialogModel::AddToChosenLexicon(const std::string& word) {
  IQuillmarSpellCheckDriver* driver = Driver(System_);
  if (!driver || LexIndex < 0 || LexIndex >= int(System_->EditableLexicons.size())) return false;
  const int32_t r = driver->Vtbl->AddWord(driver, System_->Session, System_->EditableLexicons[size_t(LexIndex)].Handle,
                                          QM_SPELL_WORD_ACCEPT, word.c_str(), "");
  if (r < 0) ReportDriverError(r);
  return r >= 0;
}

TSpellCheckDialogModel::TClickResult TSpellCheckDialogModel::Click(TSpellButton button) {
  TClickResult result;
  // A disabled button returns with Answered false and the stored answer unchanged.
  if (!Enabled(button)) return result;
  int answer = scaStop;
  switch (button) {
    case sbChange: answer = scaReplace; break;
    case sbChangeAll:
      // Records the pair in the temporary lexicon and then replaces this occurrence; a failed add
      // is reported inside AddToTempLexicon but still answers replace.
      AddToTempLexicon(QM_SPELL_WORD_REPLACE, MisspelledWord, ReplaceWith_);
      answer = scaReplace;
      break;
    case sbIgnore: answer = scaKeep; break;
    case sbIgnoreAll:
      AddToTempLexicon(QM_SPELL_WORD_ACCEPT, MisspelledWord, "");
      answer = scaKeep;
      break;
    case sbAddWord:
      AddToChosenLexicon(MisspelledWord);
      answer = scaKeep;
      break;
    case sbAddReplacement:
      // An empty replacement ends the click without an answer: the user is told, and the view is
      // asked to focus the replacement edit.
      if (ReplaceWith_.empty()) {
        result.FocusReplace = true;
        ShowInfo(MsgSpecifyWord);
        return result;
      }
      // The replacement text, not the misspelled word, goes into the chosen dictionary as an
      // accepted word, and this occurrence is then replaced.
      AddToChosenLexicon(ReplaceWith_);
      answer = scaReplace;
      break;
    case sbAutocorrectAll:
      // Sets the flag on the global spellcheck manager, when there is one, and replaces this
      // occurrence.
      if (SpellCheckManager) SpellCheckManager->AutocorrectAll = true;
      answer = scaReplace;
      break;
    case sbCancel: answer = scaStop; break;
  }
  Answer_ = answer;
  result.Answered = true;
  return result;
}

// Runs once the view has answered: it stores the chosen dictionary on the system, so the next
// dialog opens on it, and sets replacement only for a replace answer.
int TSpellCheckDialogModel::Finish(int answer, std::string& replacement) {
  Answer_ = answer;
  if (System_ && LexIndex >= 0) System_->CurrentLexicon = LexIndex;
  if (answer == scaReplace) replacement = ReplaceWith_;
  return answer;
}

TFormRect PlaceSpellCheckForm(const TFormRect& mainWindow, int width, int height, int statusBarHeight) {
  TFormRect r;
  r.Width = width;
  r.Height = height;
  // Centres the form across the main window and puts it just above the status bar: a window with
  // top 100 and height 600, a form of height 200 and a status bar of 20 give a top of 100 + 600 -
  // 200 - 20 = 480.
  r.Left = mainWindow.Left + (mainWindow.Width - width) / 2;
  r.Top = mainWindow.Top + mainWindow.Height - height - statusBarHeight;
  return r;
}

int ShowSpellCheckDialog(const TSpellCheckWordRequest& request, std::string& replacement) {
  // The event fires before the model is built, even when no view hook is installed.
  DocumentEnvironment().FireEvent(evMisspelledWord);
  TSpellCheckDialogModel model(request);
  const auto& show = SpellDialogServices().ShowSpellCheckForm;
  // Without a view hook the answer is stop, which Finish passes on.
  const int answer = show ? show(model) : int(scaStop);
  return model.Finish(answer, replacement);
}

// The systems editor.

std::string FileDialogFilter(const std::string& pairs) {
  // Turns "Name (*.a)|*.a;*.b" pairs into the form Qt reads: "Spellcheck Systems (*.qsc)|*.qsc|All
  // Files (*.*)|*.*" becomes "Spellcheck Systems (*.qsc);;All Files (*.*)".
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t bar = pairs.find('|', start);
    // Empty parts are kept, so "a||b" gives three parts and names and patterns stay paired.
    parts.push_back(pairs.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::string out;
  // An unpaired last part is dropped.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string name = parts[i];
    // The name's own "(*.x)" gives way to the pattern, which is what Qt reads.
    const size_t open = name.rfind(" (");
    if (open != std::string::npos && !name.empty() && name.back() == ')') name.resize(open);
    std::string pattern = parts[i + 1];
    // Patterns separated by semicolons become separated by spaces inside the parentheses.
    std::replace(pattern.begin(), pattern.end(), ';', ' ');
    if (!out.empty()) out += ";;";
    out += name + " (" + pattern + ")";
  }
  return out;
}

TSpellCheckSystemsModel::TSpellCheckSystemsModel() = default;

std::string TSpellCheckSystemsModel::NextProposedLexName(const std::string& extension) {
  // The pre-increment makes the first proposal after a reset number 1.
  return FormatMsg(MsgProposedLexName, {++g_proposedLexNames, extension});
}

void TSpellCheckSystemsModel::ResetProposedLexNames() { g_proposedLexNames = 0; }

TSpellCheckSystem* TSpellCheckSystemsModel::System() const {
  TSpellCheckManager* manager = SpellCheckManager;
  // The selected system is looked up on every call, so it follows changes to the manager's list;
  // with no manager or an out-of-range index the result is null.
  if (!manager || SystemIndex < 0 || SystemIndex >= int(manager->Systems.size())) return nullptr;
  return manager->Systems[size_t(SystemIndex)].get();
}

void TSpellCheckSystemsModel::Refresh() {
  RefreshSystems();
  ShowSystem();
}

void TSpellCheckSystemsModel::RefreshSystems() {
  TSpellCheckManager* manager = GetSpellCheckManager();
  // A system installed while the program runs shows as soon as the list is looked at.
  manager->RefreshSystemList();
  std::vector<std::string> names;
  for (const auto& system : manager->Systems) names.push_back(FileNamePart(system->FileName, true));
  // An unchanged list keeps the selection; otherwise an out-of-range index is dropped and the
  // first system is selected, so a non-empty list ends up with a selection.
  if (names == SystemNames) return;
  SystemNames = std::move(names);
  if (SystemIndex >= int(SystemNames.size())) SystemIndex = -1;
  if (SystemIndex < 0 && !SystemNames.empty()) SystemIndex = 0;
}

void TSpellCheckSystemsModel::SelectSystem(int index) {
  // Selecting a system clears both dictionary selections; FillLexicons, reached through
  // ShowSystem, then picks the first entry of each.
  SystemIndex = index >= 0 && index < int(SystemNames.size()) ? index : -1;
  MainLexIndex = UserLexIndex = -1;
  ShowSystem();
}

std::string TSpellCheckSystemsModel::DriverText(int32_t (*get)(IQuillmarSpellCheckDriver*, char*, int32_t),
                                                int32_t size) const {
  IQuillmarSpellCheckDriver* driver = Driver(System());
  if (!driver) return std::string();
  // One byte more than the driver is told about is kept for the terminator.
  std::vector<char> buffer(size_t(size) + 1, '\0');
  const int32_t r = get(driver, buffer.data(), size);
  if (r < 0) {
    ReportDriverError(r);
    return std::string();
  }
  buffer[size_t(size)] = '\0';  // whatever the driver wrote, the text ends inside the buffer
  return std::string(buffer.data());
}

void TSpellCheckSystemsModel::ShowSystem() {
  TSpellCheckSystem* system = System();
  Description.clear();
  if (system) {
    // The driver is loaded the first time its system is shown; if it still is not loaded, the
    // description reports the system as not initialized.
    if (!system->DriverLoaded) system->LoadDriver();
    IQuillmarSpellCheckDriver* driver = Driver(system);
    if (driver) {
      const std::string driverText = DriverText(driver->Vtbl->GetDriverDescription, QM_SPELL_TEXT_BUFFER_SIZE);
      const std::string engineText = DriverText(driver->Vtbl->GetEngineDescription, QM_SPELL_TEXT_BUFFER_SIZE);
      // An installed dictionary without a description file of its own is its own main file.
      sysfiles::TFileInfo info;
      // When the info call fails or the system file is missing, the installed dictionary is shown
      // instead.
      const std::string mainFile = system->InstalledDictionary.empty() ||
                                           (sysfiles::FileSystem().Info(system->FileName, info, true) == 0 &&
                                            info.Kind != sysfiles::TFileKind::Missing)
                                       ? system->FileName
                                       : system->InstalledDictionary;
      Description = HintLines(FormatMsg(MsgSystemDescription, {system->Description, mainFile, system->DriverPath(),
                                                               driverText, engineText}));
    } else {
      Description = FormatMsg(MsgNotInitialized, {system->FileName});
    }
  }
  // Runs even with no system, so the lists of the previous system are cleared.
  FillLexicons();
}

void TSpellCheckSystemsModel::FillLexicons() {
  TSpellCheckSystem* system = System();
  MainLexNames.clear();
  UserLexNames.clear();
  if (system) {
    for (const TSpellCheckLexicon& lex : system->FixedLexicons) MainLexNames.push_back(FileNamePart(lex.FileName));
    for (const TSpellCheckLexicon& lex : system->EditableLexicons) UserLexNames.push_back(FileNamePart(lex.FileName));
  }
  // Indices are clamped into the new lists, and a list with entries gets its first one selected
  // when none is: after the last of 3 dictionaries is removed, index 2 becomes 1.
  if (MainLexIndex >= int(MainLexNames.size())) MainLexIndex = int(MainLexNames.size()) - 1;
  if (MainLexIndex < 0 && !MainLexNames.empty()) MainLexIndex = 0;
  if (UserLexIndex >= int(UserLexNames.size())) UserLexIndex = int(UserLexNames.size()) - 1;
  if (UserLexIndex < 0 && !UserLexNames.empty()) UserLexIndex = 0;
  FillWords();
}

void TSpellCheckSystemsModel::SelectMainLex(int index) {
  // Fixed dictionaries have no word list, so unlike SelectUserLex this refills nothing.
  MainLexIndex = index >= 0 && index < int(MainLexNames.size()) ? index : -1;
}

void TSpellCheckSystemsModel::SelectUserLex(int index) {
  UserLexIndex = index >= 0 && index < int(UserLexNames.size()) ? index : -1;
  FillWords();
}

TSpellCheckLexicon* TSpellCheckSystemsModel::ChosenUserLex() const {
  TSpellCheckSystem* system = System();
  if (!system || UserLexIndex < 0 || UserLexIndex >= int(system->EditableLexicons.size())) return nullptr;
  return &system->EditableLexicons[size_t(UserLexIndex)];
}

void TSpellCheckSystemsModel::FillWords() {
  Words.clear();
  SelectedWords.clear();
  TSpellCheckSystem* system = System();
  TSpellCheckLexicon* lex = ChosenUserLex();
  // Words are listed only for a chosen editable dictionary whose driver can edit lexicons;
  // otherwise the list stays empty.
  WordsEnabled_ = lex && SystemHasCapability(system, QM_SPELL_CAP_EDIT_LEXICONS);
  if (!WordsEnabled_) return;
  sysfiles::TFileInfo info;
  const bool known = sysfiles::FileSystem().Info(system->LexiconPath(lex->FileName), info, true) == 0 &&
                     info.Kind == sysfiles::TFileKind::Regular;
  // Twice the file size, clamped to the two limits: a 100 KB file gets 200 KB, a 10 KB or unknown
  // file 64 KiB, and a 50 MiB file 64 MiB.
  const int64_t size = std::min(WordBufferMaximum, std::max<int64_t>(WordBufferMinimum, known ? info.Size * 2 : 0));
  std::vector<char> buffer(size_t(size) + 1, '\0');
  IQuillmarSpellCheckDriver* driver = Driver(system);
  const int32_t r = driver->Vtbl->GetLexiconWords(driver, system->Session, lex->Handle, buffer.data(), int32_t(size));
  if (r < 0) {
    ReportDriverError(r);
    return;
  }
  // Terminates at the reserved byte in case the driver filled the whole buffer.
  buffer[size_t(size)] = '\0';
  const std::string text(buffer.data());
  size_t start = 0;
  // Splits at CR or LF and skips empty pieces, so CRLF, LF and blank lines all work: "b\r\na\n\nc"
  // gives b, a and c, sorted to a, b, c.
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) Words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // LessNoCase here is the same order AddWord's lower_bound relies on.
  std::sort(Words.begin(), Words.end(), LessNoCase);
  // The first word is selected, so Delete has a target.
  if (!Words.empty()) SelectedWords = {0};
}

bool TSpellCheckSystemsModel::AddMainLexEnabled() const {
  return SystemHasCapability(System(), QM_SPELL_CAP_ADD_MAIN);
}

bool TSpellCheckSystemsModel::AddUserLexEnabled() const {
  return SystemHasCapability(System(), QM_SPELL_CAP_USER_LEXICONS);
}

bool TSpellCheckSystemsModel::NewUserLexEnabled() const {
  return AddUserLexEnabled() && SystemHasCapability(System(), QM_SPELL_CAP_CREATE_LEXICONS);
}

std::string ChooseSpellFile(const TSpellFileRequest& request) {
  TFileChoice choice;
  choice.Title = request.Title;
  choice.Filter = request.Filter;
  // The proposal is the program's own text; the chooser takes names as the file system has them.
  choice.FileName = codepage::ToUtf8(request.ProposedName, SystemCodePage);
  choice.Folder = request.Folder;
  choice.DefaultExtension = request.DefaultExtension;
  const TDialogServices& dialogs = DialogServices();
  // Saving a new dictionary uses the save dialog, while systems and existing dictionaries use the
  // open dialog; a missing hook or a cancelled choice gives an empty name.
  const auto& choose = request.Kind == TSpellFileRequest::SaveLexicon ? dialogs.SaveFile : dialogs.OpenFile;
  if (!choose) return std::string();
  return choose(choice).value_or(std::string());
}

std::string TSpellCheckSystemsModel::ChooseFile(TSpellFileRequest& request) {
  const auto& choose = SpellDialogServices().ChooseFile;
  for (;;) {
    // Repeats until the user cancels, the request does not ask for a writable file, or the file is
    // writable, missing or cannot be inspected.
    const std::string file = choose ? choose(request) : std::string();
    if (file.empty() || !request.RefuseReadOnly) return file;
    // A dictionary words go into must take them: a file that is there but cannot be written is
    // refused, and the chooser asks again where the user was.
    sysfiles::IFileSystem& fs = sysfiles::FileSystem();
    sysfiles::TFileInfo info;
    if (fs.Info(file, info, true) != 0 || info.Kind == sysfiles::TFileKind::Missing || fs.Access(file, W_OK) == 0)
      return file;
    ShowMsgBoxUtf8(MsgReadOnlyLexicon, {file}, TMsgKind::Warning);
    const size_t slash = file.rfind('/');
    if (slash != std::string::npos) request.Folder = file.substr(0, slash + 1);
  }
}

std::string TSpellCheckSystemsModel::SystemFolder() const {
  // Returns the first listed folder that exists, otherwise the first one listed, otherwise an
  // empty string.
  const std::vector<std::string> list = SpellCheckSystemFolders();
  for (const std::string& folder : list) {
    sysfiles::TFileInfo info;
    if (sysfiles::FileSystem().Info(folder, info, true) == 0 && info.Kind == sysfiles::TFileKind::Folder) return folder;
  }
  return list.empty() ? std::string() : list.front();
}

void TSpellCheckSystemsModel::AddSystem() {
  TSpellFileRequest request;
  request.Kind = TSpellFileRequest::OpenSystem;
  request.Title = "Add Spellcheck System";
  request.Filter = SystemFilter;
  request.DefaultExtension = "qsc";
  request.Folder = SystemFolder();
  const std::string file = ChooseFile(request);
  if (file.empty()) return;
  const std::string name = FileNamePart(file, true);
  // A system whose name, without folder and extension and ignoring case, is already listed is only
  // selected, not added a second time.
  for (size_t i = 0; i < SystemNames.size(); ++i)
    if (EqualNoCase(SystemNames[i], name)) {
      SelectSystem(int(i));
      return;
    }
  TSpellCheckManager* manager = GetSpellCheckManager();
  if (!manager) return;
  manager->AddSystem(file);
  // The list is read again and the new entry is found by name; if no entry matches, nothing is
  // selected.
  RefreshSystems();
  int index = -1;
  for (size_t i = 0; i < SystemNames.size(); ++i)
    if (EqualNoCase(SystemNames[i], name)) index = int(i);
  SelectSystem(index);
}

void TSpellCheckSystemsModel::RemoveSystem() {
  TSpellCheckManager* manager = GetSpellCheckManager();
  if (!manager || SystemIndex < 0) return;
  manager->RemoveSystem(SystemIndex);
  RefreshSystems();
  // After a removal the first remaining system is selected, or none.
  SelectSystem(SystemNames.empty() ? -1 : 0);
}

void TSpellCheckSystemsModel::AddMainLex() {
  TSpellCheckSystem* system = System();
  // AddMainLexEnabled requires a loaded driver, which the following lines rely on.
  if (!AddMainLexEnabled()) return;
  IQuillmarSpellCheckDriver* driver = Driver(system);
  const std::string pattern = DriverText(driver->Vtbl->GetFixedLexiconFilter, QM_SPELL_TEXT_BUFFER_SIZE);
  TSpellFileRequest request;
  request.Kind = TSpellFileRequest::OpenLexicon;
  request.Title = "Add Dictionary";
  request.Filter = FormatMsg(MsgDictionaryFilter, {pattern, pattern});
  // Dictionaries are looked for in the Lex subfolder next to the system file.
  request.Folder = Folder(system->FileName) + "Lex/";
  const std::string file = ChooseFile(request);
  if (file.empty()) return;
  // AddLexicon gets 0 here, 1 for an existing editable dictionary and 2 for a new one.
  system->AddLexicon(file, 0);
  FillLexicons();
  // After the refill the new dictionary is found again by file name and selected, if present.
  const int index = IndexOfFileName(system->FixedLexicons, file);
  if (index >= 0) MainLexIndex = index;
}

void TSpellCheckSystemsModel::RemoveMainLex() {
  TSpellCheckSystem* system = System();
  if (!RemoveMainLexEnabled() || MainLexIndex < 0) return;
  system->RemoveLexicon(MainLexIndex, false);
  FillLexicons();
}

void TSpellCheckSystemsModel::AddUserLex() {
  TSpellCheckSystem* system = System();
  if (!AddUserLexEnabled()) return;
  IQuillmarSpellCheckDriver* driver = Driver(system);
  const std::string pattern = DriverText(driver->Vtbl->GetEditableLexiconFilter, QM_SPELL_TEXT_BUFFER_SIZE);
  TSpellFileRequest request;
  request.Kind = TSpellFileRequest::OpenLexicon;
  request.Title = "Add Dictionary";
  request.Filter = FormatMsg(MsgDictionaryFilter, {pattern, pattern});
  request.Folder = Folder(system->FileName) + "Lex/";
  // Editable dictionaries must take words, so ChooseFile refuses existing read-only files.
  request.RefuseReadOnly = true;
  const std::string file = ChooseFile(request);
  if (file.empty()) return;
  system->AddLexicon(file, 1);
  FillLexicons();
  const int index = IndexOfFileName(system->EditableLexicons, file);
  // SelectUserLex, unlike setting the index, also reloads the word list for the new dictionary.
  if (index >= 0) SelectUserLex(index);
}

void TSpellCheckSystemsModel::RemoveUserLex() {
  TSpellCheckSystem* system = System();
  if (!RemoveUserLexEnabled() || UserLexIndex < 0) return;
  system->RemoveLexicon(UserLexIndex, true);
  FillLexicons();
}

void TSpellCheckSystemsModel::NewUserLex() {
  TSpellCheckSystem* system = System();
  if (!NewUserLexEnabled()) return;
  IQuillmarSpellCheckDriver* driver = Driver(system);
  const std::string pattern = DriverText(driver->Vtbl->GetEditableLexiconFilter, QM_SPELL_TEXT_BUFFER_SIZE);
  // The extension is used both for the proposed name and as the save dialog's default extension.
  const std::string extension = DriverText(driver->Vtbl->GetNewLexiconExtension, QM_SPELL_EXTENSION_BUFFER_SIZE);
  TSpellFileRequest request;
  request.Kind = TSpellFileRequest::SaveLexicon;
  request.Title = "Create New User Dictionary";
  request.Filter = FormatMsg(MsgDictionaryFilter, {pattern, pattern});
  request.DefaultExtension = extension;
  request.Folder = Folder(system->FileName) + "Lex/";
  // Each proposal takes the next number from the shared counter.
  request.ProposedName = NextProposedLexName(extension);
  request.RefuseReadOnly = true;
  const std::string file = ChooseFile(request);
  if (file.empty()) return;
  system->AddLexicon(file, 2);
  FillLexicons();
  const int index = IndexOfFileName(system->EditableLexicons, file);
  if (index >= 0) SelectUserLex(index);
}

void TSpellCheckSystemsModel::AddWord() {
  Focus = fcNone;
  TSpellCheckSystem* system = System();
  TSpellCheckLexicon* lex = ChosenUserLex();
  if (!AddWordEnabled() || !lex) return;
  // Cut to the edit's limit before it is added.
  const std::string word = Truncated(WordToAdd);
  if (word.empty()) {
    ShowInfo(MsgSpecifyWord);
    Focus = fcWordToAdd;
    return;
  }
  IQuillmarSpellCheckDriver* driver = Driver(system);
  const int32_t r = driver->Vtbl->AddWord(driver, system->Session, lex->Handle, QM_SPELL_WORD_ACCEPT, word.c_str(), "");
  if (r < 0) {
    ReportDriverError(r);
    return;
  }
  // Inserts the word at its sorted place unless an identical word is already there, then selects
  // it: adding "Beta" to [alpha, gamma] gives [alpha, Beta, gamma] with index 1 selected.
  auto at = std::lower_bound(Words.begin(), Words.end(), word, LessNoCase);
  if (at == Words.end() || *at != word) at = Words.insert(at, word);
  SelectedWords = {int(at - Words.begin())};
  WordToAdd.clear();
}

void TSpellCheckSystemsModel::DeleteWords() {
  Focus = fcNone;
  TSpellCheckSystem* system = System();
  TSpellCheckLexicon* lex = ChosenUserLex();
  if (!DeleteWordsEnabled() || !lex) return;
  if (SelectedWords.empty()) {
    ShowInfo(MsgSelectWords);
    return;
  }
  IQuillmarSpellCheckDriver* driver = Driver(system);
  // Deletes from the back, so with selections in ascending order each erase leaves the earlier
  // indices on the same words; a driver error stops the loop and keeps the rest.
  for (auto it = SelectedWords.rbegin(); it != SelectedWords.rend(); ++it) {
    // Indices outside the current list are skipped.
    if (*it < 0 || *it >= int(Words.size())) continue;
    const int32_t r = driver->Vtbl->DeleteWord(driver, system->Session, lex->Handle, Words[size_t(*it)].c_str());
    if (r < 0) {
      ReportDriverError(r);
      break;
    }
    Words.erase(Words.begin() + *it);
  }
  SelectedWords.clear();
  // Whatever was selected before, the first remaining word ends up selected.
  if (!Words.empty()) SelectedWords = {0};
}

void ShowSpellCheckSystemsForm() {
  TSpellCheckSystemsModel model;
  model.Refresh();
  // The running flag is set while the editor is shown; the guard's destructor clears it on every
  // exit, including an exception from the view hook.
  const auto& running = SpellDialogServices().SetSpellCheckRunning;
  if (running) running(true);
  struct TEnd {
    const std::function<void(bool)>& Running;
    ~TEnd() {
      if (Running) Running(false);
    }
  } end{running};
  const auto& show = SpellDialogServices().ShowSystemsForm;
  if (show) show(model);
}
