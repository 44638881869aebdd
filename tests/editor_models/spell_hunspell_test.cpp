// The Hunspell driver through the program: English and Russian (code page 1251) paragraphs give
// exactly their misspelt words with sensible suggestions, user and session lexicons count, and
// the Hunspell dictionaries installed on the system are systems of their languages.
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/editor_models/spell_check_fixture.h"
#include "tests/support/fifo_guard.h"

namespace {

const char* const kEnglishDic = "/usr/share/hunspell/en_US.dic";
const char* const kRussianDic = "/usr/share/hunspell/ru_RU.dic";

class SpellHunspellTest : public ::testing::Test, public SpellCheckFixture {
 protected:
  void SetUp() override {
    if (!fs::exists(kEnglishDic) || !fs::exists(kRussianDic)) GTEST_SKIP() << "no Hunspell dictionaries";
    char* real = ::realpath(QM_HUNSPELL_DRIVER, nullptr);
    const std::string driver = real ? real : QM_HUNSPELL_DRIVER;
    std::free(real);
    WriteSystem("en.qsc", 1033, {kEnglishDic}, {}, driver);
    WriteSystem("ru.qsc", 1049, {kRussianDic}, {}, driver);
    Install("en.qsc;ru.qsc");
  }
};

// Code page 1251.
const std::string kKarova = "\xEA\xE0\xF0\xEE\xE2\xE0", kAshibka = "\xE0\xF8\xE8\xE1\xEA\xE0";
const std::string kKorova = "\xEA\xEE\xF0\xEE\xE2\xE0", kOshibka = "\xEE\xF8\xE8\xE1\xEA\xE0";

TEST_F(SpellHunspellTest, EnglishAndRussianParagraphsGiveExactlyTheirMisspeltWords) {
  const std::string russian = "{l1049}\xDD\xF2\xEE " + kKarova + " \xE8 " + kAshibka + ".{P}";
  FillPars({"{l1033}This sentence has a mispeled word and anothr one, don't you think?{P}", russian});
  Check();
  ASSERT_EQ(AskedWords(), (std::vector<std::string>{"mispeled", "anothr", kKarova, kAshibka}));
  EXPECT_EQ(Requests[0].Suggestions.front(), "misspelled");
  EXPECT_EQ(Requests[1].Suggestions.front(), "another");
  const auto has = [](const std::vector<std::string>& list, const std::string& w) {
    return std::find(list.begin(), list.end(), w) != list.end();
  };
  EXPECT_TRUE(has(Requests[2].Suggestions, kKorova));
  EXPECT_TRUE(has(Requests[3].Suggestions, kOshibka));
  for (const auto& r : Requests) EXPECT_LE(r.Suggestions.size(), 10u);  // SuggestQuality 1
  EXPECT_EQ(Messages(), std::vector<int32_t>{7760});
}

TEST_F(SpellHunspellTest, UserAndSessionLexiconsAcceptTheirWords) {
  TSpellCheckSystem* s = GetSpellCheckManager()->FindSystem(1033);
  ASSERT_NE(s, nullptr);
  const std::string user = (Root / "mine.txt").string();
  s->AddLexicon(user, 2);
  ASSERT_EQ(s->EditableLexicons.size(), 1u);
  IQuillmarSpellCheckDriver* d = s->DriverIntf;
  ASSERT_EQ(d->Vtbl->AddWord(d, s->Session, s->EditableLexicons[0].Handle, QM_SPELL_WORD_ACCEPT, "anothr", ""), 0);
  const int32_t temp = d->Vtbl->CreateTempLexicon(d, s->Session);
  ASSERT_GE(temp, 0);
  ASSERT_EQ(d->Vtbl->AddWord(d, s->Session, temp, QM_SPELL_WORD_REPLACE, "mispeled", "misspelled"), 0);
  FillPars({"{l1033}A mispeled word and anothr one.{P}"});
  Check();
  EXPECT_EQ(Text(), "A misspelled word and anothr one.");
  EXPECT_TRUE(Requests.empty());
  // The user dictionary is a plain word list.
  std::ifstream in(user);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "anothr");
  // The driver's buffers stay within the sizes given.
  char small[8];
  std::memset(small, 'x', sizeof small);
  EXPECT_GE(d->Vtbl->GetDriverDescription(d, small, int32_t(sizeof small)), 0);
  EXPECT_EQ(small[7], 0);
}

// Word lists that a description names but that are no regular files of a sane size: a FIFO, a
// device, a file of a gigabyte. Each is refused at once (message 7660), and the check goes on
// with the dictionary.
TEST_F(SpellHunspellTest, WordListsThatAreNoRegularFilesOfASaneSizeAreRefusedAtOnce) {
  const fs::path lex = Root / "SpellCheck" / "Lex";
  qmtest::TFifoGuard fifo((lex / "fifo.txt").string());
  ASSERT_TRUE(fifo.Made());
  fs::create_symlink("/dev/zero", lex / "zero.txt");
  std::ofstream(lex / "huge.txt").close();
  ASSERT_EQ(::truncate((lex / "huge.txt").c_str(), off_t(1) << 30), 0);  // sparse: no disk taken
  char* real = ::realpath(QM_HUNSPELL_DRIVER, nullptr);
  WriteSystem("en.qsc", 1033, {kEnglishDic, "fifo.txt", "zero.txt", "huge.txt"}, {}, real ? real : QM_HUNSPELL_DRIVER);
  std::free(real);
  Install("en.qsc");
  FillPars({"{l1033}A mispeled word.{P}"});
  Check();
  fifo.Stop();
  EXPECT_FALSE(fifo.Released()) << "the check waited on the FIFO";
  EXPECT_EQ(AskedWords(), std::vector<std::string>{"mispeled"});
  EXPECT_EQ(Messages(), (std::vector<int32_t>{7660, 7660, 7660, 7760}));
}

// A user dictionary is written through "<name>.new", made afresh: a link put there in advance
// leaves the file it points to as it was.
TEST_F(SpellHunspellTest, AUserDictionaryIsWrittenPastALinkInTheWayOfItsNewCopy) {
  const std::string user = (Root / "mine.txt").string();
  const fs::path victim = Root / "victim.txt";
  std::ofstream(victim, std::ios::binary) << "keep me\n";
  fs::create_symlink(victim, user + ".new");
  TSpellCheckSystem* s = GetSpellCheckManager()->FindSystem(1033);
  ASSERT_NE(s, nullptr);
  s->AddLexicon(user, 2);
  ASSERT_EQ(s->EditableLexicons.size(), 1u);
  IQuillmarSpellCheckDriver* d = s->DriverIntf;
  fs::create_symlink(victim, user + ".new");  // again, after the dictionary was made
  EXPECT_EQ(d->Vtbl->AddWord(d, s->Session, s->EditableLexicons[0].Handle, QM_SPELL_WORD_ACCEPT, "anothr", ""), 0);
  std::ifstream in(victim, std::ios::binary);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "keep me");
  std::ifstream mine(user, std::ios::binary);
  std::getline(mine, line);
  EXPECT_EQ(line, "anothr");
  EXPECT_FALSE(fs::is_symlink(user)) << "the dictionary is a file of its own";
}

// A private folder of installed dictionaries, with the Hunspell driver where the program keeps it.
class InstalledDictionariesTest : public ::testing::Test, public SpellCheckFixture {
 protected:
  InstalledDictionariesTest() {
    char* real = ::realpath(QM_HUNSPELL_DRIVER, nullptr);
    fs::create_symlink(real ? real : QM_HUNSPELL_DRIVER, Root / "SpellCheck" / "Bin" / "hunspell_driver.so");
    std::free(real);
    fs::create_directories(Dicts);
    fs::create_directories(Root / "more");
    Install("");
  }
  // A dictionary: its affix file's first line (none: no affix file) and its words.
  void WriteDictionary(const fs::path& folder, const std::string& name, const char* affixHead,
                       const std::vector<std::string>& words = {"hallo", "welt"}) {
    if (affixHead) std::ofstream(folder / (name + ".aff"), std::ios::binary) << affixHead << "\nTRY esianrtolcdugmphbyfvkwz\n";
    std::ofstream dic(folder / (name + ".dic"), std::ios::binary);
    dic << words.size() << "\n";
    for (const std::string& w : words) dic << w << "\n";
  }
  std::string Dic(const fs::path& folder, const std::string& name) const { return (folder / (name + ".dic")).string(); }

  fs::path Dicts = Root / "dicts";
  TScopedOverride<std::function<std::vector<std::string>()>> DictionaryFoldersInstalled{
      SpellCheckServices().DictionaryFolders,
      [this] { return std::vector<std::string>{Dicts.string() + "/", (Root / "more").string() + "/"}; }};
};

TEST_F(InstalledDictionariesTest, OneDictionaryALanguageTheFirstFolderAndTheLanguagesOwnNameFirst) {
  WriteDictionary(Dicts, "de_BE", "SET ISO8859-1");        // German too, by its language alone
  WriteDictionary(Dicts, "de_DE", "\xEF\xBB\xBFSET UTF-8");  // after a byte-order mark
  WriteDictionary(Dicts, "xx_YY", "SET UTF-8");            // no language
  WriteDictionary(Dicts, "fr_FR", nullptr);                // no affix file
  WriteDictionary(Dicts, "en_US-large", "# no SET line");  // a variant of a locale
  WriteDictionary(Root / "more", "de_DE", "SET UTF-8");
  WriteDictionary(Root / "more", "ru_RU", "SET KOI8-R");
  const std::vector<TInstalledDictionary> found = FindInstalledDictionaries(SpellCheckServices().DictionaryFolders());
  struct TWant {
    std::string Dictionary, Name;
    uint32_t Language;
    const char* Encoding;
  };
  const std::vector<TWant> want = {{Dic(Dicts, "de_DE"), "de_DE", 1031, "UTF-8"},
                                   {Dic(Dicts, "en_US-large"), "en_US-large", 1033, "ISO8859-1"},
                                   {Dic(Root / "more", "ru_RU"), "ru_RU", 1049, "KOI8-R"}};
  ASSERT_EQ(found.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(found[i].Dictionary, want[i].Dictionary);
    EXPECT_EQ(found[i].Name, want[i].Name);
    EXPECT_EQ(found[i].Language, want[i].Language) << want[i].Name;
    const std::string& dic = found[i].Dictionary;
    EXPECT_EQ(DictionaryEncoding(dic.substr(0, dic.size() - 4) + ".aff"), want[i].Encoding) << want[i].Name;
  }
}

// No description file is needed: the dictionary is the system of its language, described from its
// own files; one installed while the program runs is used by the next check; one that a listed
// system names is that system's.
TEST_F(InstalledDictionariesTest, InstalledDictionariesCheckTheirLanguagesAtOnce) {
  WriteDictionary(Dicts, "de_DE", "SET ISO8859-1", {"hallo", "welt", "gr\xFC\xDF" "e"});
  const std::vector<std::string_view> text = {"{l1031}hallo weltt gr\xFC\xDF" "e{P}", "{l1036}bonjour bonjourr{P}"};
  FillPars(text);
  Check();
  ASSERT_EQ(AskedWords(), (std::vector<std::string>{"weltt"}));
  EXPECT_EQ(Requests[0].Suggestions.front(), "welt");
  EXPECT_EQ(Requests[0].System->Description, "German (Germany)||Hunspell dictionary (ISO8859-1)");
  EXPECT_EQ(Messages(), (std::vector<int32_t>{7700, 7760}));  // no French yet

  WriteDictionary(Dicts, "fr_FR", "SET UTF-8", {"bonjour"});
  Requests.clear();
  Boxes.Boxes.clear();
  Renew();
  FillPars(text);
  Check();
  EXPECT_EQ(AskedWords(), (std::vector<std::string>{"weltt", "bonjourr"}));
  EXPECT_EQ(Messages(), std::vector<int32_t>{7760});

  WriteSystem("fr_FR.qsc", 1036, {"words.lex"});
  GetSpellCheckManager()->AddSystem("fr_FR.qsc");
  GetSpellCheckManager()->RefreshSystemList();
  std::vector<std::string> names;
  for (const auto& system : GetSpellCheckManager()->Systems) names.push_back(fs::path(system->FileName).filename());
  EXPECT_EQ(names, (std::vector<std::string>{"fr_FR.qsc", "de_DE.qsc"}));
}

// Every language the program writes in a Cyrillic page reaches the dictionary in that page, not
// only the few the driver once knew: Kazakh text is 1251, its dictionary UTF-8.
TEST_F(InstalledDictionariesTest, WordsReachTheDictionaryInTheCodePageOfTheirLanguage) {
  const std::string school = "\xD0\xBC\xD0\xB5\xD0\xBA\xD1\x82\xD0\xB5\xD0\xBF";  // UTF-8
  WriteDictionary(Dicts, "kk_KZ", "SET UTF-8", {school});
  const std::string word1251 = "\xEC\xE5\xEA\xF2\xE5\xEF";
  FillPars({"{l1087}" + word1251 + " " + word1251 + "\xEF{P}"});
  Check();
  EXPECT_EQ(AskedWords(), (std::vector<std::string>{word1251 + "\xEF"}));
}

// A user dictionary added to an installed dictionary's system is kept in the user's description of
// it, which the dictionary's system reads from then on; the dictionary itself is never written.
TEST_F(InstalledDictionariesTest, ChangedListsGoToTheUsersDescriptionNotTheDictionary) {
  WriteDictionary(Dicts, "de_DE", "SET ISO8859-1");
  const std::string before = [&] {
    std::ifstream in(Dic(Dicts, "de_DE"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  GetSpellCheckManager()->RefreshSystemList();
  TSpellCheckSystem* german = GetSpellCheckManager()->FindSystem(1031);
  ASSERT_NE(german, nullptr);
  const std::string user = (Root / "mine.txt").string();
  german->AddLexicon(user, 2);
  FreeSpellCheckGlobals();
  std::ifstream dic(Dic(Dicts, "de_DE"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(dic), {}), before);
  ASSERT_TRUE(fs::exists(Root / "SpellCheck" / "de_DE.qsc"));

  SC_Settings = new TSC_Settings;
  GetSpellCheckManager()->RefreshSystemList();
  german = GetSpellCheckManager()->FindSystem(1031);
  ASSERT_NE(german, nullptr);
  EXPECT_EQ(german->FileName, Folder() + "de_DE.qsc");
  ASSERT_EQ(german->FixedLexicons.size(), 1u);
  EXPECT_EQ(german->FixedLexicons[0].FileName, Dic(Dicts, "de_DE"));
  ASSERT_EQ(german->EditableLexicons.size(), 1u);
  EXPECT_EQ(german->EditableLexicons[0].FileName, user);
}

}  // namespace
