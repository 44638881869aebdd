// The "Symbols" window's model on a document: which font and language controls it shows, the
// status-bar text, inserting a symbol as one undoable step in its own font, the special list
// running its commands, and the state kept in the settings. The window itself:
// tests/dialogs_qt/insert_symbol_form_test.cpp.
#include "dialogs/insert_symbol.h"

#include <gtest/gtest.h>

#include "foundation/languages.h"
#include "foundation/options.h"
#include "document/paragraph.h"
#include "tests/dialogs/insert_symbol_fixture.h"

namespace {

TEST_F(InsertSymbolTest, AFontNoLongerInstalledShowsSymbolInTheFontBoxAndStaysTheMapsFont) {
  // "Gone Sans" is not in the font list, so the font box falls back to the Symbol entry.
  Model.Load(State("Gone Sans", 0x0409, 65, 0));
  ASSERT_GE(IndexOfFont("Symbol"), 0);
  EXPECT_EQ(Model.FontIndex(), IndexOfFont("Symbol"));
  // The user's font stays what the map inserts in and the settings keep; it is no symbol font.
  EXPECT_EQ(Model.CharMap().FontName, "Gone Sans");
  EXPECT_EQ(Model.State().Font, "Gone Sans");
  EXPECT_TRUE(Model.ShowsLanguage());
  Model.SetFont("Liberation Serif");
  EXPECT_EQ(Model.FontIndex(), IndexOfFont("Liberation Serif"));
  // The font lookup ignores case.
  Model.SetFont("liberation serif");
  EXPECT_EQ(Model.FontIndex(), IndexOfFont("Liberation Serif"));
}

TEST_F(InsertSymbolTest, ASymbolFontHidesTheLanguageAndShowsItsOwnCharacters) {
  Model.Load(State("Liberation Sans", 0x0419, 32, 0));
  EXPECT_TRUE(Model.ShowsLanguage());
  // The map's charset follows the language while a non-symbol font is chosen. Here Russian gives
  // 204.
  EXPECT_EQ(Model.CharMap().Charset(), 204);
  const TLanguageManager& languages = *GetLanguageManager();
  ASSERT_GE(Model.LanguageIndex(), 0);
  EXPECT_EQ(languages.GetItem(Model.LanguageIndex()).LangId, 0x0419);

  Model.SetFont("Symbol");
  EXPECT_FALSE(Model.ShowsLanguage());
  EXPECT_EQ(Model.CharMap().Charset(), 2);
  // The grid's own font switches to the symbol charset too.
  EXPECT_EQ(Model.CharMap().GridFont()->Description().Charset, 2);
  Model.SetFont("Liberation Sans");
  // Leaving the symbol font brings the language back, and the language now sets the charset again.
  Model.SetLanguage(0x0408);
  EXPECT_EQ(Model.CharMap().Charset(), 161);
  EXPECT_EQ(languages.GetItem(Model.LanguageIndex()).LangId, 0x0408);
}

TEST_F(InsertSymbolTest, TheStatusBarShowsTheCodeOnlyWhileActiveOnTheSymbolsPage) {
  Model.Load(State("Symbol", 0x0409, 169, 0));
  Model.UpdateStatusBar();
  // Loading alone pushes nothing to the status bar.
  EXPECT_TRUE(Status.empty());  // not active yet: the status bar is left alone
  Model.SetActive(true);
  ASSERT_EQ(Status, std::vector<std::string>{"Symbol code: 169"});
  Model.CharMap().SetSelected(170, true);
  EXPECT_EQ(Status.back(), "Symbol code: 170");
  Model.SetPage(TInsertSymbolModel::pgSpecialSymbols);
  // The special page restores the normal panels instead of showing a code.
  EXPECT_EQ(Status.back(), "<panels>");
  Model.CharMap().SetSelected(171, true);
  Model.SetActive(false);
  Model.SetPage(TInsertSymbolModel::pgSymbols);
  // While inactive, neither a selection change nor a page change pushes anything.
  EXPECT_EQ(Status, (std::vector<std::string>{"Symbol code: 169", "Symbol code: 170", "<panels>"}));
  Model.SetActive(true);
  Model.SetActive(false);
  EXPECT_EQ(Status.back(), "<panels>");
  // Becoming active again adds one entry and leaving adds "<panels>", five in all.
  EXPECT_EQ(Status.size(), 5u);
}

TEST_F(InsertSymbolTest, InsertPutsTheCodeInTheMapsFontAsOneUndoStep) {
  FillPars({"ab{P}"});
  PlaceCaret(0, 1);
  Model.Load(State("Symbol", 0x0409, 169, 0));
  const int32_t before = History().GetCount();
  Model.Insert();
  EXPECT_EQ(History().GetCount(), before + 1);
  // The new undo step carries name code 240.
  EXPECT_EQ(History().GetOperation(History().GetCurrent())->NameCode, 240);
  const int32_t symbolFont = FontManager->FindFont("Symbol");
  ASSERT_GE(symbolFont, 0);
  const std::string notation = Notation(0);
  // The document must hold a switch to the Symbol font's index followed by byte 0xA9, which is
  // code 169.
  const std::string expected = "{f" + std::to_string(symbolFont) + "}\xA9";
  EXPECT_NE(notation.find(expected), std::string::npos) << notation;
  EXPECT_EQ(Par(0).PlainText.ToString(), "a\xA9" "b\x02");
  EXPECT_EQ(FormatAt(0, 1)[caFont], symbolFont);
  EXPECT_EQ(FontManager->GetFont(symbolFont).Charset, 2);
  // The caret lands just after the inserted symbol.
  EXPECT_EQ(Doc->Caret.Pos, 2);
  // Typing goes on in the font before the symbol.
  EXPECT_EQ(Doc->CurrentCharFormat[caFont], FormatAt(0, 0)[caFont]);

  History().Undo();
  EXPECT_EQ(Par(0).PlainText.ToString(), "ab\x02");
  // Undo removes the symbol and steps the current index back by one.
  EXPECT_EQ(History().GetCurrent(), before - 1);
}

TEST_F(InsertSymbolTest, InsertWithoutADocumentDoesNothing) {
  // With no active document, Insert must add nothing to the history.
  Model.Hooks.ActiveDocument = [] { return nullptr; };
  Model.Load(State("Symbol", 0x0409, 169, 0));
  const int32_t before = History().GetCount();
  Model.Insert();
  EXPECT_EQ(History().GetCount(), before);
}

TEST_F(InsertSymbolTest, TheSpecialPageRunsTheCommandOfItsRow) {
  FillPars({"ab{P}"});
  // Tab 1 opens the special page.
  Model.Load(State("Symbol", 0x0409, 32, 1));
  ASSERT_EQ(Model.SpecialSymbols().size(), 17u);
  struct TRow {
    int Index;
    uint8_t Symbol;
    const char* Name;
    int32_t Command;
  };
  const TRow rows[] = {{0, 151, "Long Dash", 3010},       {4, ' ', "Nonbreaking Space", 3006},
                       {5, 169, "Copyright", 3003},       {8, 133, "Dots", 3009},
                       {15, 132, "Left Crossover Quote", 3019}, {16, 147, "Right Crossover Quote", 3020}};
  for (const TRow& r : rows) {
    const TSpecialSymbolToInsert& s = Model.SpecialSymbols()[size_t(r.Index)];
    EXPECT_EQ(uint8_t(s.Symbol), r.Symbol) << r.Name;
    EXPECT_EQ(s.Name, r.Name);
    // On this page Insert runs the chosen row's command through the hook instead of typing the
    // symbol.
    Model.SpecialIndex = r.Index;
    Model.Insert();
    EXPECT_EQ(Commands.back(), r.Command) << r.Name;
  }
  // Row 5 runs command 3003, which the fixture's hook maps to "Alt+C". Index 17 is past the 17
  // rows and gives no text.
  EXPECT_EQ(Model.HotKeyTextOf(5), "Alt+C");
  EXPECT_EQ(Model.HotKeyTextOf(17), "");
  EXPECT_EQ(Par(0).PlainText.ToString(), "ab\x02");  // the page inserts nothing itself
}

TEST_F(InsertSymbolTest, TheSettingsStateComesBackAsItWasKept) {
  const TInsertSymbolFormState cases[] = {State("Liberation Serif", 0x0419, 200, 1), State("Gone", 7, 255, 0),
                                          State("Symbol", 0x0409, 32, 0)};
  for (const TInsertSymbolFormState& s : cases) {
    // A fresh model with only the font backend set, so loading and reading back state involves no
    // hooks.
    TInsertSymbolModel m;
    m.CharMap().FontBackend = &Backend;
    m.Load(s);
    EXPECT_EQ(m.State(), s) << s.Font;
    EXPECT_EQ(m.CharMap().Selected(), s.Symbol);
    EXPECT_EQ(m.Page(), s.Tab);
  }
  // A changed window hands its new state on.
  Model.Load(cases[0]);
  Model.SetFont("Symbol");
  Model.CharMap().SetSelected(66, true);
  Model.SetPage(0);
  // The language 0x0419 is kept in the state even though the symbol font hides it.
  EXPECT_EQ(Model.State(), State("Symbol", 0x0419, 66, 0));
}

}  // namespace
