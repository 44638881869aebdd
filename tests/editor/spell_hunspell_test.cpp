// The Hunspell driver through the program: English and Russian (code page 1251) paragraphs give
// exactly their misspelt words with sensible suggestions, and user and session lexicons count.
#include <gtest/gtest.h>

#include "tests/editor/spell_check_fixture.h"

namespace {

// Dictionary paths. SetUp skips the tests when either file is missing.
const char* const kEnglishDic = "/usr/share/hunspell/en_US.dic";
const char* const kRussianDic = "/usr/share/hunspell/ru_RU.dic";

class SpellHunspellTest : public ::testing::Test, public SpellCheckFixture {
 protected:
  void SetUp() override {
    if (!fs::exists(kEnglishDic) || !fs::exists(kRussianDic)) GTEST_SKIP() << "no Hunspell dictionaries";
    // realpath with a null buffer allocates its result, which is freed below. If realpath fails,
    // the driver path is used as given.
    char* real = ::realpath(QM_HUNSPELL_DRIVER, nullptr);
    const std::string driver = real ? real : QM_HUNSPELL_DRIVER;
    std::free(real);
    // Each system file pairs a language id with a dictionary: 1033 with the English one and 1049
    // with the Russian one, both through the same driver. Install takes their names joined by ';'.
    WriteSystem("en.qsc", 1033, {kEnglishDic}, {}, driver);
    WriteSystem("ru.qsc", 1049, {kRussianDic}, {}, driver);
    Install("en.qsc;ru.qsc");
  }
};

// Code page 1251.
const std::string kKarova = "\xEA\xE0\xF0\xEE\xE2\xE0", kAshibka = "\xE0\xF8\xE8\xE1\xEA\xE0";
// Each differs from its misspelt counterpart above in one byte, and the suggestions must contain
// it.
const std::string kKorova = "\xEA\xEE\xF0\xEE\xE2\xE0", kOshibka = "\xEE\xF8\xE8\xE1\xEA\xE0";

TEST_F(SpellHunspellTest, EnglishAndRussianParagraphsGiveExactlyTheirMisspeltWords) {
  // The {l…} marks give the paragraphs the ids 1033 and 1049, the same ids the two systems were
  // written with.
  const std::string russian = "{l1049}\xDD\xF2\xEE " + kKarova + " \xE8 " + kAshibka + ".{P}";
  FillPars({"{l1033}This sentence has a mispeled word and anothr one, don't you think?{P}", russian});
  Check();
  // Words are asked in text order, the English paragraph's first. "don't" and the other words are
  // accepted.
  ASSERT_EQ(AskedWords(), (std::vector<std::string>{"mispeled", "anothr", kKarova, kAshibka}));
  EXPECT_EQ(Requests[0].Suggestions.front(), "misspelled");
  EXPECT_EQ(Requests[1].Suggestions.front(), "another");
  const auto has = [](const std::vector<std::string>& list, const std::string& w) {
    return std::find(list.begin(), list.end(), w) != list.end();
  };
  EXPECT_TRUE(has(Requests[2].Suggestions, kKorova));
  EXPECT_TRUE(has(Requests[3].Suggestions, kOshibka));
  // No request may carry more than ten suggestions.
  for (const auto& r : Requests) EXPECT_LE(r.Suggestions.size(), 10u);  // SuggestQuality 1
  // Exactly one message, 7760, follows the check.
  EXPECT_EQ(Messages(), std::vector<int32_t>{7760});
}

TEST_F(SpellHunspellTest, UserAndSessionLexiconsAcceptTheirWords) {
  TSpellCheckSystem* s = GetSpellCheckManager()->FindSystem(1033);
  ASSERT_NE(s, nullptr);
  const std::string user = (Root / "mine.txt").string();
  // The user word list becomes the system's only editable lexicon.
  s->AddLexicon(user, 2);
  ASSERT_EQ(s->EditableLexicons.size(), 1u);
  IQuillmarSpellCheckDriver* d = s->DriverIntf;
  // Accepts "anothr" into the user lexicon; 0 is the result the test expects from AddWord.
  ASSERT_EQ(d->Vtbl->AddWord(d, s->Session, s->EditableLexicons[0].Handle, QM_SPELL_WORD_ACCEPT, "anothr", ""), 0);
  const int32_t temp = d->Vtbl->CreateTempLexicon(d, s->Session);
  ASSERT_GE(temp, 0);
  // The replacement in the session lexicon makes the check change the word without asking.
  // Together with the accepted word, this leaves no request.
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
  // The buffer is filled with 'x' so that a missing terminator shows in the last byte.
  std::memset(small, 'x', sizeof small);
  // The call is given 8 bytes, and its description must end with a terminator in the last one.
  EXPECT_GE(d->Vtbl->GetDriverDescription(d, small, int32_t(sizeof small)), 0);
  EXPECT_EQ(small[7], 0);
}

}  // namespace
