/*
 * Finds, loads and drives spell-check systems, and walks a document word by word through them. A
 * system is either a description file (language, driver, fixed and editable lexicons) or an
 * installed .dic/.aff dictionary that is described on the fly. TSpellCheckSystem reads and writes
 * that description, loads the driver library by its canonical path, opens a session and its
 * lexicons, and unloads all of it again. TSpellCheckManager keeps every system in one vector, the
 * listed ones from the settings first and the installed dictionaries after them; RefreshSystemList
 * rebuilds the installed part before each check. CheckDocument widens the range to whole words and
 * runs CheckRange, which calls CheckNextWord until the range end; each word's language picks a
 * system through FindSystem, CheckWord asks the driver and, where needed, the dialog service, and
 * Replace types the correction into the document.
 */
#include "editor/spell_check.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <zlib.h>

#include "platform/byte_order.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "foundation/char_tables.h"
#include "foundation/compression.h"
#include "foundation/dialog_services.h"
#include "foundation/file_utils.h"
#include "foundation/ini_file.h"
#include "foundation/languages.h"
#include "foundation/message_boxes.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "document/document.h"
#include "document/formats.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/undo.h"
#include "document/view.h"
#include "editor/reveal_text.h"

// Process-wide. CreateSpellCheckSettings creates this and FreeSpellCheckGlobals deletes it;
// TakeNewlyStoredSystems and the manager read and change its Systems list.
TSC_Settings* SC_Settings = nullptr;
// Created on first use by GetSpellCheckManager and deleted by FreeSpellCheckGlobals.
TSpellCheckManager* SpellCheckManager = nullptr;

namespace {

// The first four bytes of a packed lexicon, read little-endian. InflateIfPacked unpacks a file
// that starts with them into a temporary copy.
constexpr uint32_t kPackedLexiconTag = 0xBFE54C01;
// The size of each read buffer and each write buffer while a packed lexicon is inflated.
constexpr size_t kInflatePiece = 16384;
// Description files are a few lines; lexicon lists beyond this are not a real system.
constexpr int64_t kMaxDescriptionBytes = 1 << 20;
// ReadLexiconList reads no more entries than this, whatever the file's Count says.
constexpr int32_t kMaxListedLexicons = 1000;
// A longer word is cut to this many kept characters before it goes to the driver.
constexpr size_t kMaxWordChars = 1024;
// The language value of text marked with no language. CheckNextWord counts such words as uncoded
// and skips them.
constexpr uint32_t kLangNone = 1024;
// Every replacement made by a check is stored in the undo history under this name.
constexpr int32_t kUndoSpellCheck = UndoNameCodeOf(msgSpellcheck);
// The driver of the installed dictionaries' systems, in the program's "Bin/".
constexpr const char* kInstalledDictionaryDriver = "hunspell_driver.so";
// SET stands at the top of an affix file; no more than this is read to find it.
constexpr size_t kAffixHeadBytes = 65536;

// Short names for the messages this file shows.
enum : int32_t {
  MsgCannotOpen = msgCannotOpenFile,
  MsgCannotCreate = msgCannotCreateFile,
  MsgCannotLoad = msgCannotLoadSpellcheckDriver,
  MsgNotValid = msgIsNotValidSpellcheck,
  MsgBadVersion = msgInvalidVersionOfSpellcheck,
  MsgLexiconError = msgErrorLoadingSpellcheckLexicon,
  MsgSystemError = msgErrorInitializingSpellcheckSystem,
  MsgNoSystem = msgNoSpellcheckSystemIs,
  MsgProgress = msgSpellchecking,
  MsgComplete = msgSpellcheckingComplete,
  MsgUncodedSkipped = msgText7765,
  MsgNoCoding = msgNoSpecificLanguageCoding,
  MsgDriverError = msgSpellcheckEngineInternalError,
};

// Flags bits the program itself acts on.
constexpr uint16_t kFlagUrls = 0x010, kFlagCaseSensitive = 0x020, kFlagDoubled = 0x100, kFlagHyphens = 0x200;


// ---- names and folders ----

std::string Slashed(std::string name) {
  // Backslashes become slashes, so that the helpers below can split every name at '/'.
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}
// Returns the part after the last slash, or the whole name when it has no slash.
std::string NamePart(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}
// Keeps the trailing slash, so that folder + name joins without adding one. A bare name gives an
// empty folder.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
// Drops the folder and the last extension. Because dot > 0 is required, a leading dot stays, so
// ".hidden" is returned unchanged.
std::string NameWithoutExtension(const std::string& path) {
  std::string name = NamePart(Slashed(path));
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}
// False for an empty path, a missing file, or anything that is not a regular file.
bool IsRegularFile(const std::string& path) {
  sysfiles::TFileInfo info;
  return !path.empty() && sysfiles::FileSystem().Info(path, info, true) == 0 && info.Kind == sysfiles::TFileKind::Regular;
}
// Characters that LowerLetterTable maps to a value compare by that lower form. Characters it maps
// to zero must match exactly.
bool SameTextNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return chartables::LowerLetterTable[uint8_t(x)] ? chartables::LowerLetterTable[uint8_t(x)] ==
                                                                 chartables::LowerLetterTable[uint8_t(y)]
                                                           : x == y;
         });
}

// A name that carries a folder and exists is used as it is (made absolute); otherwise its file
// name is looked for in each folder in turn; none has it: the first folder's path.
std::string ResolveIn(const std::string& rawName, const std::vector<std::string>& folders) {
  const std::string name = Slashed(rawName);
  // A name is taken as it stands only when it has a folder part. A bare name is never looked up in
  // the working folder.
  if (name.find('/') != std::string::npos && IsRegularFile(name)) return ExpandLongPathName(name);
  const std::string base = NamePart(name);
  // A name that ends in a slash has no file part and is returned unchanged.
  if (base.empty()) return name;
  for (const std::string& folder : folders)
    if (IsRegularFile(folder + base)) return folder + base;
  // For example, "en.qsc" found in neither "A/" nor "B/" resolves to "A/en.qsc", the place where a
  // later write would create it.
  return folders.empty() ? name : folders.front() + base;
}

// The user's data folder comes first and the program's after it. ResolveIn therefore finds a
// user's copy of a description before the shipped one.
std::vector<std::string> DefaultSystemFolders() {
  std::vector<std::string> folders;
  const std::string home = sysfiles::DataHomeFolder();
  if (!home.empty()) folders.push_back(home + "Quillmar/SpellCheck/");
  const std::string program = sysfiles::ProgramDataFolder();
  if (!program.empty()) folders.push_back(program + "data/SpellCheck/");
  return folders;
}

// The folders beside a description file (Sub "Bin/" or "Lex/"), then those of the system folders,
// so that a user's own copy of a shipped description still finds the shipped driver.
std::vector<std::string> BesideDescription(const std::string& description, const char* sub) {
  std::vector<std::string> folders;
  const std::string own = FolderOf(description);
  // The description's own folder leads the search.
  if (!own.empty()) folders.push_back(own + sub);
  for (const std::string& f : SpellCheckSystemFolders())
    if (f + sub != folders.front()) folders.push_back(f + sub);
  return folders;
}

// ---- INI values ----

int32_t ReadIniInt(const TIniDocument& ini, const char* section, const std::string& key) {
  std::string v;
  // A missing or empty value reads as 0. So does any value that does not parse in full, which
  // makes 0 the error result too.
  if (!ini.ReadValue(section, key, v) || v.empty()) return 0;
  const char* s = v.c_str();
  bool negative = false;
  // One leading sign is taken. The digits are then parsed without it, and the sign is applied
  // afterwards.
  if (*s == '-' || *s == '+') negative = *s++ == '-';
  int base = 10;
  // '$' or "0x" selects hexadecimal, so "$FF" and "0xff" both read 255.
  if (*s == '$') base = 16, ++s;
  else if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) base = 16, s += 2;
  if (!*s) return 0;
  errno = 0;
  char* end = nullptr;
  const long long n = std::strtoll(s, &end, base);
  // Trailing characters or an overflow reject the value: "12a" reads 0.
  if (errno || *end) return 0;
  const long long value = negative ? -n : n;
  // Hex values name bit patterns: the full unsigned 32-bit range is accepted.
  if (base == 16 && !negative && value <= 0xFFFFFFFFLL) return int32_t(uint32_t(value));
  // Decimal values and negative hex values must fit int32_t. For example, "0xFFFFFFFF" above
  // returns -1, while "4294967295" reads 0.
  if (value < INT32_MIN || value > INT32_MAX) return 0;
  return int32_t(value);
}

// Reads the keys Lexicon1..LexiconN, with N taken from Count. A missing or empty key is skipped
// instead of ending the list, and every handle starts at -1, meaning not open.
std::vector<TSpellCheckLexicon> ReadLexiconList(const TIniDocument& ini, const char* section) {
  std::vector<TSpellCheckLexicon> list;
  const int32_t count = std::min(ReadIniInt(ini, section, "Count"), kMaxListedLexicons);
  for (int32_t i = 1; i <= count; ++i) {
    std::string name;
    if (ini.ReadValue(section, "Lexicon" + std::to_string(i), name) && !name.empty()) list.push_back({name, -1});
  }
  return list;
}

// ---- driver buffers ----

// The text of a driver-filled buffer: up to its first zero, never past its end.
std::string BufferText(const char* buffer, size_t size) {
  return std::string(buffer, strnlen(buffer, size));
}
// Zero-ended entries up to the first empty one, within the buffer.
std::vector<std::string> BufferList(const char* buffer, size_t size) {
  // For example, the six bytes "ab\0c\0\0" give {"ab", "c"}: the empty entry at offset 5 ends the
  // list.
  std::vector<std::string> list;
  size_t pos = 0;
  while (pos < size) {
    const size_t len = strnlen(buffer + pos, size - pos);
    if (len == 0 || pos + len >= size) break;  // an entry that runs off the end is not one
    list.emplace_back(buffer + pos, len);
    pos += len + 1;
  }
  return list;
}

// A driver counts as usable only when every function it may be called through is set. DoLoadDriver
// checks this before it makes any call other than Release.
bool ValidInterface(const IQuillmarSpellCheckDriver* intf) {
  if (!intf || !intf->Vtbl) return false;
  const IQuillmarSpellCheckDriverVtbl& v = *intf->Vtbl;
  return v.AddRef && v.Release && v.GetVersion && v.OpenSession && v.CloseSession && v.SetOptions &&
         v.HasCapability && v.OpenLexicon && v.CreateLexicon && v.CloseLexicon && v.CreateTempLexicon &&
         v.GetLexiconWords && v.AddWord && v.DeleteWord && v.CheckText && v.GetFixedLexiconFilter &&
         v.GetEditableLexiconFilter && v.GetNewLexiconExtension && v.GetDriverDescription && v.GetEngineDescription;
}

// ---- document helpers ----

int32_t ParLen(const TDocument& doc, int32_t par) { return doc.GetParagraph(par)->PlainText.GetLength(); }

// Builds a position from paragraph and offset alone; any other fields of TTextPosition keep their
// defaults.
TTextPosition Pos(int32_t par, int32_t pos) {
  TTextPosition p;
  p.Par = par;
  p.Pos = pos;
  return p;
}
// One less than the last paragraph's length, and never below 0 for an empty paragraph.
TTextPosition DocumentEnd(const TDocument& doc) {
  const int32_t last = doc.GetParagraphCount() - 1;
  return Pos(last, std::max(0, ParLen(doc, last) - 1));
}

// The word finder's separators for the check: apostrophes, and with bit 9 the hyphens, join words.
chartables::TCharTable CheckSeparators(uint16_t flags) {
  // Starts from the word delimiters and clears 145, 146 and the backquote. CheckNextWord sends all
  // three as '\'', so a contraction written with any of them is checked as one word.
  chartables::TCharTable t = chartables::WordDelimiterChars;
  t[145] = t[146] = t[96] = 0;
  // With kFlagHyphens, '-' and character 14 also join words, so a hyphenated compound goes to the
  // driver as one word.
  if (flags & kFlagHyphens) t['-'] = t[14] = 0;
  return t;
}

uint32_t LanguageAt(const TDocument& doc, const TTextPosition& at) {
  TCharFormatAttrs f;
  // The format of the character itself: the one before the position after it.
  doc.GetParagraphCharFormatAt(*doc.GetParagraph(at.Par), at.Pos + 1, f);
  // Only the low 16 bits of the attribute identify the language for the search.
  return uint32_t(f[caLanguage]) & 0xFFFF;
}

// The word selected and scrolled into view; its box in view coordinates.
TRect ShowSpan(TDocument& doc, const TTextSpan& span, TScrollMode scroll) {
  const TParPoint start{span.Start.Par, span.Start.Pos};
  return RevealRange(doc, start, {start.Par, start.Pos + span.Length}, scroll);
}

// Without options, the built-in default flags apply.
uint16_t CurrentFlags() { return OptionsHolder ? OptionsHolder->Options.SpellCheck.Flags : uint16_t(0x01BE); }

// A language with no locale name is shown by its number.
std::string LanguageName(uint32_t language) {
  const std::string name = GetLocaleLanguageName(language);
  return name.empty() ? std::to_string(language) : name;
}

}  // namespace

// A service can supply the folders. The first folder is where new descriptions for installed
// dictionaries are placed, and where WriteDescription falls back when a file cannot be written.
std::vector<std::string> SpellCheckSystemFolders() {
  const auto& f = SpellCheckServices().SystemFolders;
  return f ? f() : DefaultSystemFolders();
}

// A function-local static, created on the first call and shared by every caller. A member left
// unset means the built-in behaviour, or no such step.
TSpellCheckServices& SpellCheckServices() {
  static TSpellCheckServices services;
  return services;
}

void ReportDriverError(int32_t error) { ShowMsgBox(MsgDriverError, {error}, TMsgKind::Error); }

TSC_DriverSettings CurrentDriverSettings() {
  TSC_DriverSettings s{};
  s.Flags = CurrentFlags();
  // The quality is clamped to 0..2, and defaults to 1 when there are no options.
  s.SuggestQuality = uint8_t(OptionsHolder ? std::clamp(OptionsHolder->Options.SpellCheck.SuggestQuality, 0, 2) : 1);
  return s;
}

// ---- installed dictionaries ----

std::string DictionaryEncoding(const std::string& affixFile) {
  sysfiles::IFileSystem& fs = sysfiles::FileSystem();
  // Only the first kAffixHeadBytes are read. A SET line beyond them is not found, and the default
  // encoding applies.
  std::string head(kAffixHeadBytes, '\0');
  const int in = fs.OpenRegular(affixFile, false);
  // A file that cannot be opened or read reads as empty, which gives the default encoding.
  const ssize_t got = in < 0 ? 0 : fs.ReadAt(in, head.data(), head.size(), 0);
  if (in >= 0) fs.Close(in);
  head.resize(size_t(std::max<ssize_t>(0, got)));
  // A UTF-8 byte order mark is dropped, so that "SET" can begin the first line.
  if (head.compare(0, 3, "\xEF\xBB\xBF") == 0) head.erase(0, 3);
  size_t pos = 0;
  while (pos < head.size()) {
    size_t end = head.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = head.size();
    const std::string line = head.substr(pos, end - pos);
    // A CRLF pair yields an empty line between its two characters; that line is skipped.
    pos = end + 1;
    const size_t key = line.find_first_not_of(" \t");
    if (key == std::string::npos || line.compare(key, 3, "SET") != 0) continue;
    const size_t value = line.find_first_not_of(" \t", key + 3);
    if (value == key + 3 || value == std::string::npos) continue;  // "SETTING", or SET alone
    // The value ends at the next blank or at the end of the line. For example, "SET UTF-8" gives
    // "UTF-8".
    return line.substr(value, line.find_first_of(" \t", value) - value);
  }
  // With no SET line found, ISO8859-1 is assumed.
  return "ISO8859-1";
}

// Returns the absolute folders from DICPATH (split at ':') followed by the usual system folders.
// Each folder appears once and ends in a slash.
std::vector<std::string> DefaultDictionaryFolders() {
  std::vector<std::string> folders;
  const auto add = [&](std::string folder) {
    if (folder.empty() || folder.front() != '/') return;  // a relative entry names no fixed place
    if (folder.back() != '/') folder += '/';
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  };
  if (const char* path = std::getenv("DICPATH")) {
    const std::string list = path;
    // The loop runs while pos <= size, so a trailing colon's empty entry is still visited, and add
    // then drops it.
    for (size_t pos = 0; pos <= list.size();) {
      size_t end = list.find(':', pos);
      if (end == std::string::npos) end = list.size();
      add(list.substr(pos, end - pos));
      pos = end + 1;
    }
  }
  for (const char* folder : {"/usr/local/share/hunspell/", "/usr/share/hunspell/", "/usr/share/myspell/",
                             "/usr/share/myspell/dicts/"})
    add(folder);
  return folders;
}

std::vector<TInstalledDictionary> FindInstalledDictionaries(const std::vector<std::string>& folders) {
  std::vector<TInstalledDictionary> found;
  std::vector<bool> ownTag;  // the name is the language's own tag
  // Names already taken. A dictionary of the same name in a later folder is shadowed by the
  // earlier one.
  std::vector<std::string> seen;
  for (const std::string& folder : folders) {
    std::vector<std::string> names;
    std::vector<std::string> entries;
    sysfiles::FileSystem().ListFolder(folder, entries);
    for (const std::string& file : entries)
      if (file.size() > 4 && SameTextNoCase(file.substr(file.size() - 4), ".dic")) names.push_back(file);
    std::sort(names.begin(), names.end());  // the folder's own order is no order
    for (const std::string& file : names) {
      const std::string name = file.substr(0, file.size() - 4);
      const std::string dic = folder + file;
      // Both the .dic file and the .aff file beside it must be regular files.
      if (std::find(seen.begin(), seen.end(), name) != seen.end() || !IsRegularFile(dic) ||
          !IsRegularFile(folder + name + ".aff"))
        continue;
      // "de_DE", "en_US-large": the locale before any variant.
      const std::string locale = name.substr(0, name.find('-'));
      const TLangId language = LangIdFromLocaleName(locale);
      const TLanguageInfo* info = language ? FindLanguage(language) : nullptr;
      // A name that matches no known language is skipped and is not marked as seen.
      if (!info) continue;
      seen.push_back(name);
      std::string tag = locale;
      std::replace(tag.begin(), tag.end(), '_', '-');
      const bool own = SameTextNoCase(tag, info->Tag);
      // The list keeps one dictionary per language. A later one replaces the kept one only when
      // its locale, written with hyphens, equals the language's own tag and the kept one's did
      // not.
      size_t same = 0;
      while (same < found.size() && found[same].Language != language) ++same;
      if (same == found.size()) {
        found.push_back({dic, name, language});
        ownTag.push_back(own);
      } else if (own && !ownTag[same]) {
        found[same] = {dic, name, language};
        ownTag[same] = true;
      }
    }
  }
  return found;
}

// ---- TSC_Settings ----

void TSC_Settings::SetSystemList(const std::string& text) {
  // Splits the text at ';' or line breaks. Empty items and case-insensitive duplicates are
  // dropped, and the first spelling is kept; for example, "a.qsc;A.QSC;;b.qsc" gives {a.qsc,
  // b.qsc}.
  Systems.clear();
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find_first_of(";\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(pos, end - pos);
    const bool known = std::any_of(Systems.begin(), Systems.end(), [&](const std::string& s) { return SameTextNoCase(s, item); });
    if (!item.empty() && !known) Systems.push_back(std::move(item));
    pos = end + 1;
  }
}

std::string TSC_Settings::GetSystemList() const {
  std::string out;
  // Each entry is followed by ';', so SetSystemList reads the result back into the same list.
  for (const std::string& s : Systems) out += s + ";";
  return out;
}

void TSC_Settings::RemoveSystem(const std::string& fileName) {
  // Matches exact case only, unlike the duplicate test in SetSystemList.
  const auto it = std::find(Systems.begin(), Systems.end(), fileName);
  if (it != Systems.end()) Systems.erase(it);
}

std::vector<std::string> TSC_Settings::TakeStoredList(const std::string& text) {
  TSC_Settings now;
  now.SetSystemList(text);
  std::vector<std::string> added;
  const auto in = [](const std::vector<std::string>& list, const std::string& entry) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return SameTextNoCase(s, entry); });
  };
  // The first call only records the stored list. Later calls append each entry that is new to that
  // stored list and not yet in Systems, so a system stored elsewhere since the last call joins
  // this list once.
  if (StoredKnown_)
    for (const std::string& entry : now.Systems)
      if (!in(Stored_, entry) && !in(Systems, entry)) {
        Systems.push_back(entry);
        added.push_back(entry);
      }
  StoredKnown_ = true;
  // The recorded list becomes the baseline that the next call compares against.
  Stored_ = std::move(now.Systems);
  return added;
}

void TakeNewlyStoredSystems() {
  const auto& read = SpellCheckServices().StoredSystemList;
  std::string text;
  // Nothing happens without settings, without a StoredSystemList service, or when that service
  // fails to read.
  if (!SC_Settings || !read || !read(text)) return;
  // Each newly stored entry also becomes a system in the manager. It is inserted after the listed
  // systems, so the installed dictionaries stay last.
  for (const std::string& entry : SC_Settings->TakeStoredList(text))
    if (SpellCheckManager)
      SpellCheckManager->Systems.insert(SpellCheckManager->Systems.begin() + SpellCheckManager->ListedCount(),
                                        std::make_unique<TSpellCheckSystem>(entry));
}

void CreateSpellCheckSettings() {
  // Any previous settings are deleted, and the list starts again from the options' stored text.
  delete SC_Settings;
  SC_Settings = new TSC_Settings;
  if (OptionsHolder) SC_Settings->SetSystemList(OptionsHolder->Options.SpellCheck.Systems);
}

void FreeSpellCheckGlobals() {
  // Deleting the manager destroys its systems; their destructors unload drivers and may write
  // changed descriptions.
  delete SpellCheckManager;
  SpellCheckManager = nullptr;
  delete SC_Settings;
  SC_Settings = nullptr;
}

TSpellCheckManager* GetSpellCheckManager() {
  // Created on the first call; FreeSpellCheckGlobals ends it.
  if (!SpellCheckManager) SpellCheckManager = new TSpellCheckManager;
  return SpellCheckManager;
}

// ---- TSpellCheckSystem ----

TSpellCheckSystem::TSpellCheckSystem(const std::string& fileName) : FileName(fileName) {}

TSpellCheckSystem::TSpellCheckSystem(const TInstalledDictionary& dictionary)
    : Language(dictionary.Language), InstalledDictionary(dictionary.Dictionary) {
  const std::vector<std::string> folders = SpellCheckSystemFolders();
  // The description name is the dictionary's name with ".qsc" in the first system folder. The file
  // exists only once WriteDescription creates it, and until then ReadDescription describes the
  // dictionary directly.
  FileName = (folders.empty() ? std::string() : folders.front()) + dictionary.Name + ".qsc";
}

bool TSpellCheckSystem::DescribeInstalledDictionary() {
  DescriptionLoaded = false;
  const std::string& dic = InstalledDictionary;
  if (!IsRegularFile(dic)) {
    ShowMsgBox(MsgCannotOpen, {dic}, TMsgKind::Error);
    return false;
  }
  // The description is two parts joined by "||". The encoding comes from the .aff file beside the
  // .dic, found by replacing the last four characters.
  Description = LanguageName(Language) + "||Hunspell dictionary (" + DictionaryEncoding(dic.substr(0, dic.size() - 4) + ".aff") + ")";
  Driver = kInstalledDictionaryDriver;
  // The dictionary itself is the one fixed lexicon, and there are no editable lexicons.
  FixedLexicons = {{dic, -1}};
  EditableLexicons.clear();
  DescriptionLoaded = true;
  Modified = false;
  return true;
}

TSpellCheckSystem::~TSpellCheckSystem() {
  // Runs at shut-down too: nothing may escape a destructor.
  try {
    Unload();
    const auto& dontSave = SpellCheckServices().DontSaveSettings;
    // Changed lexicon lists are written, unless the DontSaveSettings service says not to save.
    if (Modified && !(dontSave && dontSave())) WriteDescription();
  } catch (...) {
  }
}

bool TSpellCheckSystem::ReadDescription() {
  // The name is resolved first, so a bare name becomes a path in the system folders for this read
  // and for later writes.
  FileName = ResolveIn(FileName, SpellCheckSystemFolders());
  // An installed dictionary has a description file only once the user changed its lexicons.
  if (!InstalledDictionary.empty() && !IsRegularFile(FileName)) return DescribeInstalledDictionary();
  DescriptionLoaded = false;
  std::string bytes;
  if (!IsRegularFile(FileName) || !ReadFileBytes(FileName, bytes, kMaxDescriptionBytes)) {
    ShowMsgBox(MsgCannotOpen, {FileName}, TMsgKind::Error);
    return false;
  }
  // Language may be written in hex as well, through ReadIniInt; a missing value reads 0.
  const TIniDocument ini(bytes);
  Language = uint32_t(ReadIniInt(ini, "General", "Language"));
  // Cleared first, so that values from an earlier read cannot remain.
  Description.clear();
  Driver.clear();
  ini.ReadValue("General", "Description", Description);
  ini.ReadValue("General", "Driver", Driver);
  FixedLexicons = ReadLexiconList(ini, "Fixed Lexicons");
  EditableLexicons = ReadLexiconList(ini, "Editable Lexicons");
  DescriptionLoaded = true;
  Modified = false;
  return true;
}

bool TSpellCheckSystem::WriteDescription() {
  // Writes CRLF lines in the layout ReadDescription reads: for each section, Count followed by
  // Lexicon1..N.
  std::string text = "[General]\r\nLanguage=" + std::to_string(int32_t(Language)) +
                     "\r\nDescription=" + TIniDocument::QuoteIfNeeded(Description) +
                     "\r\nDriver=" + TIniDocument::QuoteIfNeeded(Driver) + "\r\n";
  const auto section = [&](const char* name, const std::vector<TSpellCheckLexicon>& list) {
    text += std::string("\r\n[") + name + "]\r\nCount=" + std::to_string(list.size()) + "\r\n";
    for (size_t i = 0; i < list.size(); ++i)
      text += "Lexicon" + std::to_string(i + 1) + "=" + TIniDocument::QuoteIfNeeded(list[i].FileName) + "\r\n";
  };
  section("Fixed Lexicons", FixedLexicons);
  section("Editable Lexicons", EditableLexicons);
  // An installed dictionary's description may be the first file in its folder, so that folder is
  // made first.
  if (!InstalledDictionary.empty()) sysfiles::MakeFolders(sysfiles::FileSystem(), FolderOf(FileName));
  if (!WriteFileAtomically(FileName, text)) {
    // A shipped description lies in the read-only program folder: the user's copy takes the change.
    const std::vector<std::string> folders = SpellCheckSystemFolders();
    const std::string own = folders.empty() ? std::string() : folders.front() + NamePart(FileName);
    if (!own.empty() && own != FileName) sysfiles::MakeFolders(sysfiles::FileSystem(), FolderOf(own));
    if (own.empty() || own == FileName || !WriteFileAtomically(own, text)) {
      ShowMsgBox(MsgCannotCreate, {FileName}, TMsgKind::Error);
      return false;
    }
    // Later reads and writes use the user's copy.
    FileName = own;
  }
  Modified = false;
  return true;
}

// The driver is looked for in "Bin/" beside the description, then in each system folder's "Bin/".
std::string TSpellCheckSystem::DriverPath() const { return ResolveIn(Driver, BesideDescription(FileName, "Bin/")); }

std::string TSpellCheckSystem::LexiconPath(const std::string& name) const {
  // Lexicons are looked for in the same way, under "Lex/".
  return ResolveIn(name, BesideDescription(FileName, "Lex/"));
}

namespace {
// How a driver load ended. Reported means a message was already shown; Invalid means the driver
// still has to be reported as not valid.
enum class TDriverLoadResult { Loaded, Reported, Invalid };
}

// DoLoadDriver throws a result to leave early. Every outcome except Loaded unloads whatever was
// set up so far, so a half-opened driver never stays loaded.
bool TSpellCheckSystem::LoadDriver() {
  TDriverLoadResult result = TDriverLoadResult::Invalid;
  try {
    result = DoLoadDriver() ? TDriverLoadResult::Loaded : TDriverLoadResult::Reported;
  } catch (const TDriverLoadResult& r) {
    result = r;
  } catch (...) {
    result = TDriverLoadResult::Invalid;
  }
  if (result == TDriverLoadResult::Loaded) return true;
  Unload();
  if (result == TDriverLoadResult::Invalid) ShowMsgBox(MsgNotValid, {DriverPath()}, TMsgKind::Error);
  return false;
}

bool TSpellCheckSystem::DoLoadDriver() {
  // A reload starts from nothing: the previous driver, session and temporary files go first.
  Unload();
  if (!DescriptionLoaded && !ReadDescription()) return false;
  // Loading a library runs its code: only a regular file, by its canonical absolute path, so that
  // the loader never searches its own paths for a bare name.
  const std::string path = DriverPath();
  std::string canonical;
  if (!IsRegularFile(path) || !sysfiles::FileSystem().ResolvePath(path, canonical)) canonical.clear();
  void* library = canonical.empty() || !IsRegularFile(canonical) ? nullptr : sysfiles::LoadModule(canonical);
  if (!library) {
    ShowMsgBox(MsgCannotLoad, {path}, TMsgKind::Error);
    return false;
  }
  // Recorded before the interface checks, so that Unload frees the library when one of those
  // checks throws.
  Library = library;
  DriverLoaded = true;
  const auto getInterface = reinterpret_cast<TQmSpellGetInterface>(sysfiles::ModuleSymbol(Library, QM_SPELL_DRIVER_EXPORT));
  if (!getInterface) throw TDriverLoadResult::Invalid;
  IQuillmarSpellCheckDriver* intf = nullptr;
  const int32_t got = getInterface(&intf);
  if (got != 0 || !intf) throw TDriverLoadResult::Invalid;
  if (!intf->Vtbl || !intf->Vtbl->Release) throw TDriverLoadResult::Invalid;  // cannot even be let go
  // Stored before ValidInterface, so that Unload can Release the interface even when the check
  // fails.
  DriverIntf = intf;
  if (!ValidInterface(intf)) throw TDriverLoadResult::Invalid;
  if (intf->Vtbl->GetVersion(intf) != QM_SPELL_DRIVER_VERSION) {
    ShowMsgBox(MsgBadVersion, {path}, TMsgKind::Error);
    throw TDriverLoadResult::Invalid;
  }
  // A negative session counts as failure. Unload stores -1 and makes no CloseSession call for it.
  Session = intf->Vtbl->OpenSession(intf);
  if (Session < 0) throw TDriverLoadResult::Invalid;
  const TSC_DriverSettings settings = CurrentDriverSettings();
  intf->Vtbl->SetOptions(intf, Session, &settings);
  // Fixed lexicons are opened before editable ones.
  OpenListedLexicons(FixedLexicons);
  OpenListedLexicons(EditableLexicons);
  return true;
}

std::string TSpellCheckSystem::InflateIfPacked(const std::string& path) {
  sysfiles::IFileSystem& fs = sysfiles::FileSystem();
  const int in = fs.OpenRegular(path, false);
  // A file that cannot be opened, or that lacks the tag, is used as it is, by its own path.
  if (in < 0) return path;
  uint8_t tag[4];
  if (fs.Read(in, tag, 4) != 4 || byteorder::LoadLE32(tag) != kPackedLexiconTag) {
    fs.Close(in);
    return path;
  }
  // The copy keeps the original's extension, which some drivers go by.
  const std::string base = NamePart(path);
  const size_t dot = base.find_last_of('.');
  std::string temp;
  // A file with no extension gets ".tmp".
  const int out = CreateTempFile(dot == std::string::npos ? std::string(".tmp") : base.substr(dot), temp);
  bool ok = out >= 0;
  if (ok) {
    // Zero-initialising z selects zlib's default allocators, and avail_in 0 makes the first pass
    // read input.
    z_stream z{};
    ok = inflateInit(&z) == Z_OK;
    std::vector<uint8_t> inBuf(kInflatePiece), outBuf(kInflatePiece);
    int64_t total = 0;
    int rc = Z_OK;
    bool inputEnded = false;
    // Each pass refills the input only once the previous piece is used up, then inflates into a
    // fresh output piece and writes what came out.
    while (ok && rc != Z_STREAM_END) {
      if (z.avail_in == 0 && !inputEnded) {
        const ssize_t n = fs.Read(in, inBuf.data(), inBuf.size());
        if (n < 0) {
          ok = false;
          break;
        }
        inputEnded = n == 0;
        z.next_in = inBuf.data();
        z.avail_in = uInt(n);
      }
      z.next_out = outBuf.data();
      z.avail_out = uInt(outBuf.size());
      rc = inflate(&z, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END) ok = false;
      const size_t produced = outBuf.size() - z.avail_out;
      total += int64_t(produced);
      // A small file must not fill the disk.
      if (total > ZDefaultOutputLimit) ok = false;
      if (ok && produced && fs.Write(out, outBuf.data(), produced) != ssize_t(produced)) ok = false;
      if (ok && rc == Z_OK && inputEnded && z.avail_in == 0 && produced == 0) ok = false;  // truncated
    }
    inflateEnd(&z);
    if (fs.Close(out) != 0) ok = false;
  }
  fs.Close(in);
  // On any failure the partial temporary file is removed, and the driver gets the packed file's
  // own path.
  if (!ok) {
    if (!temp.empty()) fs.Unlink(temp);
    return path;
  }
  // The copy is kept until Unload deletes it, because the driver opened it by name.
  TempFiles.push_back(temp);
  return temp;
}

void TSpellCheckSystem::OpenListedLexicons(std::vector<TSpellCheckLexicon>& list) {
  for (size_t i = 0; i < list.size();) {
    const std::string path = LexiconPath(list[i].FileName);
    // A packed lexicon is opened through its inflated copy, while messages name the listed path.
    const std::string name = InflateIfPacked(path);
    const int32_t handle = DriverIntf->Vtbl->OpenLexicon(DriverIntf, Session, name.c_str());
    list[i].Handle = handle;
    // When a lexicon fails and the user answers No, it is dropped from the list and the
    // description is marked as changed. Yes keeps it with its negative handle.
    if (handle < 0 &&
        ShowMsgBox(MsgLexiconError, {path}, TMsgKind::Warning, TMsgButtons::YesNo) == TMsgAnswer::No) {
      list.erase(list.begin() + std::ptrdiff_t(i));  // the next entry takes this index
      Modified = true;
      continue;
    }
    ++i;
  }
}

void TSpellCheckSystem::Unload() {
  // Does nothing unless a driver was loaded. Otherwise it closes the session, releases the
  // interface, resets every handle to -1, unloads the library and deletes the inflated files, in
  // that order, so the driver is let go before its code is unloaded.
  if (!DriverLoaded) return;
  if (DriverIntf) {
    if (Session >= 0 && DriverIntf->Vtbl->CloseSession) DriverIntf->Vtbl->CloseSession(DriverIntf, Session);
    DriverIntf->Vtbl->Release(DriverIntf);
  }
  DriverIntf = nullptr;
  Session = -1;
  TempLexicon = -1;
  for (auto* list : {&FixedLexicons, &EditableLexicons})
    for (TSpellCheckLexicon& lex : *list) lex.Handle = -1;
  sysfiles::UnloadModule(Library);
  Library = nullptr;
  for (const std::string& f : TempFiles) sysfiles::FileSystem().Unlink(f);
  TempFiles.clear();
  DriverLoaded = false;
}

void TSpellCheckSystem::AddLexicon(const std::string& fileName, int kind) {
  // A lexicon whose file name, in any folder and any case, is already listed is not added again.
  const std::string base = NamePart(Slashed(fileName));
  for (const auto* list : {&FixedLexicons, &EditableLexicons})
    for (const TSpellCheckLexicon& lex : *list)
      if (SameTextNoCase(NamePart(Slashed(lex.FileName)), base)) return;
  // Nothing is added without a loaded driver.
  if (!DriverLoaded || !DriverIntf) return;
  // Kind 2 creates the lexicon when its file does not exist yet; in every other case the file is
  // opened. Kind 0 lists the lexicon as fixed and any other kind as editable.
  const int32_t handle = kind == 2 && !IsRegularFile(fileName)
                             ? DriverIntf->Vtbl->CreateLexicon(DriverIntf, Session, fileName.c_str())
                             : DriverIntf->Vtbl->OpenLexicon(DriverIntf, Session, fileName.c_str());
  // If the user does not confirm a failure, the lists stay unchanged. Confirming lists the lexicon
  // with its negative handle.
  if (handle < 0 &&
      ShowMsgBox(MsgLexiconError, {fileName}, TMsgKind::Warning, TMsgButtons::YesNo) != TMsgAnswer::Yes) {
    Modified = true;
    return;
  }
  (kind == 0 ? FixedLexicons : EditableLexicons).push_back({fileName, handle});
  Modified = true;
}

void TSpellCheckSystem::RemoveLexicon(int32_t index, bool editable) {
  std::vector<TSpellCheckLexicon>& list = editable ? EditableLexicons : FixedLexicons;
  // An index out of range does nothing.
  if (index < 0 || index >= int32_t(list.size())) return;
  // The driver is asked to close only a lexicon that is open.
  if (DriverLoaded && DriverIntf && list[size_t(index)].Handle >= 0)
    DriverIntf->Vtbl->CloseLexicon(DriverIntf, Session, list[size_t(index)].Handle);
  list.erase(list.begin() + index);
  Modified = true;
}

// ---- TSpellCheckManager ----

struct TSpellCheckManager::TRun {
  explicit TRun(TDocument& d) : Doc(d) {}
  TDocument& Doc;
  // Copied once at the start, so option changes during the check do not alter it.
  uint16_t Flags = 0;
  chartables::TCharTable Separators{};
  // P is the next position to look at. End is the range's end; Replace moves it when text before
  // it in its paragraph changes length.
  TTextPosition P, End;
  // Progress is reported as the number of paragraphs passed since FirstPar.
  int32_t FirstPar = 0, ParCount = 0;
  // Words counts the words that reached the language test, Uncoded those with no language, and
  // Changes the replacements made.
  int32_t Words = 0, Uncoded = 0, Changes = 0;
  bool Cancelled = false;
  // Languages that were found to have no system, so that each is reported only once per check.
  std::vector<uint32_t> NoSystem;
  // The word checked last: its place and text.
  bool HasPrevious = false;
  TTextSpan Previous;
  std::string PreviousText;
};

TSpellCheckManager::TSpellCheckManager() {
  // Makes one system for each listed entry in the settings, in their order. Installed dictionaries
  // join at the first RefreshSystemList.
  if (SC_Settings)
    for (const std::string& name : SC_Settings->Systems) Systems.push_back(std::make_unique<TSpellCheckSystem>(name));
}

TSpellCheckManager::~TSpellCheckManager() = default;

void TSpellCheckManager::DropSystem(int32_t index) {
  const std::string& installed = Systems[size_t(index)]->InstalledDictionary;
  // An installed dictionary is remembered as dismissed, so RefreshSystemList does not offer it
  // again. A listed system is removed from the settings at the same index.
  if (!installed.empty()) Dismissed_.push_back(installed);
  else if (SC_Settings && index >= 0 && index < int32_t(SC_Settings->Systems.size()))
    SC_Settings->Systems.erase(SC_Settings->Systems.begin() + index);
  Systems.erase(Systems.begin() + index);
}

int32_t TSpellCheckManager::ListedCount() const {
  // Listed systems are those without an installed dictionary. They stand first in Systems, so this
  // count is also the index where installed ones begin.
  return int32_t(std::count_if(Systems.begin(), Systems.end(),
                               [](const auto& system) { return system->InstalledDictionary.empty(); }));
}

void TSpellCheckManager::RefreshSystemList() {
  TakeNewlyStoredSystems();
  const auto& folders = SpellCheckServices().DictionaryFolders;
  const std::vector<TInstalledDictionary> found =
      FindInstalledDictionaries(folders ? folders() : std::vector<std::string>());
  const int32_t listed = ListedCount();
  // A dictionary is offered unless it was dismissed, or a listed system's file name (without
  // extension, in any case) equals its name, as a user's own description of it does.
  const auto offered = [&](const TInstalledDictionary& d) {
    if (std::find(Dismissed_.begin(), Dismissed_.end(), d.Dictionary) != Dismissed_.end()) return false;
    for (int32_t i = 0; i < listed; ++i)
      if (SameTextNoCase(NameWithoutExtension(Systems[size_t(i)]->FileName), d.Name)) return false;
    return true;
  };
  std::vector<std::unique_ptr<TSpellCheckSystem>> installed;
  for (const TInstalledDictionary& d : found) {
    if (!offered(d)) continue;
    // An existing system for the same dictionary is moved over, keeping its loaded driver; other
    // dictionaries get new systems.
    const auto known = std::find_if(Systems.begin() + listed, Systems.end(),
                                    [&](const auto& system) { return system && system->InstalledDictionary == d.Dictionary; });
    installed.push_back(known != Systems.end() ? std::move(*known) : std::make_unique<TSpellCheckSystem>(d));
  }
  // The systems of dictionaries that are gone leave here, unloaded by their destructors.
  Systems.erase(Systems.begin() + listed, Systems.end());
  for (auto& system : installed) Systems.push_back(std::move(system));
}

TSpellCheckSystem* TSpellCheckManager::LoadFoundSystem(int32_t index) {
  // Loads the driver when needed. If that fails, the user may drop the system by answering No, and
  // nullptr is returned either way.
  TSpellCheckSystem& system = *Systems[size_t(index)];
  if (!system.DriverLoaded) system.LoadDriver();
  if (system.DriverLoaded) return &system;
  if (ShowMsgBox(MsgSystemError, {system.Description}, TMsgKind::Warning, TMsgButtons::YesNo) == TMsgAnswer::No)
    DropSystem(index);
  return nullptr;
}

TSpellCheckSystem* TSpellCheckManager::FindSystem(uint32_t language) {
  // The listed systems from the last, then the installed dictionaries', which a listed system of
  // the same language outranks.
  const auto readable = [&](int32_t i) {
    TSpellCheckSystem& system = *Systems[size_t(i)];
    // When a description cannot be read, the user may drop the system by answering No, which
    // removes it from Systems.
    if (system.DescriptionLoaded || system.ReadDescription()) return true;
    if (ShowMsgBox(MsgSystemError, {system.FileName}, TMsgKind::Warning, TMsgButtons::YesNo) == TMsgAnswer::No)
      DropSystem(i);
    return false;
  };
  // Listed systems are searched from the last one back, so the most recently added system of a
  // language wins.
  for (int32_t i = ListedCount() - 1; i >= 0; --i)
    if (readable(i) && Systems[size_t(i)]->Language == language) return LoadFoundSystem(i);
  for (int32_t i = ListedCount(); i < int32_t(Systems.size());) {
    const size_t before = Systems.size();
    if (readable(i) && Systems[size_t(i)]->Language == language) return LoadFoundSystem(i);
    // The index advances only when nothing was dropped, because after a drop the next system takes
    // index i.
    if (Systems.size() == before) ++i;
  }
  // With no exact match, any system whose description is loaded and whose primary language matches
  // is used.
  for (int32_t i = 0; i < int32_t(Systems.size()); ++i) {
    const TSpellCheckSystem& system = *Systems[size_t(i)];
    if (system.DescriptionLoaded && PrimaryLangId(TLangId(system.Language & 0xFFFF)) == PrimaryLangId(TLangId(language & 0xFFFF)))
      return LoadFoundSystem(i);
  }
  return nullptr;
}

void TSpellCheckManager::AddSystem(const std::string& fileName) {
  if (SC_Settings) {
    for (const std::string& s : SC_Settings->Systems)
      if (SameTextNoCase(s, fileName)) return;
    SC_Settings->Systems.push_back(fileName);
  }
  // The new system goes after the other listed systems and before the installed dictionaries.
  Systems.insert(Systems.begin() + ListedCount(), std::make_unique<TSpellCheckSystem>(fileName));
}

void TSpellCheckManager::RemoveSystem(int32_t index) {
  if (index < 0 || index >= int32_t(Systems.size())) return;
  DropSystem(index);
}

void TSpellCheckManager::ReloadActiveSystems() {
  // LoadDriver unloads first, so each loaded system gets a new session with the current driver
  // settings and reopens its lexicons.
  for (auto& system : Systems)
    if (system->DriverLoaded) system->LoadDriver();
}

void TSpellCheckManager::UnloadAll() {
  for (auto& system : Systems) system->Unload();
}

void TSpellCheckManager::CheckDocument(TDocument& doc) {
  // Reset, so that automatic replacing from a previous check does not carry over.
  AutocorrectAll = false;
  // A system installed since the last check is used at once.
  RefreshSystemList();
  TRun run(doc);
  run.Flags = CurrentFlags();
  run.Separators = CheckSeparators(run.Flags);

  // The word finder returns whole addresses while the check runs when bit 4 asks for it.
  struct TRestore {
    // The destructor puts the option back on every way out of this function, exceptions included.
    bool Saved = true;
    ~TRestore() {
      if (OptionsHolder) OptionsHolder->Options.Edit.TreatURLsAsWords = Saved;
    }
  } restoreUrls;
  if (OptionsHolder) {
    restoreUrls.Saved = OptionsHolder->Options.Edit.TreatURLsAsWords;
    OptionsHolder->Options.Edit.TreatURLsAsWords = (run.Flags & kFlagUrls) != 0;
  }

  // With a selection, only the selection is checked. Otherwise the check runs from the caret to
  // the end, then wraps from the start to where it began.
  const bool hadSelection = doc.HasSelection();
  TTextPosition start = hadSelection ? doc.Selection.Start : doc.Caret;
  TTextPosition end = hadSelection ? doc.Selection.End : DocumentEnd(doc);
  doc.ClampPosition(start);
  doc.ClampPosition(end);
  // Rebuilt from paragraph and offset alone.
  start = Pos(start.Par, start.Pos);
  end = Pos(end.Par, end.Pos);
  TTextSpan w;
  // Widens the range to whole words. A start inside a word moves to the word's beginning and an
  // end inside one moves to its end; for example, a selection that starts at offset 3 of a word at
  // offset 0 starts at 0.
  doc.GetWordAt(start, w, run.Separators.data());
  if (w.Length > 0 && w.Start.Pos < start.Pos) start.Pos = w.Start.Pos;
  if (end.Pos > 0) {
    doc.GetWordAt(Pos(end.Par, end.Pos - 1), w, run.Separators.data());
    if (w.Length > 0 && w.Start.Pos + w.Length > end.Pos) end.Pos = w.Start.Pos + w.Length;
  }

  {
    // The dsSaving state is held only within this block, through the guard.
    TStateGuard saving(doc);
    saving.Include(dsSaving);
    // Ends the progress display however the block is left.
    struct TEndProgress {
      ~TEndProgress() {
        if (const auto& f = SpellCheckServices().EndProgress) f();
      }
    } endProgress;
    CheckRange(run, start, end);
    const bool fromStart = start.Par == 0 && start.Pos == 0;
    // Only a check started from the caret wraps around, and only when it did not start at the
    // document's start or was not cancelled.
    if (!hadSelection && !fromStart && !run.Cancelled) {
      TTextPosition origin = start;
      CheckRange(run, Pos(0, 0), origin);
    }
    // A system's temporary lexicon lasts for one check: it is closed here and its handle reset,
    // and a failure is reported.
    for (auto& system : Systems)
      if (system->DriverLoaded && system->TempLexicon >= 0) {
        const int32_t r = system->DriverIntf->Vtbl->CloseLexicon(system->DriverIntf, system->Session, system->TempLexicon);
        if (r < 0) ReportDriverError(r);
        system->TempLexicon = -1;
      }
  }
  // The caret is scrolled into view once the check is over.
  if (doc.DocView) doc.DocView->ScrollCaretIntoView(TScrollMode::Minimal);

  if (run.Cancelled) return;
  // Every word lacked a language. The user is offered one language to set over the selection or
  // the whole document, and the check then runs again.
  if (run.Words > 0 && run.Uncoded == run.Words) {
    ShowMsgBox(MsgNoCoding, {}, TMsgKind::Information);
    uint32_t language = SystemLangId;
    const auto& choose = SpellCheckServices().ChooseLanguage;
    // The choice is refused when it is kLangNone or 0x80000000u.
    if (choose && choose(language, 2, LoadMsg(msgLanguageCoding), 16000) && (language & 0xFFFF) != kLangNone &&
        language != 0x80000000u) {
      TTextRange range;
      if (doc.HasSelection()) range = doc.Selection;
      else doc.GetWholeDocumentRange(range);
      doc.GetWordAt(range.Start, w, run.Separators.data());
      // The range starts at the beginning of a whole word, as the check's own range did.
      if (w.Length > 0 && w.Start.Pos < range.Start.Pos) range.Start.Pos = w.Start.Pos;
      TCharFormatAttrs delta;
      ClearCharFormatAttrs(delta);
      delta[caLanguage] = int32_t(language & 0xFFFF);
      doc.ExecuteOperation(okFormatText, TFormatTextParams{range, delta});
      // The new check finds the languages that were set, and comes back here only if every word is
      // still uncoded.
      CheckDocument(doc);
    }
    return;
  }
  // Reports the number of changes, with a note when some words were skipped for lack of a
  // language.
  ShowMsgBox(MsgComplete, {run.Changes, run.Uncoded > 0 ? LoadMsg(MsgUncodedSkipped) : std::string()},
             TMsgKind::Information);
}

void TSpellCheckManager::CheckRange(TRun& run, const TTextPosition& start, TTextPosition& end) {
  run.P = start;
  run.End = end;
  run.FirstPar = start.Par;
  // Progress counts the paragraphs of this range.
  run.ParCount = end.Par - start.Par + 1;
  run.HasPrevious = false;
  const TSpellCheckServices& s = SpellCheckServices();
  if (s.BeginProgress) s.BeginProgress(LoadMsg(MsgProgress), run.ParCount);
  while (!run.Cancelled && ComparePositions(run.P, run.End) < 0) CheckNextWord(run);
  // The end is passed back as moved by replacements.
  end = run.End;
}

void TSpellCheckManager::CheckNextWord(TRun& run) {
  TDocument& doc = run.Doc;
  if (const auto& progress = SpellCheckServices().SetProgress) progress(run.P.Par - run.FirstPar);
  const TTextPosition p = run.P;
  const int32_t parLen = ParLen(doc, p.Par);
  // Past a paragraph's mark: the next paragraph's start (or the end of the range).
  const auto moveTo = [&](int32_t pos) {
    // ParLen is read again, because a replacement may have changed the paragraph's length. Past
    // the last paragraph, the range end is taken, which ends CheckRange's loop.
    if (pos < ParLen(doc, p.Par)) run.P = Pos(p.Par, pos);
    else if (p.Par + 1 < doc.GetParagraphCount()) run.P = Pos(p.Par + 1, 0);
    else run.P = run.End;
  };

  TTextSpan word;
  doc.GetWordAt(p, word, run.Separators.data());
  const int32_t wordEnd = word.Start.Pos + word.Length;
  // No word here, a word in another paragraph, or one that ends at or before P: the check moves on
  // by one character.
  if (word.Length <= 0 || word.Start.Par != p.Par || wordEnd <= p.Pos) {
    moveTo(p.Pos + 1);
    return;
  }
  if (word.Start.Pos < p.Pos) {  // checked already, or begins before the range
    moveTo(wordEnd);
    return;
  }
  // A skip moves past the word and the character after it.
  const auto skip = [&] { moveTo(wordEnd + 1); };

  // With kFlagUrls, a word that is exactly a URL is not checked.
  if (run.Flags & kFlagUrls) {
    TTextSpan url;
    doc.FindUrlAt(word.Start, url);
    if (url.Length == word.Length && url.Start.Pos == word.Start.Pos) return skip();
  }

  const uint32_t language = LanguageAt(doc, word.Start);
  // Counted before the language test, so Uncoded == Words means that no word had a language.
  ++run.Words;
  if (language == kLangNone) {
    ++run.Uncoded;
    return skip();
  }
  // A language already reported as having no system is skipped without another message.
  if (std::find(run.NoSystem.begin(), run.NoSystem.end(), language) != run.NoSystem.end()) return skip();
  TSpellCheckSystem* system = FindSystem(language);
  if (!system) {
    run.NoSystem.push_back(language);
    ShowSpan(doc, word, TScrollMode::Minimal);
    ShowMsgBox(MsgNoSystem, {LanguageName(language)}, TMsgKind::Warning);
    return skip();
  }

  const uint8_t* t = doc.GetParagraph(p.Par)->PlainText.Bytes();
  std::string text;
  // Control characters are dropped, the three apostrophe forms are sent as '\'', and at most
  // kMaxWordChars characters are kept.
  for (int32_t k = word.Start.Pos; k < wordEnd && text.size() < kMaxWordChars; ++k) {
    const uint8_t c = t[k];
    if (c <= 31) continue;
    text += c == 145 || c == 146 || c == 96 ? '\'' : char(c);
  }
  if (text.empty()) return skip();
  // A list's number or letter ("1.", "b)").
  if (text.size() == 1 && wordEnd < parLen && (t[wordEnd] == '.' || t[wordEnd] == ')')) return skip();

  std::string replacement;
  // The proposal is empty because normal mode takes its suggestions from the driver.
  const int verdict = CheckWord(run, text, word, swmNormal, *system, std::string(), language, replacement);
  TTextSpan current = word;
  std::string currentText = text;
  if (verdict == scaStop) {
    run.Cancelled = true;
    return;
  }
  // After a replacement the word's length is the new text's, so the next position follows the
  // replaced text.
  if (verdict == scaReplace) {
    Replace(run, replacement);
    current.Length = int32_t(replacement.size());
    currentText = replacement;
  }
  moveTo(current.Start.Pos + current.Length + 1);

  // The doubled-word test needs the previous checked word in the same paragraph, ending before
  // this one, with the same text (case-insensitive unless kFlagCaseSensitive) and only blank
  // characters between them.
  if ((run.Flags & kFlagDoubled) && run.HasPrevious && run.Previous.Start.Par == current.Start.Par &&
      run.Previous.Start.Pos + run.Previous.Length <= current.Start.Pos) {
    const bool caseSensitive = run.Flags & kFlagCaseSensitive;
    const bool same = caseSensitive ? run.PreviousText == currentText : SameTextNoCase(run.PreviousText, currentText);
    const uint8_t* pt = doc.GetParagraph(current.Start.Par)->PlainText.Bytes();
    // Words that touch, with nothing between them, do not count as doubled.
    bool blanks = run.Previous.Start.Pos + run.Previous.Length < current.Start.Pos;
    std::string between;
    for (int32_t k = run.Previous.Start.Pos + run.Previous.Length; blanks && k < current.Start.Pos; ++k) {
      blanks = chartables::BlankChars[pt[k]] != 0;
      between += char(pt[k]);
    }
    if (same && blanks) {
      // The pair as written, for example "the the", goes to the driver as one text. A nonzero
      // verdict means the doubling is to be questioned.
      const std::string pair = run.PreviousText + between + currentText;
      std::vector<char> buffer(QM_SPELL_CHECK_BUFFER_SIZE, 0);
      uint8_t pairVerdict = 0;
      IQuillmarSpellCheckDriver* intf = system->DriverIntf;
      const int32_t r = intf->Vtbl->CheckText(intf, system->Session, language, pair.c_str(), buffer.data(),
                                              int32_t(buffer.size()), &pairVerdict);
      if (r < 0) {
        ReportDriverError(r);
        run.Cancelled = true;
        return;
      }
      if (pairVerdict != 0) {
        TTextSpan span;
        span.Start = run.Previous.Start;
        span.Length = current.Start.Pos + current.Length - run.Previous.Start.Pos;
        std::string single;
        // In doubled mode the proposal is the first word alone, and the span covers both words.
        const int answer = CheckWord(run, pair, span, swmDoubled, *system, run.PreviousText, language, single);
        if (answer == scaStop) {
          run.Cancelled = true;
          return;
        }
        if (answer == scaReplace) {
          Replace(run, single);
          // The replaced pair becomes the current word, so the next doubled test compares against
          // the single word.
          current = span;
          current.Length = int32_t(single.size());
          currentText = single;
          moveTo(current.Start.Pos + current.Length + 1);
        }
      }
    }
  }
  // Only words that reached the driver become Previous; a skipped word leaves the earlier one in
  // place.
  run.HasPrevious = true;
  run.Previous = current;
  run.PreviousText = currentText;
}

int TSpellCheckManager::CheckWord(TRun& run, const std::string& text, const TTextSpan& span, TSpellCheckWordMode mode,
                                  TSpellCheckSystem& system, const std::string& proposed, uint32_t language,
                                  std::string& replacement) {
  std::vector<char> buffer(QM_SPELL_CHECK_BUFFER_SIZE, 0);
  // Doubled mode makes no driver call: the verdict stays 2 (ask), unless AutocorrectAll turns it
  // into 1.
  uint8_t verdict = 2;
  if (mode == swmNormal) {
    IQuillmarSpellCheckDriver* intf = system.DriverIntf;
    const int32_t r =
        intf->Vtbl->CheckText(intf, system.Session, language, text.c_str(), buffer.data(), int32_t(buffer.size()), &verdict);
    if (r < 0) {
      ReportDriverError(r);
      return scaStop;
    }
    // The last byte is forced to zero, so the buffer's text always ends inside it.
    buffer.back() = 0;
    // Verdict 0 keeps the word, 1 replaces it without asking, and 2 asks the user. Any larger
    // value is treated as 2.
    if (verdict > 2) verdict = 2;
  }
  const std::vector<std::string> suggestions =
      mode == swmNormal ? BufferList(buffer.data(), buffer.size()) : std::vector<std::string>{proposed};
  // When the driver itself decides to replace, its buffer is read as one text, not as a list.
  const bool driverReplaces = verdict == 1;
  // AutocorrectAll turns an ask into a replacement by the first suggestion.
  if (verdict == 2 && AutocorrectAll) verdict = 1;
  if (verdict == 0) return scaKeep;
  if (verdict == 1) {
    if (mode == swmDoubled) replacement = proposed;
    else if (driverReplaces) replacement = BufferText(buffer.data(), buffer.size());
    else replacement = suggestions.empty() ? std::string() : suggestions.front();
    // A word with nothing to become stays: replacing it by nothing would delete it.
    if (replacement.empty()) return scaKeep;
    ShowSpan(run.Doc, span, TScrollMode::Minimal);
    return scaReplace;
  }
  // The word is centred, and KeepClearOf lets the dialog move its frame off the word's box.
  const TRect box = ShowSpan(run.Doc, span, TScrollMode::Centre);
  TSpellCheckWordRequest request;
  request.KeepClearOf = [&doc = run.Doc, box](const TRect& frame) { KeepClearOfWindow(doc, box, frame); };
  request.Span = span;
  request.Word = text;
  request.Mode = mode;
  request.System = &system;
  request.Suggestions = suggestions;
  request.Proposed = suggestions.empty() ? std::string() : suggestions.front();
  const auto& dialog = SpellCheckServices().ShowSpellCheckDialog;
  replacement.clear();
  // Without a dialog service the check stops.
  const int answer = dialog ? dialog(request, replacement) : scaStop;
  if (answer == scaReplace) {
    // The dialog may have been moved around the document: the word is the selection again.
    const TTextPosition end = Pos(span.Start.Par, span.Start.Pos + span.Length);
    run.Doc.SetSelection(span.Start.Par, span.Start.Pos, end.Par, end.Pos);
    return scaReplace;
  }
  // Any answer other than keep or replace stops the check.
  return answer == scaKeep ? scaKeep : scaStop;
}

void TSpellCheckManager::Replace(TRun& run, const std::string& text) {
  TDocument& doc = run.Doc;
  const TTextRange sel = doc.Selection;
  // Keeps run.End on the same text. When the selection starts in End's paragraph, End moves by the
  // length change; for example, replacing 3 characters with 5 moves it 2 on.
  if (sel.Start.Par == run.End.Par) {
    // A selection that spans paragraphs counts as removing nothing here.
    const int32_t removed = sel.Start.Par == sel.End.Par ? sel.End.Pos - sel.Start.Pos : 0;
    run.End.Pos += int32_t(text.size()) - removed;
  }
  {
    TStateGuard guard(doc);
    guard.Include(dsLangKeep);
    // With AutocorrectAll, the view does not scroll for each replacement.
    if (AutocorrectAll) guard.Include(dsNoScrollToCaret);
    // Typing replaces the selection only when the option says so; a correction always does.
    struct TReplaceSel {
      bool Saved = true;
      ~TReplaceSel() {
        if (OptionsHolder) OptionsHolder->Options.Edit.ReplaceSel = Saved;
      }
    } replaceSel;
    if (OptionsHolder) {
      replaceSel.Saved = OptionsHolder->Options.Edit.ReplaceSel;
      OptionsHolder->Options.Edit.ReplaceSel = true;
    }
    // The history position before typing, used to find the operation the typing adds.
    const int32_t before = doc.OperationManager() ? doc.OperationManager()->GetCurrent() : -1;
    // NextUndoNameCode is cleared again both on success and when typing throws.
    doc.NextUndoNameCode = kUndoSpellCheck;
    try {
      doc.ExecuteOperation(okTypeText, TTypeTextParams{text});
    } catch (...) {
      doc.NextUndoNameCode = -1;
      throw;
    }
    doc.NextUndoNameCode = -1;
    ++run.Changes;
    // Applies only when typing added an operation. It takes the spell-check name, and every
    // replacement after the first in this check joins the previous one, so a single undo reverts
    // them together.
    if (TOperationManager* history = doc.OperationManager(); history && history->GetCurrent() > before) {
      TOperation* op = history->GetOperation(history->GetCurrent());
      op->NameCode = kUndoSpellCheck;
      if (run.Changes > 1) op->JoinedToPrevious = 1;
    }
  }
}
