/*
 * Checks the locale tables: language names, ANSI and OEM code pages and charsets by locale id, the
 * two-way mapping between charsets and code pages, system code pages taken from a C locale name or
 * from LC_ALL, and the sorted language list. SetSystemCodePages and InitSystemCodePages change
 * global values such as SystemCharset and SystemLangId that later results read. For that reason
 * the fixture's TearDown puts back 1252 and 437 after every test.
 */
#include "foundation/languages.h"

#include <algorithm>
#include <cctype>

#include <gtest/gtest.h>

namespace {

class LanguagesTest : public ::testing::Test {
 protected:
  void TearDown() override { SetSystemCodePages(1252, 437); }
};

TEST_F(LanguagesTest, LanguageTableForSomeIds) {
  struct Case {
    uint32_t locale;
    const char* name;
    int ansi, oem, charset;
  };
  // 0x00070407 carries a sort id above the low 16 bits and still resolves to German; 0x042B has no
  // code pages, so both are 0; the unknown 0x7FFF yields an empty name.
  const Case cases[] = {
      {0x0409, "English (United States)", 1252, 437, ANSI_CHARSET},
      {0x0809, "English (United Kingdom)", 1252, 850, ANSI_CHARSET},
      {0x0419, "Russian", 1251, 866, RUSSIAN_CHARSET},
      {0x0422, "Ukrainian", 1251, 866, RUSSIAN_CHARSET},
      {0x0405, "Czech", 1250, 852, EASTEUROPE_CHARSET},
      {0x0408, "Greek", 1253, 737, GREEK_CHARSET},
      {0x041F, "Turkish", 1254, 857, TURKISH_CHARSET},
      {0x040D, "Hebrew", 1255, 862, HEBREW_CHARSET},
      {0x0401, "Arabic (Saudi Arabia)", 1256, 720, ARABIC_CHARSET},
      {0x0427, "Lithuanian", 1257, 775, BALTIC_CHARSET},
      {0x042A, "Vietnamese", 1258, 1258, VIETNAMESE_CHARSET},
      {0x041E, "Thai", 874, 874, THAI_CHARSET},
      {0x0411, "Japanese", 932, 932, SHIFTJIS_CHARSET},
      {0x0C0A, "Spanish (International Sort)", 1252, 850, ANSI_CHARSET},
      {0x0C1A, "Serbian (Cyrillic)", 1251, 855, RUSSIAN_CHARSET},
      {0x00070407, "German (Germany)", 1252, 850, ANSI_CHARSET},  // a sort id above the language
      {0x042B, "Armenian", 0, 0, ANSI_CHARSET},                     // Unicode only
      {0x7FFF, "", 0, 0, ANSI_CHARSET},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetLocaleLanguageName(c.locale), c.name) << std::hex << c.locale;
    EXPECT_EQ(GetLocaleAnsiCodePage(c.locale), c.ansi) << std::hex << c.locale;
    EXPECT_EQ(GetLocaleOemCodePage(c.locale), c.oem) << std::hex << c.locale;
    // false turns the fallback off, so a language without a charset of its own reports
    // ANSI_CHARSET.
    EXPECT_EQ(GetLocaleCharset(c.locale, false), c.charset) << std::hex << c.locale;
  }
}

TEST_F(LanguagesTest, CharsetsAndCodePages) {
  const std::pair<int, int> both[] = {{ANSI_CHARSET, 1252},   {RUSSIAN_CHARSET, 1251}, {EASTEUROPE_CHARSET, 1250},
                                      {GREEK_CHARSET, 1253},  {TURKISH_CHARSET, 1254}, {HEBREW_CHARSET, 1255},
                                      {ARABIC_CHARSET, 1256}, {BALTIC_CHARSET, 1257},  {VIETNAMESE_CHARSET, 1258},
                                      {THAI_CHARSET, 874},    {GB2312_CHARSET, 936},   {CHINESEBIG5_CHARSET, 950}};
  for (auto [charset, page] : both) {
    EXPECT_EQ(CharsetToCodePage(charset), page) << charset;
    EXPECT_EQ(CodePageToCharset(page), charset) << page;
  }
  EXPECT_EQ(CharsetToCodePage(SYMBOL_CHARSET), 0);
  EXPECT_EQ(CharsetToCodePage(DEFAULT_CHARSET), 0);
  EXPECT_EQ(CharsetToCodePage(99), 0);
  // OEM_CHARSET follows the system OEM page, 437 here and 866 after the call below, yet 437 maps
  // back to ANSI_CHARSET, so the mapping is not symmetric.
  EXPECT_EQ(CharsetToCodePage(OEM_CHARSET), 437);
  EXPECT_EQ(CodePageToCharset(437), ANSI_CHARSET);
  SetSystemCodePages(1251, 866);
  EXPECT_EQ(CharsetToCodePage(OEM_CHARSET), 866);
  // SystemCharset is derived from the new ANSI page, 1251.
  EXPECT_EQ(SystemCharset, RUSSIAN_CHARSET);
}

// With the fallback on, a Unicode-only language and a language whose charset is ANSI_CHARSET both
// take the system charset, here Russian; a specific charset such as Greek is kept.
TEST_F(LanguagesTest, CharsetFallsBackToTheSystemPage) {
  SetSystemCodePages(1251, 866);
  EXPECT_EQ(GetLocaleCharset(0x042B, true), RUSSIAN_CHARSET);  // Unicode-only language
  EXPECT_EQ(GetLocaleCharset(0x042B, false), ANSI_CHARSET);
  EXPECT_EQ(GetLocaleCharset(0x0409, true), RUSSIAN_CHARSET);  // ANSI_CHARSET itself falls back too
  EXPECT_EQ(GetLocaleCharset(0x0408, true), GREEK_CHARSET);
}

TEST_F(LanguagesTest, SystemCodePagesFromTheLocale) {
  struct Case {
    const char* locale;
    int ansi, oem;
    TLangId lang;
  };
  // In this table only the ru, uk and be names give 1251 and 866, while sr_RS@cyrillic gives 1252
  // and 437; @euro does not alter the language, a bare 'pt' still gets 0x0416, and C, POSIX, empty
  // and unknown names give 0.
  const Case cases[] = {
      {"ru_RU.UTF-8", 1251, 866, 0x0419}, {"uk_UA", 1251, 866, 0x0422},  {"be_BY.UTF-8", 1251, 866, 0x0423},
      {"ru", 1251, 866, 0x0419},          {"en_US.UTF-8", 1252, 437, 0x0409}, {"de_AT@euro", 1252, 437, 0x0C07},
      {"pt", 1252, 437, 0x0416},          {"sr_RS@cyrillic", 1252, 437, 0x0C1A}, {"C.UTF-8", 1252, 437, 0},
      {"POSIX", 1252, 437, 0},            {"", 1252, 437, 0},             {"xx_YY", 1252, 437, 0},
      // The C library's Serbian locale writes Cyrillic; its Latin form carries "@latin".
      {"sr_RS.UTF-8", 1252, 437, 0x0C1A}, {"sr_RS.UTF-8@latin", 1252, 437, 0x081A},
  };
  for (const auto& c : cases) {
    const TSystemCodePages pages = CodePagesForLocale(c.locale);
    EXPECT_EQ(pages.Ansi, c.ansi) << c.locale;
    EXPECT_EQ(pages.Oem, c.oem) << c.locale;
    EXPECT_EQ(LangIdFromLocaleName(c.locale), c.lang) << c.locale;
  }
}

TEST_F(LanguagesTest, EnvironmentDecidesInOrder) {
  const char* saved = std::getenv("LC_ALL");
  // The value is copied because setenv may overwrite the storage that getenv returned.
  const std::string keep = saved ? saved : "";
  setenv("LC_ALL", "ru_RU.UTF-8", 1);
  InitSystemCodePages();
  EXPECT_EQ(SystemCodePage, 1251);
  EXPECT_EQ(SystemOemCodePage, 866);
  EXPECT_EQ(SystemCharset, RUSSIAN_CHARSET);
  EXPECT_EQ(SystemLangId, 0x0419);
  // LANG_USER_DEFAULT resolves to the language read from LC_ALL.
  EXPECT_EQ(GetLocaleLanguageName(LANG_USER_DEFAULT), "Russian");
  SetSystemCodePages(1250, 852);  // the settings override what the locale said
  EXPECT_EQ(SystemCharset, EASTEUROPE_CHARSET);
  // Restoring LC_ALL and initialising again gives later tests the environment they started with.
  if (saved)
    setenv("LC_ALL", keep.c_str(), 1);
  else
    unsetenv("LC_ALL");
  InitSystemCodePages();
}

TEST_F(LanguagesTest, LanguageListIsSortedAndSkipsPrimaryOne) {
  const TLanguageManager manager;
  const auto& list = manager.GetLanguages();
  ASSERT_GT(list.size(), 100u);
  // Casting to unsigned char keeps std::tolower defined for bytes above 127.
  auto lower = [](std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
  };
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                             [&](const auto& a, const auto& b) { return lower(a.Name) < lower(b.Name); }));
  auto at = [&](const char* name) {
    return std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.Name == name; }) - list.begin();
  };
  // In byte order 'V' (0x56) would come before 'i' (0x69), so this catches a case-sensitive sort.
  EXPECT_LT(at("isiXhosa"), at("Vietnamese"));  // letter case does not order the list
  bool russian = false, puertoRico = false;
  for (const auto& e : list) {
    // Primary ids must stay within 2 to 54, so primary language 1 is left out.
    EXPECT_NE(PrimaryLangId(e.LangId), 1) << e.Name;  // no Arabic
    EXPECT_GE(PrimaryLangId(e.LangId), 2);
    EXPECT_LE(PrimaryLangId(e.LangId), 54) << e.Name;
    russian |= e.LangId == 0x0419 && e.Name == "Russian";
    puertoRico |= e.LangId == 0x500A;
  }
  EXPECT_TRUE(russian);
  EXPECT_TRUE(puertoRico);
  // Two calls must give the same manager before it is freed.
  EXPECT_EQ(GetLanguageManager(), GetLanguageManager());
  FreeLanguageManager();
}

}  // namespace
