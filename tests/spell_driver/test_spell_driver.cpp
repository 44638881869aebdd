// A spell-check driver for the tests: lexicons are word-per-line files, a line "word=>other"
// makes "word" a replace-without-asking entry, and any other word is misspelt, with the lexicon
// words one letter away as suggestions. TestDriver_Configure sets the version it reports, its
// capabilities and the failures to inject; TestDriver_GetLog returns the calls it received.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "editor/spell_driver_api.h"

namespace {

// Temp lexicons are never written to disk. Replacements come from "word=>other" lines and are kept
// sorted by word.
struct TLexicon {
  std::string File;
  bool Temp = false;
  std::vector<std::string> Words;  // in file order
  std::map<std::string, std::string> Replacements;
};

// Bit n of Caps answers HasCapability(n), and bit 0 also gates CreateTempLexicon. A FailCheckAfter
// of -1 never fails.
struct TConfig {
  int32_t Version = 2;
  int32_t Caps = 0x3F;
  bool FailSession = false;
  std::string FailOpen;         // lexicons whose file name contains this fail to open
  int32_t FailCheckAfter = -1;  // CheckText fails from this call on (counted from 0)
};

// One shared state serves every caller. All sessions share a single lexicon map, and handles count
// up from 1 without reuse.
struct TState {
  TConfig Config;
  std::string Log;
  uint32_t Refs = 0;
  int32_t NextSession = 1;
  std::set<int32_t> Sessions;
  std::map<int32_t, TLexicon> Lexicons;
  int32_t NextLexicon = 1;
  TSC_DriverSettings Options{};
  int32_t Checks = 0;
} g;

void Log(const std::string& line) { g.Log += line + "\n"; }

// Returns -2 without a usable buffer. Otherwise it copies at most size - 1 bytes, ends them with a
// zero and returns the count: "Test driver" into size 5 gives "Test" and 4.
int32_t Copy(const std::string& text, char* buffer, int32_t size) {
  if (!buffer || size <= 0) return -2;
  const size_t n = std::min(text.size(), size_t(size) - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return int32_t(n);
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}
bool SameWord(const std::string& a, const std::string& b) {
  // When bit 0x20 of the options is set, words must match exactly; otherwise they match without
  // case.
  return (g.Options.Flags & 0x20) ? a == b : Lower(a) == Lower(b);
}

// Equal words are not one edit apart. For lengths that differ by one, it skips the common prefix
// and compares the rest with one letter of the longer word left out: "cat" and "cart" share "ca",
// then "t" matches "t" after skipping 'r'.
bool OneEditApart(const std::string& a, const std::string& b) {
  if (a == b) return false;
  if (a.size() == b.size()) {
    int diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff += a[i] != b[i];
    return diff == 1;
  }
  const std::string& s = a.size() < b.size() ? a : b;
  const std::string& l = a.size() < b.size() ? b : a;
  if (l.size() != s.size() + 1) return false;
  size_t i = 0;
  while (i < s.size() && s[i] == l[i]) ++i;
  return s.compare(i, std::string::npos, l, i + 1, std::string::npos) == 0;
}

bool LoadFile(TLexicon& lex) {
  std::ifstream in(lex.File, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    // A trailing CR is dropped so files with CR LF endings read the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const size_t arrow = line.find("=>");
    // A later line for the same word replaces the earlier replacement.
    if (arrow != std::string::npos) lex.Replacements[line.substr(0, arrow)] = line.substr(arrow + 2);
    else lex.Words.push_back(line);
  }
  return true;
}

// Rewrites the whole file: words in their order, then replacements in sorted order, whatever order
// the file had.
void SaveFile(const TLexicon& lex) {
  if (lex.Temp) return;
  std::ofstream out(lex.File, std::ios::binary | std::ios::trunc);
  for (const std::string& w : lex.Words) out << w << "\n";
  for (const auto& [w, r] : lex.Replacements) out << w << "=>" << r << "\n";
}

TLexicon* FindLexicon(int32_t handle) {
  const auto it = g.Lexicons.find(handle);
  return it == g.Lexicons.end() ? nullptr : &it->second;
}

// ---- the interface ----

int32_t QueryInterface(IQuillmarSpellCheckDriver*, const void*, void** out) {
  if (out) *out = nullptr;
  return -1;
}
uint32_t AddRef(IQuillmarSpellCheckDriver*) { return ++g.Refs; }
// The count never drops below zero, and "Release" is logged on every call that leaves it at zero.
uint32_t Release(IQuillmarSpellCheckDriver*) {
  if (g.Refs > 0) --g.Refs;
  if (g.Refs == 0) Log("Release");
  return g.Refs;
}
int32_t GetVersion(IQuillmarSpellCheckDriver*) { return g.Config.Version; }
int32_t OpenSession(IQuillmarSpellCheckDriver*) {
  // A forced failure returns -3 without using up a session number.
  if (g.Config.FailSession) return -3;
  const int32_t s = g.NextSession++;
  g.Sessions.insert(s);
  Log("OpenSession " + std::to_string(s));
  return s;
}
int32_t CloseSession(IQuillmarSpellCheckDriver*, int32_t session) {
  g.Sessions.erase(session);
  g.Lexicons.clear();
  Log("CloseSession " + std::to_string(session));
  return 0;
}
int32_t SetOptions(IQuillmarSpellCheckDriver*, int32_t session, const TSC_DriverSettings* settings) {
  if (!settings) return -2;
  g.Options = *settings;
  Log("SetOptions " + std::to_string(settings->Flags) + " " + std::to_string(settings->SuggestQuality));
  return 0;
}
int32_t HasCapability(IQuillmarSpellCheckDriver*, int32_t index) {
  return index >= 0 && index < 31 && ((g.Config.Caps >> index) & 1);
}
int32_t OpenLexicon(IQuillmarSpellCheckDriver*, int32_t session, const char* file) {
  // The attempt is logged before any failure check, so failed opens still show in the log.
  Log(std::string("OpenLexicon ") + file);
  if (!g.Config.FailOpen.empty() && std::strstr(file, g.Config.FailOpen.c_str())) return -4;
  TLexicon lex;
  lex.File = file;
  if (!LoadFile(lex)) return -4;
  // A handle is taken only after the file has loaded, so a failed open does not use one up.
  const int32_t h = g.NextLexicon++;
  g.Lexicons[h] = std::move(lex);
  return h;
}
int32_t CreateLexicon(IQuillmarSpellCheckDriver*, int32_t session, const char* file) {
  Log(std::string("CreateLexicon ") + file);
  TLexicon lex;
  lex.File = file;
  // Writes an empty file at once, replacing any file of that name.
  SaveFile(lex);
  const int32_t h = g.NextLexicon++;
  g.Lexicons[h] = std::move(lex);
  return h;
}
int32_t CloseLexicon(IQuillmarSpellCheckDriver*, int32_t session, int32_t lexicon) {
  Log("CloseLexicon " + std::to_string(lexicon));
  return g.Lexicons.erase(lexicon) ? 0 : -6;
}
int32_t CreateTempLexicon(IQuillmarSpellCheckDriver*, int32_t session) {
  // Without capability bit 0 it returns -7 and creates nothing.
  if (!(g.Config.Caps & 1)) return -7;
  TLexicon lex;
  lex.Temp = true;
  const int32_t h = g.NextLexicon++;
  g.Lexicons[h] = std::move(lex);
  Log("CreateTempLexicon " + std::to_string(h));
  return h;
}
int32_t Reserved12(IQuillmarSpellCheckDriver*) { return -1; }
int32_t GetLexiconWords(IQuillmarSpellCheckDriver*, int32_t session, int32_t lexicon, char* buffer, int32_t size) {
  const TLexicon* lex = FindLexicon(lexicon);
  if (!lex) return -6;
  std::string text;
  // Only plain words are listed, one per line; replacements are left out.
  for (const std::string& w : lex->Words) text += w + "\n";
  return Copy(text, buffer, size);
}
int32_t AddWord(IQuillmarSpellCheckDriver*, int32_t session, int32_t lexicon, int32_t kind, const char* word,
                const char* replacement) {
  TLexicon* lex = FindLexicon(lexicon);
  // The call is logged before the handle is checked.
  Log("AddWord " + std::to_string(lexicon) + " " + std::to_string(kind) + " " + word + " " +
      (replacement ? replacement : ""));
  if (!lex || !word) return -6;
  // A null replacement is stored as empty. Plain words are appended even when already present, and
  // the file is saved after each change.
  if (kind == QM_SPELL_WORD_REPLACE) lex->Replacements[word] = replacement ? replacement : "";
  else lex->Words.push_back(word);
  SaveFile(*lex);
  return 0;
}
int32_t DeleteWord(IQuillmarSpellCheckDriver*, int32_t session, int32_t lexicon, const char* word) {
  TLexicon* lex = FindLexicon(lexicon);
  if (!lex || !word) return -6;
  // Removes every exact-case copy of the word.
  lex->Words.erase(std::remove(lex->Words.begin(), lex->Words.end(), std::string(word)), lex->Words.end());
  SaveFile(*lex);
  return 0;
}
int32_t CheckText(IQuillmarSpellCheckDriver*, int32_t session, uint32_t language, const char* text, char* buffer,
                  int32_t size, uint8_t* verdict) {
  // The call number is taken before the failure check: with failcheck=2, calls 0 and 1 run and
  // every later call returns -9.
  const int32_t call = g.Checks++;
  Log(std::string("CheckText ") + std::to_string(language) + " " + text);
  if (g.Config.FailCheckAfter >= 0 && call >= g.Config.FailCheckAfter) return -9;
  if (!buffer || size < 2 || !verdict) return -2;
  std::memset(buffer, 0, size_t(size));
  const std::string word = text;
  // A pair of equal words (the doubled-word check).
  const size_t blank = word.find(' ');
  // Text with a blank is a word pair: the first word is compared with everything after the blanks.
  // So "the  the" gives 2, while "a b c" compares "a" with "b c".
  if (blank != std::string::npos) {
    const size_t second = word.find_first_not_of(' ', blank);
    const std::string a = word.substr(0, blank), b = second == std::string::npos ? "" : word.substr(second);
    *verdict = !a.empty() && SameWord(a, b) ? 2 : 0;
    return 0;
  }
  // Lexicons are searched in handle order. A matching word gives verdict 0 before that lexicon's
  // replacements are looked at, and replacements are found only by exact case.
  for (const auto& [h, lex] : g.Lexicons) {
    for (const std::string& w : lex.Words)
      if (SameWord(w, word)) {
        *verdict = 0;
        return 0;
      }
    if (const auto it = lex.Replacements.find(word); it != lex.Replacements.end()) {
      *verdict = 1;
      Copy(it->second, buffer, size);
      return 0;
    }
  }
  *verdict = 2;
  // Each suggestion is followed by a zero, and the memset leaves a final zero after the list. The
  // test keeps room for both: with size 10, "cat" moves pos to 4, "bat" needs 4 + 3 + 2 = 9 and
  // fits, and any later word is skipped.
  size_t pos = 0;
  for (const auto& [h, lex] : g.Lexicons)
    for (const std::string& w : lex.Words)
      if (OneEditApart(Lower(w), Lower(word)) && pos + w.size() + 2 <= size_t(size)) {
        std::memcpy(buffer + pos, w.data(), w.size());
        pos += w.size() + 1;
      }
  return 0;
}
int32_t GetFixedLexiconFilter(IQuillmarSpellCheckDriver*, char* buffer, int32_t size) { return Copy("*.lex", buffer, size); }
int32_t GetEditableLexiconFilter(IQuillmarSpellCheckDriver*, char* buffer, int32_t size) {
  return Copy("*.dic", buffer, size);
}
int32_t GetNewLexiconExtension(IQuillmarSpellCheckDriver*, char* buffer, int32_t size) { return Copy("dic", buffer, size); }
int32_t GetDriverDescription(IQuillmarSpellCheckDriver*, char* buffer, int32_t size) {
  return Copy("Test driver", buffer, size);
}
int32_t GetEngineDescription(IQuillmarSpellCheckDriver*, char* buffer, int32_t size) {
  return Copy("Word lists", buffer, size);
}

// The functions are listed by position, so their order must match the fields of
// IQuillmarSpellCheckDriverVtbl. Reserved12 fills its slot.
const IQuillmarSpellCheckDriverVtbl kVtbl = {
    QueryInterface, AddRef, Release, GetVersion, OpenSession, CloseSession, SetOptions, HasCapability,
    OpenLexicon, CreateLexicon, CloseLexicon, CreateTempLexicon, Reserved12, GetLexiconWords, AddWord,
    DeleteWord, CheckText, GetFixedLexiconFilter, GetEditableLexiconFilter, GetNewLexiconExtension,
    GetDriverDescription, GetEngineDescription};
IQuillmarSpellCheckDriver g_driver = {&kVtbl};

}  // namespace

extern "C" {

// Every successful call adds one reference to the single shared driver object, which
// TestDriver_RefCount reports.
__attribute__((visibility("default"))) int32_t GetInterface(IQuillmarSpellCheckDriver** out) {
  if (!out) return -1;
  AddRef(&g_driver);
  *out = &g_driver;
  return 0;
}

// "version=1;caps=3;failsession=1;failopen=bad;failcheck=2"; an empty text restores the defaults
// and clears the log.
__attribute__((visibility("default"))) void TestDriver_Configure(const char* text) {
  // Only the configuration, the log and the check counter are reset. Sessions, lexicons, options
  // and references stay as they were.
  g.Config = TConfig();
  g.Log.clear();
  g.Checks = 0;
  std::string s = text ? text : "";
  size_t pos = 0;
  while (pos < s.size()) {
    size_t end = s.find(';', pos);
    if (end == std::string::npos) end = s.size();
    const std::string item = s.substr(pos, end - pos);
    const size_t eq = item.find('=');
    // An item without '=' gets an empty value. Unknown keys are ignored, and atoi turns text that
    // is not a number into 0.
    const std::string key = item.substr(0, eq), value = eq == std::string::npos ? "" : item.substr(eq + 1);
    if (key == "version") g.Config.Version = std::atoi(value.c_str());
    else if (key == "caps") g.Config.Caps = std::atoi(value.c_str());
    else if (key == "failsession") g.Config.FailSession = value == "1";
    else if (key == "failopen") g.Config.FailOpen = value;
    else if (key == "failcheck") g.Config.FailCheckAfter = std::atoi(value.c_str());
    pos = end + 1;
  }
}

__attribute__((visibility("default"))) int32_t TestDriver_GetLog(char* buffer, int32_t size) {
  // Goes through Copy, so a small buffer receives only the start of the log.
  return Copy(g.Log, buffer, size);
}

__attribute__((visibility("default"))) int32_t TestDriver_RefCount() { return int32_t(g.Refs); }
}
