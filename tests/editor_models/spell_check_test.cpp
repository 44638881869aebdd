// The spell checker with the test driver: the list of systems, the choice of a system for a
// language, loading drivers and lexicons (packed ones too), the word walk over a document, doubled
// words, Autocorrect All, the order of the two passes and the undo of the corrections.
#include <gtest/gtest.h>
#include <zlib.h>

#include "foundation/compression.h"
#include "document/undo.h"
#include "tests/editor_models/spell_check_fixture.h"

namespace {

// Each test gets a fresh fixture: a new temporary folder, newly loaded driver and fresh global
// settings.
class SpellCheckTest : public ::testing::Test, public SpellCheckFixture {};

using Strings = std::vector<std::string>;
using Ids = std::vector<int32_t>;

TEST(SpellCheckSettings, SystemListDropsEmptyEntriesAndRepeatsOfAnyCase) {
  struct TCase {
    const char* Text;
    Strings Expected;
    const char* Saved;
  };
  // In the first case "A.QSC" repeats "a.qsc" in another case and is dropped, keeping the first
  // spelling. In the third, "one.qsc" differs as a whole string from "/x/One.qsc" and stays, while
  // "/x/one.qsc" matches the first entry and goes. The saved form puts ";" after every entry, so
  // an empty list saves as "".
  const TCase cases[] = {
      {"a.qsc;;b.qsc;A.QSC", {"a.qsc", "b.qsc"}, "a.qsc;b.qsc;"},
      {";;", {}, ""},
      {"/x/One.qsc;one.qsc;/x/one.qsc", {"/x/One.qsc", "one.qsc"}, "/x/One.qsc;one.qsc;"},
  };
  for (const TCase& c : cases) {
    TSC_Settings s;
    s.SetSystemList(c.Text);
    EXPECT_EQ(s.Systems, c.Expected) << c.Text;
    EXPECT_EQ(s.GetSystemList(), c.Saved) << c.Text;
  }
}

// Another run (the install switch) adds to the stored list while this one runs: what it added
// joins, while what this run removed stays out and nothing is listed twice.
TEST_F(SpellCheckTest, SystemsRegisteredWhileTheProgramRunsJoinTheList) {
  WriteSystem("us.qsc", 1033);
  WriteSystem("ru.qsc", 1049);
  Install("us.qsc;old.qsc");
  std::string stored = "us.qsc;old.qsc;";
  // The reader captures stored by reference, so the text appended later is what the check sees.
  TScopedOverride<std::function<bool(std::string&)>> reader(SpellCheckServices().StoredSystemList, [&](std::string& list) {
    list = stored;
    return true;
  });
  TakeNewlyStoredSystems();  // the start-up's look
  EXPECT_EQ(SC_Settings->Systems, (Strings{"us.qsc", "old.qsc"}));
  // Index 1 is old.qsc, which this run now treats as removed.
  GetSpellCheckManager()->RemoveSystem(1);
  EXPECT_EQ(GetSpellCheckManager()->FindSystem(1049), nullptr);
  // The stored list gains an empty entry, the new ru.qsc and US.QSC, a repeat of us.qsc in another
  // case. After the check the list holds us.qsc and the new ru.qsc only.
  stored += ";ru.qsc;US.QSC";
  FillPars({"{l1049}abc{P}"});
  Check();
  EXPECT_EQ(SC_Settings->Systems, (Strings{"us.qsc", "ru.qsc"}));
  ASSERT_EQ(GetSpellCheckManager()->Systems.size(), 2u);
  EXPECT_EQ(LogLines("CheckText 1049 "), Strings{"abc"});
  EXPECT_EQ(Messages(), Ids{7760});
}

TEST_F(SpellCheckTest, TheLastExactSystemWinsElseTheFirstOfTheSamePrimaryLanguage) {
  WriteSystem("us1.qsc", 1033);
  WriteSystem("us2.qsc", 1033);
  WriteSystem("gb.qsc", 2057);
  WriteSystem("au.qsc", 3081);
  Install("gb.qsc;us1.qsc;us2.qsc;au.qsc");
  struct TCase {
    uint32_t Language;
    const char* Expected;  // null: none
  };
  // For 1033 both us1 and us2 match exactly, and the later us2 wins. 3081 matches au.qsc exactly.
  // 4105 has no exact system, so gb.qsc, listed first among the same primary language, is chosen.
  // 1049 has nothing.
  for (const TCase c : {TCase{1033, "us2.qsc"}, TCase{3081, "au.qsc"}, TCase{4105, "gb.qsc"}, TCase{1049, nullptr}}) {
    TSpellCheckSystem* s = GetSpellCheckManager()->FindSystem(c.Language);
    if (!c.Expected) {
      EXPECT_EQ(s, nullptr) << c.Language;
      continue;
    }
    ASSERT_NE(s, nullptr) << c.Language;
    EXPECT_EQ(fs::path(s->FileName).filename(), c.Expected) << c.Language;
    EXPECT_TRUE(s->DriverLoaded);
    EXPECT_EQ(s->FileName, Folder() + c.Expected);  // resolved against the systems folder
  }
  EXPECT_EQ(Messages(), Ids{});
}

TEST_F(SpellCheckTest, AnUnreadableSystemAsksAndNoRemovesItFromTheListAndTheManager) {
  WriteSystem("us.qsc", 1033);
  Install("missing.qsc;us.qsc;gone.qsc");
  // From the last system back: "gone" is asked about and dropped, "us" fits.
  Boxes.Answers = {TMsgAnswer::Ok /* 210 */, TMsgAnswer::No};
  // The search runs back from gone.qsc (message 210, then 7680 answered No, so it is dropped) to
  // us.qsc, which fits. It stops there, so missing.qsc is never read.
  EXPECT_NE(GetSpellCheckManager()->FindSystem(1033), nullptr);
  EXPECT_EQ(Messages(), (Ids{210, 7680}));
  EXPECT_EQ(SC_Settings->Systems, (Strings{"missing.qsc", "us.qsc"}));
  // Yes keeps it for another attempt.
  Boxes.Boxes.clear();
  Boxes.Answers = {TMsgAnswer::Ok, TMsgAnswer::Yes};
  // 1049 matches nothing, so the search reaches missing.qsc. The same two messages come, and Yes
  // keeps it in both the list and the manager.
  EXPECT_EQ(GetSpellCheckManager()->FindSystem(1049), nullptr);
  EXPECT_EQ(Messages(), (Ids{210, 7680}));
  EXPECT_EQ(SC_Settings->Systems, (Strings{"missing.qsc", "us.qsc"}));
  EXPECT_EQ(GetSpellCheckManager()->Systems.size(), 2u);
}

TEST_F(SpellCheckTest, DriverLoadFailuresShowTheirMessagesAndLeaveTheSystemUnloaded) {
  fs::copy_file(QM_TEST_SPELL_NOINTERFACE, Root / "SpellCheck" / "Bin" / "nointerface.so");
  // A plain text file with a library's name, so loading it fails.
  std::ofstream(Root / "SpellCheck" / "Bin" / "plain.so") << "not a library";
  struct TCase {
    const char* Name;
    std::string Driver;
    const char* Config;
    Ids Expected;
  };
  const TCase cases[] = {
      {"a file that is no library", "plain.so", "", {7600}},
      {"a missing library", "absent.so", "", {7600}},
      {"a library without the export", "nointerface.so", "", {7620}},
      {"another interface version", "", "version=1", {7640, 7620}},
      {"no session", "", "failsession=1", {7620}},
  };
  // Each case rescripts the driver, rewrites the description with the case's driver and
  // reinstalls, so a failure in one case cannot carry into the next. An empty Driver means the
  // test driver itself.
  for (const TCase& c : cases) {
    Boxes.Boxes.clear();
    Configure(c.Config);
    WriteSystem("s.qsc", 1033, {"words.lex"}, {}, c.Driver);
    Install("s.qsc");
    TSpellCheckSystem& s = *GetSpellCheckManager()->Systems[0];
    EXPECT_FALSE(s.LoadDriver()) << c.Name;
    EXPECT_FALSE(s.DriverLoaded) << c.Name;
    EXPECT_EQ(s.Library, nullptr) << c.Name;
    EXPECT_EQ(Messages(), c.Expected) << c.Name;
  }
  // The driver was given back when its session could not be had.
  EXPECT_EQ(LogLines("Release").size(), 1u);
}

TEST_F(SpellCheckTest, TheSessionGetsTheOptionsAndEveryLexiconInOrder) {
  WriteLexicon("user.dic", {"zebra"});
  WriteSystem("s.qsc", 1033, {"words.lex"}, {"user.dic"});
  Install("s.qsc");
  Options.Options.SpellCheck.SuggestQuality = 2;
  TSpellCheckSystem* s = GetSpellCheckManager()->FindSystem(1033);
  ASSERT_NE(s, nullptr);
  // 446 is the Flags value 0x01BE and 2 is SuggestQuality, read when the driver is first loaded by
  // FindSystem.
  EXPECT_EQ(LogLines("SetOptions "), Strings{"446 2"});
  // Fixed lexicons open before editable ones, each resolved under the Lex subfolder.
  EXPECT_EQ(LogLines("OpenLexicon "), (Strings{Folder() + "Lex/words.lex", Folder() + "Lex/user.dic"}));
  EXPECT_GE(s->FixedLexicons[0].Handle, 0);
  EXPECT_GE(s->EditableLexicons[0].Handle, 0);
  // Unload closes the session, logged once, and resets Session to -1.
  s->Unload();
  EXPECT_EQ(LogLines("CloseSession ").size(), 1u);
  EXPECT_EQ(s->Session, -1);
}

TEST_F(SpellCheckTest, ALexiconThatFailsToOpenIsKeptOnYesAndDroppedOnNo) {
  WriteLexicon("bad1.dic", {"x"});
  WriteLexicon("bad2.dic", {"y"});
  WriteLexicon("good.dic", {"z"});
  WriteSystem("s.qsc", 1033, {"words.lex"}, {"bad1.dic", "bad2.dic", "good.dic"});
  Configure("failopen=bad");
  Install("s.qsc");
  // The driver fails to open bad1.dic and bad2.dic. The first failure is answered No and dropped.
  // The second is answered Yes and kept with a negative handle, and the change marks the system
  // Modified.
  Boxes.Answers = {TMsgAnswer::No, TMsgAnswer::Yes};
  TSpellCheckSystem& s = *GetSpellCheckManager()->Systems[0];
  ASSERT_TRUE(s.LoadDriver());
  EXPECT_EQ(Messages(), (Ids{7660, 7660}));
  ASSERT_EQ(s.EditableLexicons.size(), 2u);
  EXPECT_EQ(s.EditableLexicons[0].FileName, "bad2.dic");  // took the dropped entry's index
  EXPECT_LT(s.EditableLexicons[0].Handle, 0);
  EXPECT_GE(s.EditableLexicons[1].Handle, 0);
  EXPECT_TRUE(s.Modified);
  // The change is written back when the system goes.
  FreeSpellCheckGlobals();
  std::ifstream in(Root / "SpellCheck" / "s.qsc");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[Editable Lexicons]\r\nCount=2\r\nLexicon1=bad2.dic\r\nLexicon2=good.dic\r\n"), std::string::npos)
      << text;
}

TEST_F(SpellCheckTest, APackedLexiconIsInflatedToATemporaryCopyThatGoesOnUnload) {
  const std::string words = "alpha\nbeta\n";
  // A packed lexicon is these four tag bytes followed by zlib data.
  std::vector<uint8_t> packed = {0x01, 0x4C, 0xE5, 0xBF};
  const std::vector<uint8_t> z = ZCompressBuffer(words.data(), words.size());
  packed.insert(packed.end(), z.begin(), z.end());
  std::ofstream(Root / "SpellCheck" / "Lex" / "packed.lex", std::ios::binary)
      .write(reinterpret_cast<const char*>(packed.data()), std::streamsize(packed.size()));
  // A tag followed by damaged data is opened as it is.
  std::ofstream(Root / "SpellCheck" / "Lex" / "broken.lex", std::ios::binary).write("\x01\x4C\xE5\xBFnot zlib", 12);
  WriteSystem("s.qsc", 1033, {"packed.lex", "words.lex", "broken.lex"});
  Install("s.qsc");
  TSpellCheckSystem& s = *GetSpellCheckManager()->Systems[0];
  ASSERT_TRUE(s.LoadDriver());
  ASSERT_EQ(s.TempFiles.size(), 1u);
  const std::string copy = s.TempFiles[0];
  // The inflated copy is opened in place of packed.lex, in the same order, and only packed.lex
  // produces a temporary copy.
  EXPECT_EQ(LogLines("OpenLexicon "),
            (Strings{copy, Folder() + "Lex/words.lex", Folder() + "Lex/broken.lex"}));
  std::ifstream in(copy, std::ios::binary);
  const std::string inflated((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(inflated, words);
  // Unload deletes the temporary copy and empties TempFiles, while the packed original stays.
  s.Unload();
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(s.TempFiles.empty());
  EXPECT_TRUE(fs::exists(Root / "SpellCheck" / "Lex" / "packed.lex"));
}

TEST_F(SpellCheckTest, AFailedWriteBackIsReportedNotFatal) {
  // A regular file where a folder is expected, so writing a description beneath it has to fail.
  std::ofstream(Root / "notafolder") << "x";
  WriteSystem("s.qsc", 1033);
  Install("s.qsc");
  TSpellCheckSystem& s = *GetSpellCheckManager()->Systems[0];
  ASSERT_TRUE(s.ReadDescription());
  s.FileName = (Root / "notafolder" / "s.qsc").string();
  s.Modified = true;
  TScopedOverride folders(SpellCheckServices().SystemFolders,
                          [this] { return std::vector<std::string>{(Root / "notafolder").string() + "/"}; });
  // The failure returns false with message 240 and leaves Modified set, instead of aborting the
  // test.
  EXPECT_FALSE(s.WriteDescription());
  EXPECT_TRUE(s.Modified);
  EXPECT_EQ(Messages(), Ids{240});
}

// The walk over a document: which words reach the driver, and which the dialog is asked about.
TEST_F(SpellCheckTest, TheWalkChecksEveryKindOfWordOnce) {
  WriteSystem("s.qsc", 1033);
  Install("s.qsc");
  struct TCase {
    const char* Name;
    std::vector<std::string_view> Pars;
    uint16_t Flags;
    Strings Checked, Asked;
  };
  // fox and dog are in the lexicon, so they are checked but not asked about. The empty paragraph
  // and the parentheses add no words. Relative to 0x01BE, 0x03BE adds bit 9 (0x200) and 0x01AE
  // clears bit 4 (0x10). Single letters directly before "." or ")" are not checked at all.
  const TCase cases[] = {
      {"punctuation and paragraph ends",
       {"{l1033}quik, brwn fox.{P}", "{l1033}lazzy{P}", "{l1033}{P}", "{l1033}(dog){P}"},
       0x01BE,
       {"quik", "brwn", "fox", "lazzy", "dog"},
       {"quik", "brwn", "lazzy"}},
      {"apostrophes 145, 146 and 96", {"{l1033}don\x91t{P}", "{l1033}don\x92t{P}", "{l1033}don`t{P}"}, 0x01BE,
       {"don't", "don't", "don't"}, {}},
      {"hyphens split words without bit 9", {"{l1033}well-known x-ray{P}"}, 0x01BE,
       {"well", "known", "x", "ray"}, {"x"}},
      {"hyphens join words with bit 9", {"{l1033}well-known fox{P}"}, 0x03BE, {"well-known", "fox"}, {}},
      {"an address is skipped with bit 4", {"{l1033}see www.example.com now{P}"}, 0x01BE, {"see", "now"}, {}},
      {"an address is words without bit 4", {"{l1033}see www.example.com now{P}"}, 0x01AE,
       {"see", "www", "example", "com", "now"}, {}},
      {"a single letter before \".\" or \")\"", {"{l1033}a) b. c d{P}"}, 0x01BE, {"c", "d"}, {}},
      {"words directly before punctuation at the paragraph end", {"{l1033}fox!{P}", "{l1033}dog{P}"}, 0x01BE,
       {"fox", "dog"}, {}},
  };
  // Each case gets a new document and a reset driver log, dialog record and message record. Every
  // case ends with the closing message 7760.
  for (const TCase& c : cases) {
    Renew();
    FillPars(c.Pars);
    Options.Options.SpellCheck.Flags = c.Flags;
    Configure("");
    Requests.clear();
    Boxes.Boxes.clear();
    GetSpellCheckManager()->UnloadAll();  // the next load hands the flags over
    Check();
    EXPECT_EQ(Checked(), c.Checked) << c.Name;
    EXPECT_EQ(AskedWords(), c.Asked) << c.Name;
    EXPECT_EQ(Messages(), Ids{7760}) << c.Name;
  }
  // The word finder's own setting is back as it was.
  EXPECT_TRUE(Options.Options.Edit.TreatURLsAsWords);
}

TEST_F(SpellCheckTest, TheDialogGetsTheDriversSuggestionsAndItsReplacementIsTyped) {
  WriteSystem("s.qsc", 1033);
  Install("s.qsc");
  FillPars({"{l1033}the quik fox{P}"});
  Answers = {{scaReplace, "quick"}};
  Check();
  ASSERT_EQ(Requests.size(), 1u);
  EXPECT_EQ(Requests[0].Mode, swmNormal);
  EXPECT_EQ(Requests[0].Suggestions, Strings{"quick"});
  EXPECT_EQ(Requests[0].Proposed, "quick");
  // "quik" begins at index 4 of "the quik fox" and is 4 characters long.
  EXPECT_EQ(Requests[0].Span.Start.Pos, 4);
  EXPECT_EQ(Requests[0].Span.Length, 4);
  EXPECT_EQ(Text(), "the quick fox");
  EXPECT_EQ(Messages(), Ids{7760});
  // The closing message's first argument is the number of corrections, here one.
  EXPECT_EQ(Boxes.Boxes.back().Args.at(0), "1");
  // The corrected word keeps its language.
  EXPECT_EQ(FormatAt(0, 5)[caLanguage], 1033);
}

TEST_F(SpellCheckTest, AReplaceEntryOfTheDriverIsTypedWithoutAsking) {
  // The lexicon entry "teh=>the" makes the driver hand back a replacement, which is typed without
  // the dialog.
  WriteLexicon("words.lex", {"the", "teh=>the"});
  WriteSystem("s.qsc", 1033);
  Install("s.qsc");
  FillPars({"{l1033}teh teh{P}"});
  // Bit 8 (0x100) is cleared, so the "the the" left by the two replacements is not offered as a
  // doubled word.
  Options.Options.SpellCheck.Flags = 0x00BE;  // no doubled words
  Check();
  EXPECT_EQ(Text(), "the the");
  EXPECT_TRUE(Requests.empty());
}

TEST_F(SpellCheckTest, DoubledWordsAreOfferedAsOneWord) {
  WriteSystem("s.qsc", 1033);
  Install("s.qsc");
  struct TCase {
    const char* Name;
    std::string_view Par;
    uint16_t Flags;
    TAnswer Answer;
    const char* Result;
    size_t Asked;
  };
  const TCase cases[] = {
      {"replaced by the proposed word", "{l1033}the the fox{P}", 0x01BE, {scaReplace, "the"}, "the fox", 1},
      {"kept", "{l1033}the the fox{P}", 0x01BE, {scaKeep, ""}, "the the fox", 1},
      {"another case counts without bit 5", "{l1033}The the fox{P}", 0x019E, {scaReplace, "The"}, "The fox", 1},
      {"not without bit 8", "{l1033}the the fox{P}", 0x00BE, {scaReplace, "the"}, "the the fox", 0},
      {"not across punctuation", "{l1033}the, the fox{P}", 0x01BE, {scaReplace, "the"}, "the, the fox", 0},
  };
  for (const TCase& c : cases) {
    Renew();
    FillPars({c.Par});
    Options.Options.SpellCheck.Flags = c.Flags;
    // The lexicon is rewritten after UnloadAll, so the next load reads "The" as well and only the
    // doubling is asked about.
    GetSpellCheckManager()->UnloadAll();
    WriteLexicon("words.lex", {"the", "The", "fox"});
    Requests.clear();
    Answers = {c.Answer};
    Check();
    EXPECT_EQ(Text(), c.Result) << c.Name;
    ASSERT_EQ(Requests.size(), c.Asked) << c.Name;
    if (c.Asked) {
      // A doubled pair is offered once, as a span starting at the first word, with one suggestion.
      // 0x019E clears bit 5 (0x20), so "The the" counts as doubled despite the case.
      EXPECT_EQ(Requests[0].Mode, swmDoubled) << c.Name;
      EXPECT_EQ(Requests[0].Span.Start.Pos, 0) << c.Name;
      EXPECT_EQ(Requests[0].Suggestions.size(), 1u) << c.Name;
    }
  }
}

TEST_F(SpellCheckTest, AutocorrectAllTakesTheFirstSuggestionForTheRestOfTheRunOnly) {
  WriteSystem("s.qsc", 1033);
  Install("s.qsc");
  FillPars({"{l1033}quik brwn fox{P}", "{l1033}lazzy zzzz quik{P}"});
  // The first answer replaces "quik" and switches Autocorrect All on for what remains of this run.
  Answers = {{scaReplace, "quick", true}};
  Check();
  // "zzzz" has no suggestion: it stays as it is.
  EXPECT_EQ(Text(), "quick brown fox/lazy zzzz quick");
  EXPECT_EQ(Requests.size(), 1u);
  EXPECT_EQ(Boxes.Boxes.back().Args.at(0), "4");
  // The next run asks again.
  Renew();
  FillPars({"{l1033}brwn{P}"});
  Requests.clear();
  // The flag does not carry into a new run, so "brwn" is asked about again.
  Check();
  EXPECT_EQ(AskedWords(), Strings{"brwn"});
}

TEST_F(SpellCheckTest, FromTheCaretTheCheckRunsToTheEndThenFromTheStart) {
  WriteSystem("s.qsc", 1033);
  Install("s.qsc");
  struct TCase {
    const char* Name;
    int32_t Par, Pos;
    Strings Asked;
  };
  // From paragraph 1 the walk finishes the document, then wraps to the start. Position 7 lies
  // inside "brwn" (indexes 5 to 8), so the walk starts at that word's beginning and reaches "quik"
  // only after wrapping.
  const TCase cases[] = {
      {"caret at a paragraph's start", 1, 0, {"lazzy", "jumpz", "quik", "brwn"}},
      {"caret inside a word", 0, 7, {"brwn", "lazzy", "jumpz", "quik"}},
      {"caret at the start", 0, 0, {"quik", "brwn", "lazzy", "jumpz"}},
  };
  for (const TCase& c : cases) {
    Renew();
    FillPars({"{l1033}quik brwn{P}", "{l1033}lazzy jumpz{P}"});
    PlaceCaret(c.Par, c.Pos);
    Requests.clear();
    Check();
    EXPECT_EQ(AskedWords(), c.Asked) << c.Name;
  }
}

TEST_F(SpellCheckTest, ASelectionIsCheckedAloneWidenedToWholeWords) {
  WriteSystem("s.qsc", 1033);
  Install("s.qsc");
  FillPars({"{l1033}quik brwn lazzy jumpz{P}"});
  // Only words the selection touches are checked, each taken whole. quik and jumpz lie outside it
  // and are not asked about.
  Doc->SetSelection(0, 6, 0, 11);  // "wn la"
  Check();
  EXPECT_EQ(AskedWords(), (Strings{"brwn", "lazzy"}));
}

TEST_F(SpellCheckTest, ThreeCorrectionsGoWithOneUndo) {
  WriteSystem("s.qsc", 1033);
  Install("s.qsc");
  FillPars({"{l1033}quik brwn fox{P}", "{l1033}lazzy dog{P}"});
  const std::string before = Text();
  Answers = {{scaReplace, "quick"}, {scaReplace, "brown"}, {scaReplace, "lazy"}};
  Check();
  EXPECT_EQ(Text(), "quick brown fox/lazy dog");
  const int32_t last = History().GetCurrent();
  ASSERT_GE(last, 2);
  // Each correction is its own operation with name code 540. The first is not joined to the
  // previous one and the last is, so one Undo takes back all three and one Redo brings them back.
  for (int32_t i = last - 2; i <= last; ++i) EXPECT_EQ(History().GetOperation(i)->NameCode, 540);
  EXPECT_EQ(History().GetOperation(last - 2)->JoinedToPrevious, 0);
  EXPECT_NE(History().GetOperation(last)->JoinedToPrevious, 0);
  History().Undo();
  EXPECT_EQ(Text(), before);
  History().Redo();
  EXPECT_EQ(Text(), "quick brown fox/lazy dog");
}

TEST_F(SpellCheckTest, StopEndsTheCheckWithoutTheClosingMessage) {
  WriteSystem("s.qsc", 1033);
  Install("s.qsc");
  FillPars({"{l1033}quik brwn{P}"});
  // Stop ends the walk at once: "brwn" is never asked about and no closing message is shown.
  Answers = {{scaStop, ""}};
  Check();
  EXPECT_EQ(AskedWords(), Strings{"quik"});
  EXPECT_EQ(Messages(), Ids{});
}

TEST_F(SpellCheckTest, UncodedTextEndsWith7770AndTheChosenLanguageIsAppliedAndChecked) {
  WriteSystem("s.qsc", 1033);
  Install("s.qsc");
  struct TChoice {
    uint32_t Language;
    uint8_t Mode;
    std::string Caption;
    int32_t Help;
  };
  std::vector<TChoice> choices;
  bool choose = false;
  // The chooser records each call and sets 1033. Its return value, choose, decides whether the
  // language is applied.
  TScopedOverride chooser(SpellCheckServices().ChooseLanguage,
                          [&](uint32_t& lang, uint8_t mode, const std::string& caption, int32_t help) {
                            choices.push_back({lang, mode, caption, help});
                            lang = 1033;
                            return choose;
                          });
  FillPars({"{l1024}quik fox{P}", "{l1024}dog{P}"});
  // Text marked 1024 stops the check with 7770 and one language prompt. Declined, the prompt
  // leaves the text unchecked and unchanged.
  Check();
  EXPECT_EQ(Messages(), Ids{7770});
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_EQ(choices[0].Mode, 2);
  EXPECT_EQ(choices[0].Caption, "Language Coding");
  EXPECT_EQ(choices[0].Help, 16000);
  EXPECT_TRUE(Checked().empty());
  EXPECT_EQ(Text(), "quik fox/dog");

  // On OK the whole document takes the language and is checked.
  Boxes.Boxes.clear();
  choose = true;
  // Accepted, the prompt gives the whole document 1033, so all three words are checked and the run
  // ends with 7760.
  Check();
  EXPECT_EQ(Messages(), (Ids{7770, 7760}));
  EXPECT_EQ(FormatAt(1, 0)[caLanguage], 1033);
  EXPECT_EQ(Checked(), (Strings{"quik", "fox", "dog"}));
}

TEST_F(SpellCheckTest, SomeUncodedWordsAreNamedInTheClosingMessage) {
  WriteSystem("s.qsc", 1033);
  Install("s.qsc");
  FillPars({"{l1033}fox {l1024}quik{P}"});
  Check();
  ASSERT_EQ(Messages(), Ids{7760});
  // When only part of the text lacks a language, the check runs on and the closing message's
  // second argument carries the caution.
  EXPECT_NE(Boxes.Boxes[0].Args.at(1).find("Caution! All text fragments"), std::string::npos);
}

TEST_F(SpellCheckTest, ALanguageWithoutASystemIsReportedOnceAndItsWordsSkipped) {
  WriteSystem("s.qsc", 1033);
  Install("s.qsc");
  FillPars({"{l1031}quik brwn{P}", "{l1033}lazzy{P}", "{l1031}dgo{P}"});
  Check();
  // Two paragraphs are marked 1031, which has no system, yet the warning 7700 comes only once.
  // Their words are skipped, and only lazzy, in 1033, is asked about.
  EXPECT_EQ(Messages(), (Ids{7700, 7760}));
  EXPECT_NE(Boxes.Boxes[0].Args.at(0).find("German"), std::string::npos) << Boxes.Boxes[0].Args[0];
  EXPECT_EQ(Boxes.Boxes[0].Kind, TMsgKind::Warning);
  EXPECT_EQ(AskedWords(), Strings{"lazzy"});
}

TEST_F(SpellCheckTest, ADriverErrorIsReportedAndStopsTheCheck) {
  WriteSystem("s.qsc", 1033);
  Install("s.qsc");
  FillPars({"{l1033}fox quik brwn{P}"});
  Configure("failcheck=1");
  Check();
  // The driver's error code, -9, is passed as the message's only argument. The check ends before
  // any dialog and without the closing message.
  EXPECT_EQ(Messages(), Ids{7780});
  EXPECT_EQ(Boxes.Boxes[0].Args, std::vector<std::string>{"-9"});
  EXPECT_TRUE(Requests.empty());
}

TEST_F(SpellCheckTest, TheSessionLexiconIsClosedAtTheEndOfEachRun) {
  WriteSystem("s.qsc", 1033);
  Install("s.qsc");
  FillPars({"{l1033}quik quik{P}"});
  // Bit 8 is cleared so "quik quik" is not offered as a doubled word.
  Options.Options.SpellCheck.Flags = 0x00BE;
  // The dialog's Ignore All: the word goes into the session-only lexicon.
  TScopedOverride dialog(SpellCheckServices().ShowSpellCheckDialog,
                         [this](const TSpellCheckWordRequest& r, std::string&) {
                           Requests.push_back(r);
                           TSpellCheckSystem& s = *r.System;
                           IQuillmarSpellCheckDriver* d = s.DriverIntf;
                           // The session lexicon is created on first use. The added word makes the
                           // second "quik" of the same run pass without asking.
                           if (s.TempLexicon < 0) s.TempLexicon = d->Vtbl->CreateTempLexicon(d, s.Session);
                           d->Vtbl->AddWord(d, s.Session, s.TempLexicon, QM_SPELL_WORD_ACCEPT, r.Word.c_str(), "");
                           return int(scaKeep);
                         });
  Check();
  EXPECT_EQ(AskedWords(), Strings{"quik"});
  TSpellCheckSystem& s = *GetSpellCheckManager()->Systems[0];
  // At the end of the run the session lexicon is closed once and TempLexicon goes back to -1, so
  // the next run asks about "quik" again.
  EXPECT_EQ(s.TempLexicon, -1);
  EXPECT_EQ(LogLines("CloseLexicon ").size(), 1u);
  Requests.clear();
  Check();
  EXPECT_EQ(AskedWords(), Strings{"quik"});
}

}  // namespace
