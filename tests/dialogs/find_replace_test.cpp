// The find and replace window's actions on a document: successive finds, replace next, replace
// all with its messages, the histories, and the commands that open the window first. The Qt
// window itself: tests/dialogs_qt/find_replace_form_test.cpp.
#include "dialogs/find_replace.h"

#include <gtest/gtest.h>

#include "platform/charsets.h"
#include "platform/codepage.h"
#include "foundation/dialog_services.h"
#include "foundation/languages.h"
#include "foundation/services.h"
#include "editor/command_ids.h"
#include "tests/dialogs/find_replace_fixture.h"

namespace {

TEST_F(FindReplaceTest, FindNextSelectsEachOccurrenceThenSaysThereIsNoOther) {
  FillPars({"ab xab{P}", "ab{P}"});
  Model.FindText = "ab";
  using P = std::pair<TParPoint, TParPoint>;
  for (const P& expected : {P{{0, 0}, {0, 2}}, P{{0, 4}, {0, 6}}, P{{1, 0}, {1, 2}}}) {
    Model.FindNext();
    ASSERT_TRUE(Doc->HasSelection());
    EXPECT_EQ(Sel(), expected);
    EXPECT_EQ(Doc->Caret.Pos, expected.second.Pos);
  }
  EXPECT_EQ(Events, (std::vector<int32_t>{2500, 2500, 2500}));
  Model.FindNext();
  EXPECT_FALSE(Doc->HasSelection());
  EXPECT_EQ(Messages, std::vector<int32_t>{2620});
  EXPECT_NE(LastText.find("\"ab\""), std::string::npos);

  // Backward from one character before the caret: a match may start there.
  Model.SearchFlags = sfBackward;
  PlaceCaret(1, 1);
  for (const P& expected : {P{{1, 0}, {1, 2}}, P{{0, 4}, {0, 6}}, P{{0, 0}, {0, 2}}}) {
    Model.FindNext();
    EXPECT_EQ(Sel(), expected);
  }
}

TEST_F(FindReplaceTest, NothingToFindIsRefusedWithAMessage) {
  FillPars({"abc{P}"});
  for (const char* text : {"", "^x^q"}) {
    Messages.clear();
    Model.FindText = text;
    Model.ReplaceText = "y";
    Model.FindNext();
    Model.ReplaceAll();
    EXPECT_EQ(Messages, (std::vector<int32_t>{2600, 2600})) << text;
  }
  EXPECT_EQ(Plain(0), "abc\x02");
}

TEST_F(FindReplaceTest, ReplaceNextReplacesOnlyAFoundSelectionAndMovesOn) {
  FillPars({"one two one{P}"});
  Model.FindText = "one";
  Model.ReplaceText = "1";
  Model.ReplaceNext();  // nothing selected: only finds
  EXPECT_EQ(Plain(0), "one two one\x02");
  Model.ReplaceNext();
  EXPECT_EQ(Plain(0), "1 two one\x02");
  EXPECT_EQ(History().GetOperation(History().GetCurrent())->NameCode, 360);
  EXPECT_EQ(Sel(), (std::pair<TParPoint, TParPoint>{{0, 6}, {0, 9}}));
  Model.ReplaceNext();
  EXPECT_EQ(Plain(0), "1 two 1\x02");
  EXPECT_EQ(Messages, std::vector<int32_t>{2620});
  History().Undo();
  History().Undo();
  EXPECT_EQ(Plain(0), "one two one\x02");
}

// Each press replaces the selected match and selects the next one, whatever the replacement's
// length (an empty one included) and in either direction (paragraph marks included).
TEST_F(FindReplaceTest, ReplaceNextStepsThroughEveryMatch) {
  struct Case {
    const char* Name;
    std::vector<std::string_view> Text;
    const char* Find;
    const char* Replace;
    uint8_t Flags;
    TParPoint Caret;
    std::vector<std::string> Steps;  // the first paragraph's plain text after each press
  };
  const Case cases[] = {
      {"empty replacement", {"a--b-c{P}"}, "-", "", 0, {0, 0}, {"a--b-c", "a-b-c", "ab-c", "abc"}},
      {"replacement holding the match", {"a-b-c{P}"}, "-", "--", 0, {0, 0}, {"a-b-c", "a--b-c", "a--b--c"}},
      {"overlapping matches", {"aaaa{P}"}, "aa", "b", 0, {0, 0}, {"aaaa", "baa", "bb"}},
      {"backward", {"a-b-c{P}"}, "-", "", sfBackward, {0, 5}, {"a-b-c", "a-bc", "abc"}},
      {"backward paragraph marks", {"a{P}", "b{P}", "c{P}"}, "^p", "-", sfBackward, {2, 0},
       {"a", "a", "a-b-c"}},
      {"backward mark with text", {"ax{P}", "bx{P}", "c{P}"}, "x^p", "-", sfBackward, {2, 0},
       {"ax", "ax", "a-b-c"}},
  };
  for (const Case& c : cases) {
    Renew();
    FillPars(c.Text);
    PlaceCaret(c.Caret.Par, c.Caret.Pos);
    Messages.clear();
    Model.FindText = c.Find;
    Model.ReplaceText = c.Replace;
    Model.SearchFlags = c.Flags;
    for (size_t i = 0; i < c.Steps.size(); ++i) {
      Model.ReplaceNext();
      std::string first = Plain(0);
      if (!first.empty() && first.back() == '\x02') first.pop_back();
      EXPECT_EQ(first, c.Steps[i]) << c.Name << ", press " << i + 1;
      // Every press but the last selects what the next one replaces.
      const bool last = i + 1 == c.Steps.size();
      EXPECT_EQ(Doc->HasSelection(), !last) << c.Name << ", press " << i + 1;
    }
    EXPECT_EQ(Messages, std::vector<int32_t>{2620}) << c.Name;
  }
}

TEST_F(FindReplaceTest, ReplaceAllReportsItsCountOrThatNothingWasFound) {
  FillPars({"a-b-c{P}", "d-e{P}"});
  Model.FindText = "-";
  Model.ReplaceText = "+";
  Model.ReplaceAll();
  EXPECT_EQ(Plain(0), "a+b+c\x02");
  EXPECT_EQ(Plain(1), "d+e\x02");
  EXPECT_EQ(Messages, std::vector<int32_t>{2640});
  EXPECT_NE(LastText.find('3'), std::string::npos);
  PlaceCaret(0, 0);
  Model.ReplaceAll();
  EXPECT_EQ(Messages, (std::vector<int32_t>{2640, 2620}));
  EXPECT_EQ(Model.LastSearchCommand, TSearchCommand::ReplaceAll);
}

TEST_F(FindReplaceTest, SearchCommandsOpenTheWindowUntilTheirKindHasRun) {
  FillPars({"abc{P}"});
  Model.FindText = "b";
  Model.ExecuteSearchCommand(TSearchCommand::FindNext);
  Model.ExecuteSearchCommand(TSearchCommand::ReplaceNext);
  Model.ExecuteSearchCommand(TSearchCommand::ReplaceAll);
  Model.ExecuteSearchCommand(TSearchCommand::RepeatLast);  // nothing ran yet: find next, which opens the window
  using P = TFindReplacePage;
  EXPECT_EQ(Shown, (std::vector<P>{P::Find, P::Replace, P::Replace, P::Find}));
  EXPECT_FALSE(Doc->HasSelection());
  Model.FindNext();
  Doc->ClearSelection();
  PlaceCaret(0, 0);
  Model.ExecuteSearchCommand(TSearchCommand::RepeatLast);  // repeats the find
  EXPECT_EQ(Sel(), (std::pair<TParPoint, TParPoint>{{0, 1}, {0, 2}}));
}

// The main window's commands name the page or the search they ask for; their neighbours ask
// for neither.
TEST(FindReplaceCommandsTest, CommandsMapToPagesAndSearches) {
  struct TCase {
    int32_t Command;
    std::optional<TFindReplacePage> Page;
    std::optional<TSearchCommand> Search;
  };
  const TCase cases[] = {
      {cmd::Find, TFindReplacePage::Find, std::nullopt},
      {cmd::Replace, TFindReplacePage::Replace, std::nullopt},
      {cmd::FindNext, std::nullopt, TSearchCommand::FindNext},
      {cmd::ReplaceNext, std::nullopt, TSearchCommand::ReplaceNext},
      {cmd::RepeatLastSearch, std::nullopt, TSearchCommand::RepeatLast},
      {cmd::ReplaceAllNext, std::nullopt, TSearchCommand::ReplaceAll},
      {cmd::Find - 1, std::nullopt, std::nullopt},
      {cmd::Replace + 1, std::nullopt, std::nullopt},
      {cmd::FindNext - 1, std::nullopt, std::nullopt},
      {cmd::ReplaceAllNext + 1, std::nullopt, std::nullopt},
      {cmd::ClearFindHistory, std::nullopt, std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Command);
    EXPECT_EQ(FindReplacePageOfCommand(c.Command), c.Page);
    EXPECT_EQ(SearchCommandOfCommand(c.Command), c.Search);
  }
}

TEST_F(FindReplaceTest, HistoryKeepsTheTwentyNewestAndMovesARepeatToTheTop) {
  std::vector<std::string> h;
  for (int i = 0; i < 25; ++i) Model.AddToHistory(h, "text" + std::to_string(i));
  ASSERT_EQ(h.size(), 20u);
  EXPECT_EQ(h.front(), "text24");
  EXPECT_EQ(h.back(), "text5");
  Model.AddToHistory(h, "TEXT10");  // equal without regard to case: moves, drops nothing
  EXPECT_EQ(h.size(), 20u);
  EXPECT_EQ(h.front(), "text10");
  EXPECT_EQ(h.back(), "text5");
  Model.SearchFlags = sfCaseSensitive;
  Model.AddToHistory(h, "TEXT10");
  EXPECT_EQ(h.front(), "TEXT10");
  EXPECT_EQ(h.back(), "text6");
  Model.AddToHistory(h, "");
  EXPECT_EQ(h.front(), "TEXT10");
}

// The options keep the histories in the system's page; the window holds them as typed.
TEST(FindReplaceRememberedTest, HistoriesComeFromTheSystemPageAndGoBackToIt) {
  const std::string cafe = "caf\xc3\xa9";
  TFindReplaceRemembered kept;
  kept.FindHistory.assign(TFindReplaceModel::MaxHistory + 5, "x");
  kept.FindHistory[0] = codepage::FromUtf8(cafe, SystemCodePage);
  kept.ReplaceHistory = {"r"};
  kept.SearchFlags = sfBackward;
  TFindReplaceModel model;
  model.Load(kept);
  ASSERT_EQ(model.FindHistory.size(), size_t(TFindReplaceModel::MaxHistory));
  EXPECT_EQ(model.FindHistory[0], cafe);
  EXPECT_EQ(model.SearchFlags, sfBackward);
  const TFindReplaceRemembered back = model.Remembered();
  EXPECT_EQ(back.FindHistory, std::vector<std::string>(kept.FindHistory.begin(), kept.FindHistory.begin() + 20));
  EXPECT_EQ(back.ReplaceHistory, kept.ReplaceHistory);
  EXPECT_EQ(back.SearchFlags, sfBackward);
}

TEST_F(FindReplaceTest, ShowTakesTheWordAtTheCaret) {
  FillPars({"alpha beta{P}"});
  PlaceCaret(0, 7);
  Model.Show(TFindReplacePage::Replace, true);
  EXPECT_EQ(Model.FindText, "beta");
  EXPECT_EQ(Model.Mode, TFindReplacePage::Replace);
  Doc->SetSelection(0, 0, 0, 2);
  Model.Show(TFindReplacePage::Find, true);
  EXPECT_EQ(Model.FindText, "beta");
}

// The texts are held as typed and searched in the code page of the text searched: Greek and
// Turkish letters fold by their own pages, and bytes of another page are other letters.
TEST_F(FindReplaceTest, TextsOfOtherScriptsAreFoundInTheirOwnFonts) {
  const int32_t greek = Fonts->RegisterFont("Fixed", charsets::GREEK_CHARSET, 0, false);
  const int32_t turkish = Fonts->RegisterFont("Fixed", charsets::TURKISH_CHARSET, 0, false);
  ASSERT_NE(greek, turkish);
  const std::string g = "{f" + std::to_string(greek) + "}", t = "{f" + std::to_string(turkish) + "}";
  // A Western word with the same bytes as the Greek word in small letters, then "ΟΔΟΣ ıI".
  const std::string western = "\xEF\xE4\xEF\xF3{P}", mixed = g + "\xCF\xC4\xCF\xD3 " + t + "\xFDI{P}";
  struct Case {
    const char* Name;
    const char* Find;
    uint8_t Flags;
    bool Found;
    TParPoint Start, End;
  };
  const Case cases[] = {
      {"Greek in small letters, final sigma", "οδος", 0, true, {1, 0}, {1, 4}},
      {"Greek as written", "ΟΔΟΣ", sfCaseSensitive, true, {1, 0}, {1, 4}},
      {"Greek of another case, case sensitive", "οδος", sfCaseSensitive, false, {}, {}},
      {"Turkish dotless i and I", "ıi", 0, true, {1, 5}, {1, 7}},
      {"Western letters in the Western font only", "ÏÄÏÓ", 0, true, {0, 0}, {0, 4}},
      {"Greek letters backward", "ος ı", sfBackward, false, {}, {}},
      {"letters no text holds", "αβγ", 0, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Renew();
    FillPars({western, mixed});
    PlaceCaret(0, 0);
    Messages.clear();
    LastText.clear();
    Model.FindText = c.Find;
    Model.SearchFlags = c.Flags;
    if (c.Flags & sfBackward) PlaceCaret(1, 7);
    Model.FindNext();
    EXPECT_EQ(Doc->HasSelection(), c.Found);
    if (c.Found) {
      EXPECT_EQ(Sel(), (std::pair<TParPoint, TParPoint>{c.Start, c.End}));
    } else {
      EXPECT_EQ(Messages, std::vector<int32_t>{2620});
      // The message names what was searched for, and the text stays as typed.
      EXPECT_NE(LastText.find(std::string("\"") + c.Find + "\""), std::string::npos) << LastText;
    }
    EXPECT_EQ(Model.FindText, c.Find);
    EXPECT_EQ(Model.FindHistory.front(), c.Find);
  }

  // The replacement goes in as the found text's letters.
  Renew();
  FillPars({western, mixed});
  PlaceCaret(0, 0);
  Model.SearchFlags = 0;
  Model.FindText = "οδος";
  Model.ReplaceText = "δρόμος";
  Model.ReplaceAll();
  EXPECT_EQ(Plain(0), "\xEF\xE4\xEF\xF3\x02");
  EXPECT_EQ(Plain(1), "\xE4\xF1\xFC\xEC\xEF\xF2 \xFDI\x02");

  // One history entry for a text and its other case.
  std::vector<std::string> h;
  Model.AddToHistory(h, "ΟΔΟΣ");
  Model.AddToHistory(h, "οδος");
  EXPECT_EQ(h, std::vector<std::string>{"ΟΔΟΣ"});
}

}  // namespace
