// The spell-check driver over Hunspell. A fixed lexicon is a Hunspell dictionary (a ".dic" file
// with its ".aff" beside it; later ones are added to the first) or a plain word list; a user
// dictionary is a plain word list, one word a line, in the 8-bit code page of its language. Texts
// arrive in that code page (1251 for Cyrillic languages, 1252 for Western ones ...) and are
// converted to the dictionary's own encoding with iconv. Verdicts are cached per distinct word
// until a lexicon or the options change.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include <hunspell.hxx>

#include "foundation/languages.h"
#include "editor/spell_driver_api.h"

namespace {

// Flags bits the driver acts on.
constexpr uint16_t kIgnoreCapitalised = 0x001, kIgnoreAllCaps = 0x002, kIgnoreNumbers = 0x004,
                   kIgnoreMixedCase = 0x008, kCaseSensitive = 0x020;
constexpr int32_t ErrBadArgument = -1, ErrNoSession = -2, ErrNoLexicon = -3, ErrFile = -4, ErrEngine = -5;
constexpr size_t kMaxCacheEntries = 200000;
// The largest files a description may make the driver read: a word list is held whole, several
// times over; a Hunspell dictionary or affix file is read by the engine.
constexpr off_t kMaxWordListBytes = off_t(64) << 20, kMaxDictionaryBytes = off_t(256) << 20;

// The 8-bit code page of a language: the program's own table, so that words arrive and leave in
// the page the program converts them with; a language of its primary kind when the table has not
// the exact one, and 1252 for a language without an 8-bit page.
int CodePageOf(uint32_t language) {
  int cp = GetLocaleAnsiCodePage(language & 0xFFFF);
  if (cp == 0) cp = GetLocaleAnsiCodePage(MakeLangId(PrimaryLangId(TLangId(language & 0xFFFF)), 1));
  return cp != 0 ? cp : 1252;
}

// One iconv conversion, opened on first use.
class TConverter {
 public:
  TConverter(std::string to, std::string from) : To_(std::move(to)), From_(std::move(from)) {}
  ~TConverter() {
    if (Cd_ != iconv_t(-1)) iconv_close(Cd_);
  }
  TConverter(const TConverter&) = delete;
  TConverter& operator=(const TConverter&) = delete;
  // False when some character has no counterpart.
  bool Convert(const std::string& in, std::string& out) {
    out.clear();
    if (To_ == From_) {
      out = in;
      return true;
    }
    if (Cd_ == iconv_t(-1)) Cd_ = iconv_open(To_.c_str(), From_.c_str());
    if (Cd_ == iconv_t(-1)) return false;
    iconv(Cd_, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> buf(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = buf.data();
    size_t dstLeft = buf.size();
    if (iconv(Cd_, &src, &srcLeft, &dst, &dstLeft) == size_t(-1)) return false;
    if (iconv(Cd_, nullptr, nullptr, &dst, &dstLeft) == size_t(-1)) return false;
    out.assign(buf.data(), buf.size() - dstLeft);
    return true;
  }

 private:
  std::string To_, From_;
  iconv_t Cd_ = iconv_t(-1);
};

enum class TLexKind { Engine, WordList, Temp };

struct TLexicon {
  TLexKind Kind = TLexKind::WordList;
  std::string File;
  std::vector<std::string> Words;  // a word list's words in file order (8-bit)
  std::set<std::string> Accepted;
  std::map<std::string, std::string> Replacements;
};

struct TCached {
  uint8_t Verdict = 0;
  std::string Buffer;  // the buffer's bytes as CheckText wrote them
};

struct TSession {
  std::unique_ptr<Hunspell> Engine;
  std::string Encoding;  // the dictionary's, as iconv names it
  std::map<int32_t, TLexicon> Lexicons;
  int32_t NextLexicon = 1;
  TSC_DriverSettings Options{0x01BE, 1};
  std::unordered_map<std::string, TCached> Cache;
  std::map<int, std::unique_ptr<TConverter>> ToDict, FromDict;

  TConverter& To(int codePage) {
    auto& c = ToDict[codePage];
    if (!c) c = std::make_unique<TConverter>(Encoding, "CP" + std::to_string(codePage));
    return *c;
  }
  TConverter& From(int codePage) {
    auto& c = FromDict[codePage];
    if (!c) c = std::make_unique<TConverter>("CP" + std::to_string(codePage), Encoding);
    return *c;
  }
};

struct TDriverState {
  uint32_t Refs = 0;
  std::map<int32_t, std::unique_ptr<TSession>> Sessions;
  int32_t NextSession = 1;
} g;

TSession* FindSession(int32_t s) {
  const auto it = g.Sessions.find(s);
  return it == g.Sessions.end() ? nullptr : it->second.get();
}

int32_t Copy(const std::string& text, char* buffer, int32_t size) {
  if (!buffer || size <= 0) return ErrBadArgument;
  const size_t n = std::min(text.size(), size_t(size) - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return int32_t(n);
}

// Letter case in the 8-bit pages: ASCII, and from $C0 on the first 32 codes are capitals and the
// next 32 small letters (in the Western pages $D7 and $F7 are signs and $DF is the small sharp s);
// the Cyrillic page has Ё and ё at $A8 and $B8.
bool IsUpper(uint8_t c, int cp) {
  if (c >= 'A' && c <= 'Z') return true;
  if (cp == 1251) return (c >= 0xC0 && c <= 0xDF) || c == 0xA8;
  return c >= 0xC0 && c <= 0xDE && c != 0xD7;
}
bool IsLower(uint8_t c, int cp) {
  if (c >= 'a' && c <= 'z') return true;
  if (cp == 1251) return c >= 0xE0 || c == 0xB8;
  return c >= 0xDF && c != 0xF7;
}
uint8_t ToLower(uint8_t c, int cp) {
  if (c >= 'A' && c <= 'Z') return uint8_t(c + 32);
  if (cp == 1251 && c == 0xA8) return 0xB8;
  if (IsUpper(c, cp) && c >= 0xC0) return uint8_t(c + 32);
  return c;
}
std::string Lower(const std::string& s, int cp) {
  std::string r = s;
  for (char& c : r) c = char(ToLower(uint8_t(c), cp));
  return r;
}

// Whether the options say the word is not to be checked at all.
bool Ignored(const std::string& w, uint16_t flags, int cp) {
  int upper = 0, lower = 0;
  bool digit = false, laterUpper = false;
  for (size_t i = 0; i < w.size(); ++i) {
    const uint8_t c = uint8_t(w[i]);
    if (c >= '0' && c <= '9') digit = true;
    if (IsUpper(c, cp)) {
      ++upper;
      if (i > 0) laterUpper = true;
    } else if (IsLower(c, cp)) {
      ++lower;
    }
  }
  if ((flags & kIgnoreNumbers) && digit) return true;
  if ((flags & kIgnoreAllCaps) && upper > 1 && lower == 0) return true;
  if ((flags & kIgnoreCapitalised) && !w.empty() && IsUpper(uint8_t(w[0]), cp)) return true;
  if ((flags & kIgnoreMixedCase) && laterUpper && lower > 0) return true;
  return false;
}

// Whether the file is a regular one of at most MaxBytes; looked at without opening it, so that a
// FIFO or a device named in a description never blocks or feeds the driver.
bool IsRegularFileUpTo(const std::string& f, off_t maxBytes) {
  struct stat st {};
  return ::stat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxBytes;
}

// The whole of a regular file of at most MaxBytes. Opened without waiting for a writer, in case
// the name was swapped for a FIFO after it was looked at.
bool ReadRegularFile(const std::string& f, off_t maxBytes, std::string& bytes) {
  const int fd = ::open(f.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxBytes;
  bytes.clear();
  char chunk[65536];
  while (ok) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    bytes.append(chunk, size_t(n));
    ok = off_t(bytes.size()) <= maxBytes;  // a file that grows while it is read stops at the bound
  }
  ::close(fd);
  return ok;
}

bool LoadWordList(TLexicon& lex) {
  std::string bytes;
  if (!ReadRegularFile(lex.File, kMaxWordListBytes, bytes)) return false;
  for (size_t pos = 0; pos < bytes.size();) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    lex.Words.push_back(line);
    lex.Accepted.insert(line);
  }
  return true;
}

bool WriteAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// The word list goes to "<lexicon>.new", made afresh (never through a link or a file someone put
// there), and then takes the lexicon's name.
bool SaveWordList(const TLexicon& lex) {
  if (lex.Kind != TLexKind::WordList) return true;
  const std::string temp = lex.File + ".new";
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(temp.c_str(), kFlags, 0666);
  if (fd < 0 && errno == EEXIST && ::unlink(temp.c_str()) == 0) fd = ::open(temp.c_str(), kFlags, 0666);
  if (fd < 0) return false;
  std::string bytes;
  for (const std::string& w : lex.Words) bytes += w + "\n";
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), lex.File.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// ---- the interface ----

int32_t QueryInterface(IQuillmarSpellCheckDriver*, const void*, void** out) {
  if (out) *out = nullptr;
  return -1;
}
uint32_t AddRef(IQuillmarSpellCheckDriver*) { return ++g.Refs; }
uint32_t Release(IQuillmarSpellCheckDriver*) {
  if (g.Refs > 0 && --g.Refs == 0) g.Sessions.clear();
  return g.Refs;
}
int32_t GetVersion(IQuillmarSpellCheckDriver*) { return QM_SPELL_DRIVER_VERSION; }
int32_t OpenSession(IQuillmarSpellCheckDriver*) {
  const int32_t id = g.NextSession++;
  g.Sessions[id] = std::make_unique<TSession>();
  return id;
}
int32_t CloseSession(IQuillmarSpellCheckDriver*, int32_t session) {
  return g.Sessions.erase(session) ? 0 : ErrNoSession;
}
int32_t SetOptions(IQuillmarSpellCheckDriver*, int32_t session, const TSC_DriverSettings* settings) {
  TSession* s = FindSession(session);
  if (!s) return ErrNoSession;
  if (!settings) return ErrBadArgument;
  s->Options = *settings;
  s->Cache.clear();
  return 0;
}
int32_t HasCapability(IQuillmarSpellCheckDriver*, int32_t index) { return index >= 0 && index <= 5; }

int32_t AddLexicon(TSession& s, TLexicon lex) {
  const int32_t h = s.NextLexicon++;
  s.Lexicons[h] = std::move(lex);
  s.Cache.clear();
  return h;
}

int32_t OpenLexicon(IQuillmarSpellCheckDriver*, int32_t session, const char* file) {
  TSession* s = FindSession(session);
  if (!s) return ErrNoSession;
  if (!file || !*file) return ErrBadArgument;
  TLexicon lex;
  lex.File = file;
  const std::string aff = EndsWith(lex.File, ".dic") ? lex.File.substr(0, lex.File.size() - 4) + ".aff" : "";
  if (!aff.empty() && IsRegularFileUpTo(aff, kMaxDictionaryBytes) && IsRegularFileUpTo(lex.File, kMaxDictionaryBytes)) {
    lex.Kind = TLexKind::Engine;
    if (!s->Engine) {
      s->Engine = std::make_unique<Hunspell>(aff.c_str(), lex.File.c_str());
      s->Encoding = s->Engine->get_dict_encoding();
      if (s->Encoding.empty()) s->Encoding = "ISO8859-1";
    } else if (s->Engine->add_dic(lex.File.c_str()) != 0) {
      return ErrFile;
    }
    return AddLexicon(*s, std::move(lex));
  }
  if (!LoadWordList(lex)) return ErrFile;
  return AddLexicon(*s, std::move(lex));
}

int32_t CreateLexicon(IQuillmarSpellCheckDriver*, int32_t session, const char* file) {
  TSession* s = FindSession(session);
  if (!s) return ErrNoSession;
  if (!file || !*file) return ErrBadArgument;
  TLexicon lex;
  lex.File = file;
  if (!SaveWordList(lex)) return ErrFile;
  return AddLexicon(*s, std::move(lex));
}

int32_t CloseLexicon(IQuillmarSpellCheckDriver*, int32_t session, int32_t lexicon) {
  TSession* s = FindSession(session);
  if (!s) return ErrNoSession;
  if (!s->Lexicons.erase(lexicon)) return ErrNoLexicon;
  s->Cache.clear();
  return 0;
}

int32_t CreateTempLexicon(IQuillmarSpellCheckDriver*, int32_t session) {
  TSession* s = FindSession(session);
  if (!s) return ErrNoSession;
  TLexicon lex;
  lex.Kind = TLexKind::Temp;
  return AddLexicon(*s, std::move(lex));
}

int32_t Reserved12(IQuillmarSpellCheckDriver*) { return ErrBadArgument; }

TLexicon* FindLexicon(TSession& s, int32_t h) {
  const auto it = s.Lexicons.find(h);
  return it == s.Lexicons.end() ? nullptr : &it->second;
}

int32_t GetLexiconWords(IQuillmarSpellCheckDriver*, int32_t session, int32_t lexicon, char* buffer, int32_t size) {
  TSession* s = FindSession(session);
  if (!s) return ErrNoSession;
  TLexicon* lex = FindLexicon(*s, lexicon);
  if (!lex) return ErrNoLexicon;
  std::string text;
  for (const std::string& w : lex->Words) {
    if (text.size() + w.size() + 2 > size_t(std::max(size, 0))) break;  // whole words only
    text += w + "\n";
  }
  return Copy(text, buffer, size);
}

int32_t AddWord(IQuillmarSpellCheckDriver*, int32_t session, int32_t lexicon, int32_t kind, const char* word,
                const char* replacement) {
  TSession* s = FindSession(session);
  if (!s) return ErrNoSession;
  TLexicon* lex = FindLexicon(*s, lexicon);
  if (!lex) return ErrNoLexicon;
  if (!word || !*word || std::strpbrk(word, "\r\n")) return ErrBadArgument;
  if (lex->Kind == TLexKind::Engine) return ErrBadArgument;  // a main dictionary is read-only
  s->Cache.clear();
  if (kind == QM_SPELL_WORD_REPLACE) {
    lex->Replacements[word] = replacement ? replacement : "";
    return 0;
  }
  if (kind != QM_SPELL_WORD_ACCEPT) return ErrBadArgument;
  if (lex->Accepted.insert(word).second) lex->Words.push_back(word);
  return SaveWordList(*lex) ? 0 : ErrFile;
}

int32_t DeleteWord(IQuillmarSpellCheckDriver*, int32_t session, int32_t lexicon, const char* word) {
  TSession* s = FindSession(session);
  if (!s) return ErrNoSession;
  TLexicon* lex = FindLexicon(*s, lexicon);
  if (!lex) return ErrNoLexicon;
  if (!word) return ErrBadArgument;
  s->Cache.clear();
  lex->Accepted.erase(word);
  lex->Replacements.erase(word);
  lex->Words.erase(std::remove(lex->Words.begin(), lex->Words.end(), std::string(word)), lex->Words.end());
  return SaveWordList(*lex) ? 0 : ErrFile;
}

// Writes the suggestions as zero-ended entries and the closing empty one, within size bytes.
void WriteList(const std::vector<std::string>& items, std::string& out, size_t size) {
  out.clear();
  for (const std::string& item : items) {
    if (item.empty() || out.size() + item.size() + 2 > size) continue;
    out += item;
    out += '\0';
  }
  out += '\0';
}

void Check(TSession& s, uint32_t language, const std::string& text, size_t size, TCached& result) {
  const uint16_t flags = s.Options.Flags;
  const bool caseSensitive = flags & kCaseSensitive;
  result = TCached();
  const int cp = CodePageOf(language);
  // A doubled-word pair: two equal words with blanks between.
  const size_t blank = text.find(' ');
  if (blank != std::string::npos) {
    const size_t next = text.find_first_not_of(' ', blank);
    const std::string a = text.substr(0, blank), b = next == std::string::npos ? "" : text.substr(next);
    if (!a.empty() && b.find(' ') == std::string::npos && (caseSensitive ? a == b : Lower(a, cp) == Lower(b, cp))) {
      result.Verdict = QM_SPELL_VERDICT_ASK;
      WriteList({a}, result.Buffer, size);
    }
    return;
  }
  if (Ignored(text, flags, cp)) return;
  for (const auto& [h, lex] : s.Lexicons) {
    if (const auto it = lex.Replacements.find(text); it != lex.Replacements.end()) {
      result.Verdict = QM_SPELL_VERDICT_REPLACE;
      result.Buffer = it->second.substr(0, size - 1);
      result.Buffer += '\0';
      return;
    }
    if (lex.Accepted.count(text) || (!caseSensitive && lex.Accepted.count(Lower(text, cp)))) return;
  }
  if (!s.Engine) return;  // nothing to check against
  std::string word;
  if (!s.To(cp).Convert(text, word)) return;  // a character the dictionary cannot hold
  if (s.Engine->spell(word)) return;
  if (!caseSensitive) {
    std::string lower;
    if (s.To(cp).Convert(Lower(text, cp), lower) && s.Engine->spell(lower)) return;
  }
  result.Verdict = QM_SPELL_VERDICT_ASK;
  const size_t most = s.Options.SuggestQuality == 0 ? 5 : s.Options.SuggestQuality == 1 ? 10 : 30;
  std::vector<std::string> suggestions;
  for (const std::string& sug : s.Engine->suggest(word)) {
    std::string back;
    if (s.From(cp).Convert(sug, back) && !back.empty()) suggestions.push_back(back);
    if (suggestions.size() >= most) break;
  }
  WriteList(suggestions, result.Buffer, size);
}

int32_t CheckText(IQuillmarSpellCheckDriver*, int32_t session, uint32_t language, const char* text, char* buffer,
                  int32_t size, uint8_t* verdict) {
  TSession* s = FindSession(session);
  if (!s) return ErrNoSession;
  if (!text || !buffer || size < 2 || !verdict) return ErrBadArgument;
  std::string key = text;
  key += '\0';
  key += std::to_string(language) + ":" + std::to_string(size);
  auto it = s->Cache.find(key);
  if (it == s->Cache.end()) {
    TCached result;
    try {
      Check(*s, language, text, size_t(size), result);
    } catch (...) {
      return ErrEngine;
    }
    if (s->Cache.size() >= kMaxCacheEntries) s->Cache.clear();
    it = s->Cache.emplace(std::move(key), std::move(result)).first;
  }
  *verdict = it->second.Verdict;
  std::memset(buffer, 0, size_t(size));
  std::memcpy(buffer, it->second.Buffer.data(), std::min(it->second.Buffer.size(), size_t(size) - 1));
  return 0;
}

int32_t GetFixedLexiconFilter(IQuillmarSpellCheckDriver*, char* buffer, int32_t size) { return Copy("*.dic", buffer, size); }
int32_t GetEditableLexiconFilter(IQuillmarSpellCheckDriver*, char* buffer, int32_t size) {
  return Copy("*.txt;*.dic", buffer, size);
}
int32_t GetNewLexiconExtension(IQuillmarSpellCheckDriver*, char* buffer, int32_t size) { return Copy("txt", buffer, size); }
int32_t GetDriverDescription(IQuillmarSpellCheckDriver*, char* buffer, int32_t size) {
  return Copy("Quillmar Hunspell driver 1.0", buffer, size);
}
int32_t GetEngineDescription(IQuillmarSpellCheckDriver*, char* buffer, int32_t size) {
  return Copy("Hunspell spelling engine", buffer, size);
}

const IQuillmarSpellCheckDriverVtbl kVtbl = {
    QueryInterface, AddRef, Release, GetVersion, OpenSession, CloseSession, SetOptions, HasCapability,
    OpenLexicon, CreateLexicon, CloseLexicon, CreateTempLexicon, Reserved12, GetLexiconWords, AddWord,
    DeleteWord, CheckText, GetFixedLexiconFilter, GetEditableLexiconFilter, GetNewLexiconExtension,
    GetDriverDescription, GetEngineDescription};
IQuillmarSpellCheckDriver g_driver = {&kVtbl};

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t GetInterface(IQuillmarSpellCheckDriver** out) {
  if (!out) return -1;
  AddRef(&g_driver);
  *out = &g_driver;
  return 0;
}
