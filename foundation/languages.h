// Languages by Windows language id: names, code pages and character sets, the system's own code
// pages, and the sorted language list of the language boxes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using TLangId = uint16_t;

constexpr TLangId MakeLangId(int primary, int sub) { return TLangId(primary | sub << 10); }
constexpr int PrimaryLangId(TLangId id) { return id & 0x3FF; }
constexpr int SubLangId(TLangId id) { return id >> 10; }

constexpr TLangId LANG_USER_DEFAULT = 0x0400;
constexpr TLangId LANG_SYSTEM_DEFAULT = 0x0800;

// Character sets of fonts.
constexpr int ANSI_CHARSET = 0;
constexpr int DEFAULT_CHARSET = 1;
constexpr int SYMBOL_CHARSET = 2;
constexpr int MAC_CHARSET = 77;
constexpr int SHIFTJIS_CHARSET = 128;
constexpr int HANGEUL_CHARSET = 129;
constexpr int JOHAB_CHARSET = 130;
constexpr int GB2312_CHARSET = 134;
constexpr int CHINESEBIG5_CHARSET = 136;
constexpr int GREEK_CHARSET = 161;
constexpr int TURKISH_CHARSET = 162;
constexpr int VIETNAMESE_CHARSET = 163;
constexpr int HEBREW_CHARSET = 177;
constexpr int ARABIC_CHARSET = 178;
constexpr int BALTIC_CHARSET = 186;
constexpr int RUSSIAN_CHARSET = 204;
constexpr int THAI_CHARSET = 222;
constexpr int EASTEUROPE_CHARSET = 238;
constexpr int OEM_CHARSET = 255;

// The code page of a character set (1252 for ANSI; OEM gives the system's OEM page, symbol and
// default give 0 since they name no page); 0 for an unknown set.
int CharsetToCodePage(int charset);
// The character set of a code page; ANSI_CHARSET (0) for 1252 and for pages no set stands for.
int CodePageToCharset(int codePage);

struct TLanguageInfo {
  TLangId LangId;
  const char* Name;
  const char* Tag;       // "ll-CC", matched against POSIX locale names
  int AnsiCodePage;      // 0: the language has no 8-bit page (Unicode only)
  int OemCodePage;       // 0 likewise
};

// The entry of a language id (its low 16 bits); null when the table does not know it.
const TLanguageInfo* FindLanguage(uint32_t locale);
// Every known language, ordered by id.
const std::vector<TLanguageInfo>& AllLanguages();

// The language of a POSIX locale name ("ru_RU.UTF-8", "de_AT@euro", "pt"): the exact language and
// country when known, else the language's first entry; 0 for "C", "POSIX", empty or unknown.
TLangId LangIdFromLocaleName(const std::string& name);

// The locale's name; the user and system defaults stand for the system default language.
// Empty for an unknown language.
void GetLocaleLanguageName(uint32_t locale, std::string& name);
std::string GetLocaleLanguageName(uint32_t locale);
int GetLocaleAnsiCodePage(uint32_t locale);
int GetLocaleOemCodePage(uint32_t locale);
// The character set of the locale's ANSI page; when that is ANSI_CHARSET and FallBackToAnsi is
// set, the character set of the system's ANSI page instead.
int GetLocaleCharset(uint32_t locale, bool fallBackToAnsi);

// The system's code pages. "ANSI" and "OEM" default to 1252 and 437, to 1251 and 866 when the
// locale (LC_ALL, else LC_CTYPE, else LANG) is Russian, Ukrainian or Belarusian.
struct TSystemCodePages {
  int Ansi;
  int Oem;
};
TSystemCodePages CodePagesForLocale(const std::string& localeName);
// The locale name that decides the above, from the environment.
std::string EnvironmentLocaleName();

extern int SystemCodePage;      // the "ANSI" page
extern int SystemOemCodePage;   // the "OEM" page
extern int SystemCharset;       // character set of SystemCodePage
extern TLangId SystemLangId;    // language of the locale, English (United States) when unknown

// Takes the code pages and language from the environment (start-up).
void InitSystemCodePages();
// Overrides the pages (the options holder, from the settings); the charset follows the ANSI page.
void SetSystemCodePages(int ansi, int oem);

// The languages that the language boxes list, sorted by name.
class TLanguageManager {
 public:
  struct TEntry {
    std::string Name;
    TLangId LangId;
  };
  TLanguageManager();
  const std::vector<TEntry>& GetLanguages() const { return Languages_; }
  int GetCount() const { return static_cast<int>(Languages_.size()); }
  const TEntry& GetItem(int index) const { return Languages_.at(static_cast<size_t>(index)); }

 private:
  std::vector<TEntry> Languages_;
};

TLanguageManager* GetLanguageManager();
void FreeLanguageManager();
