// The "Symbols" window's model on a document: which font and language controls it shows, the
// status-bar text, inserting a symbol as one undoable step in its own font, the special list
// running its commands, and the state kept in the settings; then the window itself offscreen.
#include "editor/insert_symbol.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "foundation/languages.h"
#include "foundation/options.h"
#include "document/paragraph.h"
#include "editor/char_map_widget.h"
#include "editor/insert_symbol_form.h"
#include "tests/document/format_fixture.h"
#include "tests/support/qt_app.h"

namespace {

// Each test gets a fresh model wired to this fixture. Doc, History, FontManager, Backend and the
// paragraph helpers come from FormatFixture.
class InsertSymbolTest : public ::testing::Test, public FormatFixture {
 protected:
  InsertSymbolTest() {
    // The map's font backend is set before Hook and before any Load, so fonts resolve through the
    // fixture's backend from the first call on.
    Model.CharMap().FontBackend = &Backend;
    Hook(Model);
  }
  // Connects a model to the fixture. It sees the fixture's document and records commands and
  // status texts instead of acting on them. A request for the normal status bar is written as
  // "<panels>", so tests can check the order of status changes. Only command 3003 has a hot-key
  // text.
  void Hook(TInsertSymbolModel& m) {
    m.Hooks.ActiveDocument = [this] { return Doc.get(); };
    m.Hooks.ExecuteCommand = [this](int32_t c) { Commands.push_back(c); };
    m.Hooks.ShowStatusMessage = [this](const std::string& t) { Status.push_back(t); };
    m.Hooks.StatusBarNormal = [this] { Status.push_back("<panels>"); };
    m.Hooks.HotKeyText = [](int32_t c) { return c == 3003 ? std::string("Alt+C") : std::string(); };
  }
  static TInsertSymbolFormState State(const std::string& font, int32_t lang, int32_t symbol, uint8_t tab) {
    TInsertSymbolFormState s;
    s.Font = font;
    s.Lang = lang;
    s.Symbol = symbol;
    s.Tab = tab;
    return s;
  }
  // Exact, case-sensitive search of the model's font list. It gives -1 when the name is absent,
  // which the ASSERT_GE checks guard against.
  int32_t IndexOfFont(const std::string& name) const {
    const auto& names = Model.FontNames();
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : int32_t(it - names.begin());
  }

  TInsertSymbolModel Model;
  std::vector<int32_t> Commands;
  std::vector<std::string> Status;
};

TEST_F(InsertSymbolTest, AFontNoLongerInstalledShowsSymbolInTheFontBoxAndTheMap) {
  // "Gone Sans" is not among the fonts, so Load falls back to Symbol.
  Model.Load(State("Gone Sans", 0x0409, 65, 0));
  ASSERT_GE(IndexOfFont("Symbol"), 0);
  EXPECT_EQ(Model.FontIndex(), IndexOfFont("Symbol"));
  // The map draws in the font the box shows, not in one that would give only empty boxes.
  EXPECT_EQ(Model.CharMap().FontName, "Symbol");
  EXPECT_FALSE(Model.ShowsLanguage());
  Model.SetFont("Liberation Serif");
  EXPECT_EQ(Model.FontIndex(), IndexOfFont("Liberation Serif"));
  // The lower-case name still finds the same entry, so SetFont matches names without regard to
  // case, unlike IndexOfFont.
  Model.SetFont("liberation serif");
  EXPECT_EQ(Model.FontIndex(), IndexOfFont("Liberation Serif"));
}

TEST_F(InsertSymbolTest, ASymbolFontHidesTheLanguageAndShowsItsOwnCharacters) {
  Model.Load(State("Liberation Sans", 0x0419, 32, 0));
  EXPECT_TRUE(Model.ShowsLanguage());
  // While the language box shows, the map's charset comes from the language: 0x0419 gives 204
  // here, and 0x0408 gives 161 below. With Symbol it is 2 whatever language was loaded.
  EXPECT_EQ(Model.CharMap().Charset(), 204);
  const TLanguageManager& languages = *GetLanguageManager();
  ASSERT_GE(Model.LanguageIndex(), 0);
  EXPECT_EQ(languages.GetItem(Model.LanguageIndex()).LangId, 0x0419);

  Model.SetFont("Symbol");
  EXPECT_FALSE(Model.ShowsLanguage());
  EXPECT_EQ(Model.CharMap().Charset(), 2);
  // The charset reaches the font the grid draws with, not only the model's field.
  EXPECT_EQ(Model.CharMap().GridFont()->Description().Charset, 2);
  Model.SetFont("Liberation Sans");
  // SetLanguage takes a language id. The model turns it into an index of the language manager's
  // list, which the next check maps back to the id.
  Model.SetLanguage(0x0408);
  EXPECT_EQ(Model.CharMap().Charset(), 161);
  EXPECT_EQ(languages.GetItem(Model.LanguageIndex()).LangId, 0x0408);
}

TEST_F(InsertSymbolTest, TheStatusBarShowsTheCodeOnlyWhileActiveOnTheSymbolsPage) {
  Model.Load(State("Symbol", 0x0409, 169, 0));
  Model.UpdateStatusBar();
  EXPECT_TRUE(Status.empty());  // not active yet: the status bar is left alone
  // Activating writes the current code at once. This is the first of exactly three entries checked
  // further down.
  Model.SetActive(true);
  ASSERT_EQ(Status, std::vector<std::string>{"Symbol code: 169"});
  Model.CharMap().SetSelected(170, true);
  EXPECT_EQ(Status.back(), "Symbol code: 170");
  // Leaving the symbols page while active asks for the normal bar instead of a code.
  Model.SetPage(TInsertSymbolModel::pgSpecialSymbols);
  EXPECT_EQ(Status.back(), "<panels>");
  // Three steps add nothing: a selection on the special page, deactivating, and returning to the
  // symbols page while inactive. The list still holds its three entries.
  Model.CharMap().SetSelected(171, true);
  Model.SetActive(false);
  Model.SetPage(TInsertSymbolModel::pgSymbols);
  EXPECT_EQ(Status, (std::vector<std::string>{"Symbol code: 169", "Symbol code: 170", "<panels>"}));
  // Activating and deactivating once more add two entries, five in all, and the last is the
  // normal-bar marker.
  Model.SetActive(true);
  Model.SetActive(false);
  EXPECT_EQ(Status.back(), "<panels>");
  EXPECT_EQ(Status.size(), 5u);
}

TEST_F(InsertSymbolTest, InsertPutsTheCodeInTheMapsFontAsOneUndoStep) {
  FillPars({"ab{P}"});
  // The caret stands after "a", at offset 1 of paragraph 0, so the symbol goes between "a" and
  // "b".
  PlaceCaret(0, 1);
  Model.Load(State("Symbol", 0x0409, 169, 0));
  const int32_t before = History().GetCount();
  Model.Insert();
  EXPECT_EQ(History().GetCount(), before + 1);
  // The insert is the current operation, and its name code is 240.
  EXPECT_EQ(History().GetOperation(History().GetCurrent())->NameCode, 240);
  const int32_t symbolFont = FontManager->FindFont("Symbol");
  ASSERT_GE(symbolFont, 0);
  const std::string notation = Notation(0);
  // 169 is 0xA9. In the notation that byte is preceded by a switch to the font-manager index found
  // for Symbol.
  const std::string expected = "{f" + std::to_string(symbolFont) + "}\xA9";
  EXPECT_NE(notation.find(expected), std::string::npos) << notation;
  EXPECT_EQ(Par(0).PlainText.ToString(), "a\xA9" "b\x02");
  EXPECT_EQ(FormatAt(0, 1)[caFont], symbolFont);
  EXPECT_EQ(FontManager->GetFont(symbolFont).Charset, 2);
  // The caret ends after the inserted character, at offset 2.
  EXPECT_EQ(Doc->Caret.Pos, 2);
  // Typing goes on in the font before the symbol.
  EXPECT_EQ(Doc->CurrentCharFormat[caFont], FormatAt(0, 0)[caFont]);

  History().Undo();
  EXPECT_EQ(Par(0).PlainText.ToString(), "ab\x02");
  // The insert sat at index before, so one undo moves the current index back to before - 1.
  EXPECT_EQ(History().GetCurrent(), before - 1);
}

TEST_F(InsertSymbolTest, InsertWithoutADocumentDoesNothing) {
  // Replaces the constructor's hook, so the model finds no document to insert into.
  Model.Hooks.ActiveDocument = [] { return nullptr; };
  Model.Load(State("Symbol", 0x0409, 169, 0));
  const int32_t before = History().GetCount();
  Model.Insert();
  EXPECT_EQ(History().GetCount(), before);
}

TEST_F(InsertSymbolTest, TheSpecialPageRunsTheCommandOfItsRow) {
  FillPars({"ab{P}"});
  Model.Load(State("Symbol", 0x0409, 32, 1));
  // Tab 1 in the state opens the special page. Its 17 rows have indices 0 to 16.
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
    // Selecting a row through SpecialIndex and calling Insert sends that row's command through the
    // ExecuteCommand hook. Each row adds one command, so back() is this row's.
    Model.SpecialIndex = r.Index;
    Model.Insert();
    EXPECT_EQ(Commands.back(), r.Command) << r.Name;
  }
  // Row 5 runs 3003, the only command the hook gives a text for. Index 17 is one past the last row
  // and gives an empty text.
  EXPECT_EQ(Model.HotKeyTextOf(5), "Alt+C");
  EXPECT_EQ(Model.HotKeyTextOf(17), "");
  EXPECT_EQ(Par(0).PlainText.ToString(), "ab\x02");  // the page inserts nothing itself
}

TEST_F(InsertSymbolTest, TheSettingsStateComesBackAsItWasKept) {
  // The second case has a font that is not installed and language 7. State still returns the font
  // name as loaded, even though the box shows Symbol for such a font.
  const TInsertSymbolFormState cases[] = {State("Liberation Serif", 0x0419, 200, 1), State("Gone", 7, 255, 0),
                                          State("Symbol", 0x0409, 32, 0)};
  for (const TInsertSymbolFormState& s : cases) {
    // A fresh model per case, given the fixture's backend, keeps one case's state out of the next.
    // It is never hooked, because Load and State are all it is asked for.
    TInsertSymbolModel m;
    m.CharMap().FontBackend = &Backend;
    m.Load(s);
    EXPECT_EQ(m.State(), s) << s.Font;
    EXPECT_EQ(m.CharMap().Selected(), s.Symbol);
    EXPECT_EQ(m.Page(), s.Tab);
  }
  // A changed window hands its new state on.
  Model.Load(cases[0]);
  // Switching to Symbol hides the language but keeps its id. The state then carries 0x0419
  // together with the new font, symbol and page.
  Model.SetFont("Symbol");
  Model.CharMap().SetSelected(66, true);
  Model.SetPage(0);
  EXPECT_EQ(Model.State(), State("Symbol", 0x0419, 66, 0));
}

// The window offscreen: loaded from the settings, the controls follow the font, Insert inserts,
// Close hides.
TEST_F(InsertSymbolTest, TheWindowShowsTheStateAndInsertsThroughItsButton) {
  // Qt widgets need an application object before the form is made.
  qmtest::EnsureQtApp();
  FillPars({"xy{P}"});
  PlaceCaret(0, 2);
  TInsertSymbolForm form;
  // The backend goes onto the control's map model, the same object the form's model uses, before
  // Load needs it to find fonts.
  form.CharMapControl()->Model().FontBackend = &Backend;
  Hook(form.Model());
  // "Gone Font" is not installed, so after Load the box shows Symbol, with 174 selected.
  form.Load(State("Gone Font", 0x0419, 174, 0));
  EXPECT_EQ(form.windowTitle(), "Symbols");
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(form.FontBox()->currentText(), "Symbol");
  EXPECT_EQ(&form.Model().CharMap(), &form.CharMapControl()->Model());
  EXPECT_EQ(form.CharMapControl()->Model().Selected(), 174);
  EXPECT_EQ(form.SpecialList()->count(), 17);
  form.ShowForm(nullptr);
  EXPECT_TRUE(form.isVisible());
  // The map draws in the Symbol the box shows, which has no languages.
  EXPECT_EQ(form.Model().CharMap().FontName, "Symbol");
  EXPECT_FALSE(form.LanguageBox()->isVisible());

  const int serif = form.FontBox()->findText("Liberation Serif");
  form.FontBox()->setCurrentIndex(serif);
  // In Qt, setCurrentIndex alone does not emit activated, which is emitted for user picks.
  // Emitting it by hand runs the form's handler as a user choice would.
  emit form.FontBox()->activated(serif);
  EXPECT_TRUE(form.LanguageBox()->isVisible());
  // The language id loaded, 0x0419, is selected again once a font with languages is back.
  EXPECT_EQ(form.LanguageBox()->currentData().toInt(), 0x0419);

  const int symbol = form.FontBox()->findText("Symbol");
  form.FontBox()->setCurrentIndex(symbol);
  emit form.FontBox()->activated(symbol);
  EXPECT_EQ(form.Model().CharMap().FontName, "Symbol");
  EXPECT_FALSE(form.LanguageBox()->isVisible());
  EXPECT_FALSE(form.LanguageLabel()->isVisible());

  // On the symbols page the button inserts 174 (0xAE) at the caret, after "xy".
  form.InsertButton()->click();
  EXPECT_EQ(Par(0).PlainText.ToString(), "xy\xAE\x02");

  form.Pages()->setCurrentIndex(1);
  EXPECT_EQ(form.Model().Page(), TInsertSymbolModel::pgSpecialSymbols);
  // Row 7 runs command 3005. The list was empty before this click because the earlier insert was
  // on the symbols page.
  form.SpecialList()->setCurrentRow(7);
  form.InsertButton()->click();
  EXPECT_EQ(Commands, std::vector<int32_t>{3005});
  // The page the window was left on goes into the state as Tab 1.
  EXPECT_EQ(form.Model().State().Tab, 1);

  form.CloseButton()->click();
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
