/*
 * Holds a table of language ids with their names, tags and ANSI and OEM code pages, plus a
 * charset-to-code-page table, and answers lookups over both. Lookups by id go through a copy
 * sorted once by id. Lookups by locale name scan the table in its written order, so row order
 * decides which row a name without a matching territory picks. InitSystemCodePages reads the C
 * locale environment and sets the global system language and code pages, and later default-locale
 * lookups resolve through those globals. TLanguageManager gathers a name-sorted list of languages,
 * created on first request.
 */
#include "foundation/languages.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

// These defaults hold until InitSystemCodePages or SetSystemCodePages replaces them.
int SystemCodePage = 1252;
int SystemOemCodePage = 437;
int SystemCharset = ANSI_CHARSET;
TLangId SystemLangId = 0x0409;

namespace {

// Shortens the table rows and is undefined right after the table.
#define L(primary, sub) MakeLangId(primary, sub)

// Language ids with the code pages the system gives them (public national-language tables).
const std::vector<TLanguageInfo> LanguageTable = {
    {L(0x01, 1), "Arabic (Saudi Arabia)", "ar-SA", 1256, 720},
    {L(0x01, 2), "Arabic (Iraq)", "ar-IQ", 1256, 720},
    {L(0x01, 3), "Arabic (Egypt)", "ar-EG", 1256, 720},
    {L(0x01, 4), "Arabic (Libya)", "ar-LY", 1256, 720},
    {L(0x01, 5), "Arabic (Algeria)", "ar-DZ", 1256, 720},
    {L(0x01, 6), "Arabic (Morocco)", "ar-MA", 1256, 720},
    {L(0x01, 7), "Arabic (Tunisia)", "ar-TN", 1256, 720},
    {L(0x01, 8), "Arabic (Oman)", "ar-OM", 1256, 720},
    {L(0x01, 9), "Arabic (Yemen)", "ar-YE", 1256, 720},
    {L(0x01, 10), "Arabic (Syria)", "ar-SY", 1256, 720},
    {L(0x01, 11), "Arabic (Jordan)", "ar-JO", 1256, 720},
    {L(0x01, 12), "Arabic (Lebanon)", "ar-LB", 1256, 720},
    {L(0x01, 13), "Arabic (Kuwait)", "ar-KW", 1256, 720},
    {L(0x01, 14), "Arabic (U.A.E.)", "ar-AE", 1256, 720},
    {L(0x01, 15), "Arabic (Bahrain)", "ar-BH", 1256, 720},
    {L(0x01, 16), "Arabic (Qatar)", "ar-QA", 1256, 720},
    {L(0x02, 1), "Bulgarian", "bg-BG", 1251, 866},
    {L(0x03, 1), "Catalan", "ca-ES", 1252, 850},
    {L(0x04, 1), "Chinese (Taiwan)", "zh-TW", 950, 950},
    {L(0x04, 2), "Chinese (PRC)", "zh-CN", 936, 936},
    {L(0x04, 3), "Chinese (Hong Kong S.A.R.)", "zh-HK", 950, 950},
    {L(0x04, 4), "Chinese (Singapore)", "zh-SG", 936, 936},
    {L(0x04, 5), "Chinese (Macau S.A.R.)", "zh-MO", 950, 950},
    {L(0x05, 1), "Czech", "cs-CZ", 1250, 852},
    {L(0x06, 1), "Danish", "da-DK", 1252, 850},
    {L(0x07, 1), "German (Germany)", "de-DE", 1252, 850},
    {L(0x07, 2), "German (Switzerland)", "de-CH", 1252, 850},
    {L(0x07, 3), "German (Austria)", "de-AT", 1252, 850},
    {L(0x07, 4), "German (Luxembourg)", "de-LU", 1252, 850},
    {L(0x07, 5), "German (Liechtenstein)", "de-LI", 1252, 850},
    {L(0x08, 1), "Greek", "el-GR", 1253, 737},
    {L(0x09, 1), "English (United States)", "en-US", 1252, 437},
    {L(0x09, 2), "English (United Kingdom)", "en-GB", 1252, 850},
    {L(0x09, 3), "English (Australia)", "en-AU", 1252, 850},
    {L(0x09, 4), "English (Canada)", "en-CA", 1252, 850},
    {L(0x09, 5), "English (New Zealand)", "en-NZ", 1252, 850},
    {L(0x09, 6), "English (Ireland)", "en-IE", 1252, 850},
    {L(0x09, 7), "English (South Africa)", "en-ZA", 1252, 437},
    {L(0x09, 8), "English (Jamaica)", "en-JM", 1252, 850},
    {L(0x09, 9), "English (Caribbean)", "en-029", 1252, 850},
    {L(0x09, 10), "English (Belize)", "en-BZ", 1252, 850},
    {L(0x09, 11), "English (Trinidad and Tobago)", "en-TT", 1252, 850},
    {L(0x09, 12), "English (Zimbabwe)", "en-ZW", 1252, 437},
    {L(0x09, 13), "English (Philippines)", "en-PH", 1252, 437},
    {L(0x0A, 1), "Spanish (Traditional Sort)", "es-ES_tradnl", 1252, 850},
    {L(0x0A, 2), "Spanish (Mexico)", "es-MX", 1252, 850},
    {L(0x0A, 3), "Spanish (International Sort)", "es-ES", 1252, 850},
    {L(0x0A, 4), "Spanish (Guatemala)", "es-GT", 1252, 850},
    {L(0x0A, 5), "Spanish (Costa Rica)", "es-CR", 1252, 850},
    {L(0x0A, 6), "Spanish (Panama)", "es-PA", 1252, 850},
    {L(0x0A, 7), "Spanish (Dominican Republic)", "es-DO", 1252, 850},
    {L(0x0A, 8), "Spanish (Venezuela)", "es-VE", 1252, 850},
    {L(0x0A, 9), "Spanish (Colombia)", "es-CO", 1252, 850},
    {L(0x0A, 10), "Spanish (Peru)", "es-PE", 1252, 850},
    {L(0x0A, 11), "Spanish (Argentina)", "es-AR", 1252, 850},
    {L(0x0A, 12), "Spanish (Ecuador)", "es-EC", 1252, 850},
    {L(0x0A, 13), "Spanish (Chile)", "es-CL", 1252, 850},
    {L(0x0A, 14), "Spanish (Uruguay)", "es-UY", 1252, 850},
    {L(0x0A, 15), "Spanish (Paraguay)", "es-PY", 1252, 850},
    {L(0x0A, 16), "Spanish (Bolivia)", "es-BO", 1252, 850},
    {L(0x0A, 17), "Spanish (El Salvador)", "es-SV", 1252, 850},
    {L(0x0A, 18), "Spanish (Honduras)", "es-HN", 1252, 850},
    {L(0x0A, 19), "Spanish (Nicaragua)", "es-NI", 1252, 850},
    {L(0x0A, 20), "Spanish (Puerto Rico)", "es-PR", 1252, 850},
    {L(0x0B, 1), "Finnish", "fi-FI", 1252, 850},
    {L(0x0C, 1), "French (France)", "fr-FR", 1252, 850},
    {L(0x0C, 2), "French (Belgium)", "fr-BE", 1252, 850},
    {L(0x0C, 3), "French (Canada)", "fr-CA", 1252, 850},
    {L(0x0C, 4), "French (Switzerland)", "fr-CH", 1252, 850},
    {L(0x0C, 5), "French (Luxembourg)", "fr-LU", 1252, 850},
    {L(0x0C, 6), "French (Monaco)", "fr-MC", 1252, 850},
    {L(0x0D, 1), "Hebrew", "he-IL", 1255, 862},
    {L(0x0E, 1), "Hungarian", "hu-HU", 1250, 852},
    {L(0x0F, 1), "Icelandic", "is-IS", 1252, 850},
    {L(0x10, 1), "Italian (Italy)", "it-IT", 1252, 850},
    {L(0x10, 2), "Italian (Switzerland)", "it-CH", 1252, 850},
    {L(0x11, 1), "Japanese", "ja-JP", 932, 932},
    {L(0x12, 1), "Korean", "ko-KR", 949, 949},
    {L(0x13, 1), "Dutch (Netherlands)", "nl-NL", 1252, 850},
    {L(0x13, 2), "Dutch (Belgium)", "nl-BE", 1252, 850},
    {L(0x14, 1), "Norwegian (Bokmal)", "nb-NO", 1252, 850},
    {L(0x14, 2), "Norwegian (Nynorsk)", "nn-NO", 1252, 850},
    {L(0x15, 1), "Polish", "pl-PL", 1250, 852},
    {L(0x16, 1), "Portuguese (Brazil)", "pt-BR", 1252, 850},
    {L(0x16, 2), "Portuguese (Portugal)", "pt-PT", 1252, 850},
    {L(0x17, 1), "Romansh", "rm-CH", 1252, 850},
    {L(0x18, 1), "Romanian", "ro-RO", 1250, 852},
    {L(0x19, 1), "Russian", "ru-RU", 1251, 866},
    {L(0x1A, 1), "Croatian", "hr-HR", 1250, 852},
    // The C library's "sr_RS" writes Cyrillic; its Latin locale is "sr_RS@latin".
    {L(0x1A, 2), "Serbian (Latin)", "sr-RS@latin", 1250, 852},
    {L(0x1A, 3), "Serbian (Cyrillic)", "sr-RS", 1251, 855},
    {L(0x1B, 1), "Slovak", "sk-SK", 1250, 852},
    {L(0x1C, 1), "Albanian", "sq-AL", 1250, 852},
    {L(0x1D, 1), "Swedish (Sweden)", "sv-SE", 1252, 850},
    {L(0x1D, 2), "Swedish (Finland)", "sv-FI", 1252, 850},
    {L(0x1E, 1), "Thai", "th-TH", 874, 874},
    {L(0x1F, 1), "Turkish", "tr-TR", 1254, 857},
    {L(0x20, 1), "Urdu", "ur-PK", 1256, 720},
    {L(0x21, 1), "Indonesian", "id-ID", 1252, 850},
    {L(0x22, 1), "Ukrainian", "uk-UA", 1251, 866},
    {L(0x23, 1), "Belarusian", "be-BY", 1251, 866},
    {L(0x24, 1), "Slovenian", "sl-SI", 1250, 852},
    {L(0x25, 1), "Estonian", "et-EE", 1257, 775},
    {L(0x26, 1), "Latvian", "lv-LV", 1257, 775},
    {L(0x27, 1), "Lithuanian", "lt-LT", 1257, 775},
    {L(0x28, 1), "Tajik", "tg-TJ", 1251, 866},
    {L(0x29, 1), "Persian", "fa-IR", 1256, 720},
    {L(0x2A, 1), "Vietnamese", "vi-VN", 1258, 1258},
    {L(0x2B, 1), "Armenian", "hy-AM", 0, 0},
    {L(0x2C, 1), "Azeri (Latin)", "az-AZ", 1254, 857},
    {L(0x2C, 2), "Azeri (Cyrillic)", "az-AZ@cyrillic", 1251, 866},
    {L(0x2D, 1), "Basque", "eu-ES", 1252, 850},
    {L(0x2E, 1), "Upper Sorbian", "hsb-DE", 1252, 850},
    {L(0x2F, 1), "Macedonian", "mk-MK", 1251, 866},
    {L(0x32, 1), "Setswana", "tn-ZA", 1252, 850},
    {L(0x34, 1), "isiXhosa", "xh-ZA", 1252, 850},
    {L(0x35, 1), "isiZulu", "zu-ZA", 1252, 850},
    {L(0x36, 1), "Afrikaans", "af-ZA", 1252, 850},
    {L(0x37, 1), "Georgian", "ka-GE", 0, 0},
    {L(0x38, 1), "Faroese", "fo-FO", 1252, 850},
    {L(0x39, 1), "Hindi", "hi-IN", 0, 0},
    {L(0x3A, 1), "Maltese", "mt-MT", 0, 0},
    {L(0x3B, 1), "Sami (Northern, Norway)", "se-NO", 1252, 850},
    {L(0x3B, 2), "Sami (Northern, Sweden)", "se-SE", 1252, 850},
    {L(0x3B, 3), "Sami (Northern, Finland)", "se-FI", 1252, 850},
    {L(0x3E, 1), "Malay (Malaysia)", "ms-MY", 1252, 850},
    {L(0x3E, 2), "Malay (Brunei Darussalam)", "ms-BN", 1252, 850},
    {L(0x3F, 1), "Kazakh", "kk-KZ", 1251, 866},
    {L(0x40, 1), "Kyrgyz", "ky-KG", 1251, 866},
    {L(0x41, 1), "Swahili", "sw-KE", 1252, 437},
    {L(0x42, 1), "Turkmen", "tk-TM", 1250, 852},
    {L(0x43, 1), "Uzbek (Latin)", "uz-UZ", 1254, 857},
    {L(0x43, 2), "Uzbek (Cyrillic)", "uz-UZ@cyrillic", 1251, 866},
    {L(0x44, 1), "Tatar", "tt-RU", 1251, 866},
    {L(0x45, 1), "Bengali (India)", "bn-IN", 0, 0},
    {L(0x45, 2), "Bengali (Bangladesh)", "bn-BD", 0, 0},
    {L(0x46, 1), "Punjabi", "pa-IN", 0, 0},
    {L(0x47, 1), "Gujarati", "gu-IN", 0, 0},
    {L(0x48, 1), "Odia", "or-IN", 0, 0},
    {L(0x49, 1), "Tamil", "ta-IN", 0, 0},
    {L(0x4A, 1), "Telugu", "te-IN", 0, 0},
    {L(0x4B, 1), "Kannada", "kn-IN", 0, 0},
    {L(0x4C, 1), "Malayalam", "ml-IN", 0, 0},
    {L(0x4D, 1), "Assamese", "as-IN", 0, 0},
    {L(0x4E, 1), "Marathi", "mr-IN", 0, 0},
    {L(0x4F, 1), "Sanskrit", "sa-IN", 0, 0},
    {L(0x50, 1), "Mongolian", "mn-MN", 1251, 866},
    {L(0x51, 1), "Tibetan", "bo-CN", 0, 0},
    {L(0x52, 1), "Welsh", "cy-GB", 1252, 850},
    {L(0x53, 1), "Khmer", "km-KH", 0, 0},
    {L(0x54, 1), "Lao", "lo-LA", 0, 0},
    {L(0x56, 1), "Galician", "gl-ES", 1252, 850},
    {L(0x62, 1), "Frisian", "fy-NL", 1252, 850},
    {L(0x6E, 1), "Luxembourgish", "lb-LU", 1252, 850},
    {L(0x7E, 1), "Breton", "br-FR", 1252, 850},
    {L(0x82, 1), "Occitan", "oc-FR", 1252, 850},
    {L(0x83, 1), "Corsican", "co-FR", 1252, 850},
};

#undef L

// One charset with its code page. CharsetPages lists each charset once and is searched linearly in
// both directions.
struct TCharsetPage {
  int Charset;
  int CodePage;
};

constexpr TCharsetPage CharsetPages[] = {
    {ANSI_CHARSET, 1252},       {EASTEUROPE_CHARSET, 1250}, {RUSSIAN_CHARSET, 1251}, {GREEK_CHARSET, 1253},
    {TURKISH_CHARSET, 1254},    {HEBREW_CHARSET, 1255},     {ARABIC_CHARSET, 1256},  {BALTIC_CHARSET, 1257},
    {VIETNAMESE_CHARSET, 1258}, {THAI_CHARSET, 874},        {SHIFTJIS_CHARSET, 932}, {GB2312_CHARSET, 936},
    {HANGEUL_CHARSET, 949},     {CHINESEBIG5_CHARSET, 950}, {JOHAB_CHARSET, 1361},   {MAC_CHARSET, 10000},
};

// The table by id, for lookups (sublanguages make the id order differ from the table's).
const std::vector<TLanguageInfo>& ById() {
  // Built on the first call from a copy of LanguageTable. A function-local static is initialised
  // only once, even when several threads call.
  static const std::vector<TLanguageInfo> sorted = [] {
    std::vector<TLanguageInfo> v = LanguageTable;
    std::sort(v.begin(), v.end(), [](const TLanguageInfo& a, const TLanguageInfo& b) { return a.LangId < b.LangId; });
    return v;
  }();
  return sorted;
}

// Only the low 16 bits of the locale count. Id 0 and the user and system default ids become
// SystemLangId, so they follow what InitSystemCodePages set.
TLangId ResolveDefault(uint32_t locale) {
  const TLangId id = TLangId(locale & 0xFFFF);
  if (id == 0 || id == LANG_USER_DEFAULT || id == LANG_SYSTEM_DEFAULT) return SystemLangId;
  return id;
}

TLanguageManager* LanguageManager = nullptr;

}  // namespace

int CharsetToCodePage(int charset) {
  // The OEM charset has no fixed page and follows the current system OEM page. An unknown charset
  // gives 0.
  if (charset == OEM_CHARSET) return SystemOemCodePage;
  for (const auto& e : CharsetPages)
    if (e.Charset == charset) return e.CodePage;
  return 0;
}

int CodePageToCharset(int codePage) {
  for (const auto& e : CharsetPages)
    if (e.CodePage == codePage) return e.Charset;
  // An unknown page gives ANSI_CHARSET, so 1252 and any unlisted page map alike.
  return ANSI_CHARSET;
}

// The list is in id order, not the written order of the table.
const std::vector<TLanguageInfo>& AllLanguages() { return ById(); }

const TLanguageInfo* FindLanguage(uint32_t locale) {
  const TLangId id = TLangId(locale & 0xFFFF);
  const auto& languages = ById();
  // Binary search for the exact id. A sublanguage missing from the table gives null, with no
  // fallback to its primary language.
  const auto it = std::lower_bound(languages.begin(), languages.end(), id,
                                   [](const TLanguageInfo& e, TLangId v) { return e.LangId < v; });
  return (it != languages.end() && it->LangId == id) ? &*it : nullptr;
}

// For "de_AT.UTF-8" the parts are "de" and "AT", and the tag "de-AT" matches exactly. For
// "sr_RS@latin" the modifier forms "sr-RS@latin", which matches the Latin row before "sr-RS" is
// tried.
TLangId LangIdFromLocaleName(const std::string& name) {
  // "language[_territory][.codeset][@modifier]"
  std::string lang, country, modifier;
  size_t i = 0;
  while (i < name.size() && name[i] != '_' && name[i] != '.' && name[i] != '@') lang += char(std::tolower(static_cast<unsigned char>(name[i++])));
  if (i < name.size() && name[i] == '_') {
    ++i;
    while (i < name.size() && name[i] != '.' && name[i] != '@') country += char(std::toupper(static_cast<unsigned char>(name[i++])));
  }
  // The search starts after the territory, so a codeset between "." and "@" is skipped:
  // "sr_RS.UTF-8@latin" still gives "@latin".
  const size_t at = name.find('@', i);
  if (at != std::string::npos) modifier = name.substr(at);
  // An empty name, "C" and "POSIX" name no language.
  if (lang.empty() || lang == "c" || lang == "posix") return 0;

  // The modifier counts where the table has it ("@cyrillic"), else it is ignored ("@euro").
  if (!country.empty() && !modifier.empty())
    for (const auto& e : LanguageTable)
      if (lang + "-" + country + modifier == e.Tag) return e.LangId;
  // For "en_US@euro" the modifier form "en-US@euro" has no row, so the plain "en-US" below is
  // used.
  const TLanguageInfo* firstOfLanguage = nullptr;
  const std::string exact = lang + "-" + country;
  for (const auto& e : LanguageTable) {
    // For "es_ES" the earlier row "es-ES_tradnl" is not equal to "es-ES", so the later "es-ES" row
    // is returned.
    if (!country.empty() && exact == e.Tag) return e.LangId;
    const char* dash = std::strchr(e.Tag, '-');
    // Compares the whole language with the tag's part before its dash, so "pt" matches "pt-BR"
    // while "s" matches nothing. The first such row is kept for a name without a territory or with
    // one the table lacks: "en_IN" gives the "en-US" row.
    if (!firstOfLanguage && dash && lang.compare(0, std::string::npos, e.Tag, size_t(dash - e.Tag)) == 0)
      firstOfLanguage = &e;
  }
  return firstOfLanguage ? firstOfLanguage->LangId : 0;
}

void GetLocaleLanguageName(uint32_t locale, std::string& name) {
  const TLanguageInfo* info = FindLanguage(ResolveDefault(locale));
  // An unknown id gives an empty name.
  name = info ? info->Name : "";
}

std::string GetLocaleLanguageName(uint32_t locale) {
  std::string name;
  GetLocaleLanguageName(locale, name);
  return name;
}

int GetLocaleAnsiCodePage(uint32_t locale) {
  const TLanguageInfo* info = FindLanguage(ResolveDefault(locale));
  // Returns 0 for an unknown id and for rows that list no page.
  return info ? info->AnsiCodePage : 0;
}

int GetLocaleOemCodePage(uint32_t locale) {
  const TLanguageInfo* info = FindLanguage(ResolveDefault(locale));
  return info ? info->OemCodePage : 0;
}

int GetLocaleCharset(uint32_t locale, bool fallBackToAnsi) {
  const int cp = GetLocaleAnsiCodePage(locale);
  // A page of 0 counts as ANSI. With fallBackToAnsi any ANSI result becomes the system charset.
  // With SystemCodePage 1251, both Armenian, which lists page 0, and an English locale on 1252
  // therefore get RUSSIAN_CHARSET.
  const int charset = cp ? CodePageToCharset(cp) : ANSI_CHARSET;
  if (charset == ANSI_CHARSET && fallBackToAnsi) return CodePageToCharset(SystemCodePage);
  return charset;
}

TSystemCodePages CodePagesForLocale(const std::string& localeName) {
  const int primary = PrimaryLangId(LangIdFromLocaleName(localeName));
  // Only these primary ids, those of the Russian, Ukrainian and Belarusian rows, get 1251 and 866.
  // Every other locale, including an unknown or empty name, gets 1252 and 437 whatever its own row
  // lists.
  if (primary == 0x19 || primary == 0x22 || primary == 0x23) return {1251, 866};
  return {1252, 437};
}

std::string EnvironmentLocaleName() {
  // The C library's order of precedence for character handling, where an empty value is skipped
  // like an unset one.
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return v;
  }
  return {};
}

void SetSystemCodePages(int ansi, int oem) {
  SystemCodePage = ansi;
  SystemOemCodePage = oem;
  // The charset is derived from the ANSI page so the three globals agree, and an unlisted page
  // gives ANSI_CHARSET.
  SystemCharset = CodePageToCharset(ansi);
}

void InitSystemCodePages() {
  const std::string locale = EnvironmentLocaleName();
  const TSystemCodePages pages = CodePagesForLocale(locale);
  const TLangId id = LangIdFromLocaleName(locale);
  // With no recognised locale the language id falls back to the starting default. The code pages
  // come from the same name, so an empty environment gives 1252 and 437.
  SystemLangId = id ? id : 0x0409;
  SetSystemCodePages(pages.Ansi, pages.Oem);
}

TLanguageManager::TLanguageManager() {
  // Every primary language from 2 to 54 with its sublanguages up to the first that has no name.
  for (int primary = 2; primary <= 54; ++primary) {
    for (int sub = 1; sub < 64; ++sub) {
      const TLanguageInfo* info = FindLanguage(MakeLangId(primary, sub));
      if (!info) break;
      Languages.push_back({info->Name, info->LangId});
    }
  }
  // A sorted list compares without regard to case: "isiXhosa" comes before "Vietnamese".
  std::stable_sort(Languages.begin(), Languages.end(), [](const TEntry& a, const TEntry& b) {
    // Bytes compare after tolower, so the order ignores ASCII case. Entries with equal names keep
    // the primary-then-sublanguage order they were gathered in.
    return std::lexicographical_compare(a.Name.begin(), a.Name.end(), b.Name.begin(), b.Name.end(),
                                        [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
  });
}

TLanguageManager* GetLanguageManager() {
  // Created on the first request. The same object is returned until FreeLanguageManager.
  if (!LanguageManager) LanguageManager = new TLanguageManager();
  return LanguageManager;
}

void FreeLanguageManager() {
  delete LanguageManager;
  // The pointer is reset after deletion, so a later GetLanguageManager builds a fresh list.
  LanguageManager = nullptr;
}
