// The menu resources bound to Qt menus offscreen: the states the rules give, the per-menu rules,
// key texts in captions without shortcuts, clicks, and the Undo and Redo captions over a real
// document after typing, formatting and pasting.
#include "shell/commands/menu_binding.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include "document/insert_ops.h"
#include "document/undo.h"
#include "formats/insert_services.h"
#include "editor/command_ids.h"
#include "shell/commands/command_enabling.h"
#include "shell/commands/command_manager.h"
#include "shell/commands/command_names.h"
#include "tests/document/history_fixture.h"
#include "tests/shell/command_test_host.h"
#include "tests/shell/enabling_fake_context.h"
#include "tests/support/fake_paste_source.h"
#include "tests/support/qt_app.h"

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Puts a key-text function into the shared CommandKeyTextHook for the object's lifetime and clears
// it on destruction, so one test's key texts never reach the next.
class KeyHook {
 public:
  explicit KeyHook(std::function<std::string(int32_t)> f) { CommandKeyTextHook() = std::move(f); }
  ~KeyHook() { CommandKeyTextHook() = nullptr; }
};

// Each named resource loads into a tree with the given count of top items. FindMenuItemByCommand
// searches the whole tree. Here it finds a special-character item three levels down whose caption
// keeps its raw byte, and a separator found by its own id.
TEST(MenuResources, TheMenusAreCompiledWithTheirNestingAndCodePage) {
  struct {
    const char* Name;
    size_t TopItems;
  } menus[] = {{"MAINMENU", 8}, {"DOCUMENTBARMENU", 6}, {"DOCUMENTMENU", 4},
               {"STATUSBARMENU", 3}, {"SYSTRAYMENU", 2}, {"TOOLBARMENU", 16}};
  for (const auto& m : menus) {
    TMenuItem tree;
    LoadMenuResource(tree, m.Name);
    EXPECT_EQ(tree.Items.size(), m.TopItems) << m.Name;
  }
  TMenuItem main;
  LoadMenuResource(main, "MAINMENU");
  ASSERT_EQ(main.Items.size(), 8u);
  EXPECT_EQ(main.Items[0].Caption, "&File");
  EXPECT_EQ(main.Items[7].Caption, "&Help");
  // Three levels down, with a Windows-1252 sign.
  const TMenuItem* copyright = FindMenuItemByCommand(main, cmd::SpecialCharFirst + 3);
  ASSERT_NE(copyright, nullptr);
  EXPECT_EQ(copyright->Caption, "&Copyright (\xA9)");
  const TMenuItem* docBarTop = FindMenuItemByCommand(main, 6121);
  ASSERT_NE(docBarTop, nullptr);
  EXPECT_EQ(docBarTop->Caption, "&Top");
  // A named separator keeps its id.
  const TMenuItem* named = FindMenuItemByCommand(main, 90095);
  ASSERT_NE(named, nullptr);
  EXPECT_TRUE(named->IsSeparator());
}

// The command manager runs over a test host and a manual clock. The tests set fields of the fake
// context to drive the enabling rules.
class MenuBindingTest : public ::testing::Test {
 public:
  MenuBindingTest() { qmtest::EnsureQtApp(); }
  // Finds the action bound to a command id anywhere under root. If there is none, it records a
  // failure and returns null.
  QAction* Item(QWidget* root, int32_t id) {
    QAction* a = FindActionByCommand(root, id);
    EXPECT_NE(a, nullptr) << id;
    return a;
  }
  // A default item is drawn bold, and when it sits in a QMenu it must also be that menu's default
  // action.
  static bool IsDefault(QAction* a) {
    auto* owner = qobject_cast<QMenu*>(a->parent());
    return a->font().bold() && (!owner || owner->defaultAction() == a);
  }

  TTestCommandHost Host;
  TManualClock Clock;
  TCommandManager Cm{Host, Clock};
  TFakeCommandContext Ctx;
};

// Update applies the rules to the bound bar: with one document and no selection, Cut and Paste are
// off and Save is on. The two command sets are checked through an exclusive action group, so only
// one can be checked.
TEST_F(MenuBindingTest, AMainMenuShowsTheEnabledCheckedVisibleAndDefaultItemsTheRulesSay) {
  QMenuBar bar;
  TBoundMenu* bound = BindMenuResource(&bar, "MAINMENU", Cm, Ctx);
  Ctx.Doc = true;
  Ctx.Count = 1;
  Ctx.Opts.General.DefDocTemplates.DefDocFmt = 2;
  bound->Update();

  EXPECT_FALSE(Item(&bar, cmd::Cut)->isEnabled());
  EXPECT_FALSE(Item(&bar, cmd::Paste)->isEnabled());
  EXPECT_TRUE(Item(&bar, cmd::SaveDoc)->isEnabled());
  EXPECT_TRUE(Item(&bar, cmd::Ruler)->isChecked());
  EXPECT_TRUE(Item(&bar, cmd::Zoom100)->isChecked());
  EXPECT_FALSE(Item(&bar, cmd::ZoomPageWidth)->isChecked());
  EXPECT_TRUE(Item(&bar, cmd::MainCommandSet)->isChecked());
  EXPECT_FALSE(Item(&bar, cmd::AlternativeCommandSet)->isChecked());
  ASSERT_NE(Item(&bar, cmd::MainCommandSet)->actionGroup(), nullptr);
  EXPECT_TRUE(Item(&bar, cmd::MainCommandSet)->actionGroup()->isExclusive());
  EXPECT_TRUE(IsDefault(Item(&bar, cmd::UpdateCheck)));
  EXPECT_FALSE(IsDefault(Item(&bar, cmd::PictureFormat)));
  EXPECT_FALSE(Item(&bar, cmd::CodePageConversion)->isVisible());
  EXPECT_TRUE(Item(&bar, 90095)->isVisible());
  EXPECT_FALSE(Item(&bar, cmd::ActivateWindow)->isVisible());

  // Showing a menu refreshes it from the current state.
  Ctx.Selection = true;
  Ctx.Opts.View.Ruler = false;
  Ctx.Count = 12;
  Ctx.InWindowList = false;
  Ctx.Bank = true;
  Ctx.BankVisible = true;
  // Emitting aboutToShow on every top menu refreshes all of them from the changed context, as
  // opening each would.
  for (QAction* top : bar.actions()) emit top->menu()->aboutToShow();
  EXPECT_TRUE(Item(&bar, cmd::Cut)->isEnabled());
  EXPECT_FALSE(Item(&bar, cmd::Ruler)->isChecked());
  EXPECT_TRUE(Item(&bar, cmd::ViewClippyBank)->isChecked());
  EXPECT_TRUE(Item(&bar, cmd::ActivateWindow)->isVisible());
  EXPECT_TRUE(Item(&bar, cmd::ActivateWindow)->isChecked());
  // Only the Window menu is refreshed after the document goes, so the named separator 90095 hides
  // and Cascade is disabled there.
  Ctx.Doc = false;
  auto* windowMenu = qobject_cast<QMenu*>(Item(&bar, cmd::Cascade)->parent());
  ASSERT_NE(windowMenu, nullptr);
  emit windowMenu->aboutToShow();
  EXPECT_FALSE(Item(&bar, 90095)->isVisible());
  EXPECT_FALSE(Item(&bar, cmd::Cascade)->isEnabled());
}

// Each case binds a fresh popup of the given kind, applies its setup, refreshes through
// aboutToShow and checks one item. The context is copied before and put back after, so no setup
// leaks into the next case. FromTray is the default only for the tray kind. ScrollBottom is
// disabled with a scroll state of {800, 1000, 200} and enabled with {100, 1000, 200}.
TEST_F(MenuBindingTest, PopupMenusHaveTheirOwnRules) {
  Ctx.Doc = true;
  struct {
    const char* Menu;
    TMenuKind Kind;
    int32_t Id;
    std::function<void()> Setup;
    bool Enabled, Checked, Default;
  } cases[] = {
      // View toggles show no check mark outside the main menu.
      {"RULERMENU", mkPopup, cmd::Ruler, [] {}, true, false, false},
      {"STATUSBARMENU", mkPopup, cmd::StatusBarToggle, [] {}, true, false, false},
      {"STATUSBARMENU", mkPopup, cmd::OverwriteMode, [] {}, true, true, false},
      {"STATUSBARMENU", mkPopup, cmd::OverwriteMode, [this] { Ctx.Overwrite = true; }, true, false, false},
      {"OBJECTMENU", mkPopup, cmd::PictureFormat, [] {}, true, false, true},
      {"SYSTRAYMENU", mkTray, cmd::FromTray, [] {}, true, false, true},
      {"SYSTRAYMENU", mkPopup, cmd::FromTray, [] {}, true, false, false},
      {"DOCUMENTMENU", mkPopup, cmd::WindowStateFirst, [] {}, false, false, false},
      {"DOCUMENTMENU", mkPopup, cmd::WindowStateLast, [] {}, true, false, false},
      {"VERSCROLLBARMENU", mkPopup, cmd::ScrollBottom, [this] { Ctx.Scroll = {800, 1000, 200}; }, false, false, false},
      {"VERSCROLLBARMENU", mkPopup, cmd::ScrollBottom, [this] { Ctx.Scroll = {100, 1000, 200}; }, true, false, false},
      {"TOOLBARMENU", mkPopup, cmd::FlatButtons, [this] { Ctx.Flat = true; }, true, true, false},
      {"DOCUMENTBARMENU", mkPopup, 6124, [this] { Ctx.Opts.View.DocBtnBarAlign = 4; }, true, true, false},
  };
  for (const auto& c : cases) {
    const TFakeCommandContext saved = Ctx;
    c.Setup();
    QMenu menu;
    BindMenuResource(&menu, c.Menu, Cm, Ctx, c.Kind);
    emit menu.aboutToShow();
    QAction* a = Item(&menu, c.Id);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->isEnabled(), c.Enabled) << c.Menu << " " << c.Id;
    EXPECT_EQ(a->isChecked(), c.Checked) << c.Menu << " " << c.Id;
    EXPECT_EQ(IsDefault(a), c.Default) << c.Menu << " " << c.Id;
    Ctx = saved;
  }
}

// The four history items follow PictureHistory on every refresh, while Insert Clipart stays
// visible either way.
TEST_F(MenuBindingTest, PictureHistoryItemsShowOnlyWithAHistory) {
  QMenu menu;
  BindMenuResource(&menu, "INSERTPICTURE", Cm, Ctx);
  for (bool history : {false, true}) {
    Ctx.PictureHistory = history;
    emit menu.aboutToShow();
    for (int32_t id : {cmd::InsertedPicturesRemoveObsolete, cmd::InsertedPicturesRemoveAll, 150315, 150320})
      EXPECT_EQ(Item(&menu, id)->isVisible(), history) << id;
    EXPECT_TRUE(Item(&menu, cmd::InsertClipart)->isVisible());
  }
}

// The hook gives key text only for SaveDoc, and it is added to the caption after a tab. Other
// captions stay plain, and the resource's special character arrives as Unicode. Walking every
// action, more than 200 of them, finds no real shortcut. Triggering an item asks Cm.IsEnabled with
// its command id, recorded here in order.
TEST_F(MenuBindingTest, CaptionsShowKeyTextsButNoActionHasAShortcutAndAClickRunsTheTag) {
  KeyHook keys([](int32_t id) { return id == cmd::SaveDoc ? std::string("Ctrl+S") : std::string(); });
  std::vector<int32_t> asked;
  Cm.IsEnabled = [&](int32_t id) {
    asked.push_back(id);
    return false;
  };
  QMenuBar bar;
  BindMenuResource(&bar, "MAINMENU", Cm, Ctx);
  EXPECT_EQ(Item(&bar, cmd::SaveDoc)->text(), QString("&Save\tCtrl+S"));
  EXPECT_EQ(Item(&bar, cmd::SaveDocAs)->text(), QString("Save &As..."));
  EXPECT_EQ(Item(&bar, cmd::SpecialCharFirst + 3)->text(), QString::fromUtf8("&Copyright (\u00A9)"));
  int actions = 0;
  std::function<void(QWidget*)> walk = [&](QWidget* w) {
    for (QAction* a : w->actions()) {
      ++actions;
      EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
      if (a->menu()) walk(a->menu());
    }
  };
  walk(&bar);
  EXPECT_GT(actions, 200);

  Item(&bar, cmd::SaveDoc)->trigger();
  Item(&bar, cmd::About)->trigger();
  EXPECT_EQ(asked, (std::vector<int32_t>{cmd::SaveDoc, cmd::About}));
}

// Without an operation both items read their no-operation text and Undo is disabled, but the key
// text is still added. Once an operation exists, the '&' in its name is doubled so Qt shows it
// instead of taking it as a mnemonic.
TEST_F(MenuBindingTest, UndoAndRedoCaptionsWithoutAnOperationAndWithAnAmpersandInItsName) {
  KeyHook keys([](int32_t id) { return id == cmd::Undo ? std::string("Ctrl+Z") : std::string(); });
  QMenuBar bar;
  TBoundMenu* bound = BindMenuResource(&bar, "MAINMENU", Cm, Ctx);
  Ctx.Doc = true;
  bound->Update();
  EXPECT_EQ(Item(&bar, cmd::Undo)->text(), QString("No operation to undo\tCtrl+Z"));
  EXPECT_EQ(Item(&bar, cmd::Redo)->text(), QString("No operation to redo"));
  EXPECT_FALSE(Item(&bar, cmd::Undo)->isEnabled());

  Ctx.Undo = true;
  Ctx.UndoCode = 4440 - 3840;  // "Click & Type formatting"
  bound->Update();
  EXPECT_EQ(Item(&bar, cmd::Undo)->text(), QString("&Undo Click && Type formatting\tCtrl+Z"));
  EXPECT_TRUE(Item(&bar, cmd::Undo)->isEnabled());
}

// The program's context over a real document: what the history and the clipboard say reaches the
// Undo and Redo items.
class MenuOverDocumentTest : public ::testing::Test, public HistoryFixture {
 public:
  // Builds a one-paragraph document and rethrows command exceptions so failures surface in the
  // test. The clipboard probe and the insert services are pointed at the fake paste source. The
  // main menu is bound last, after the enabling rules are attached.
  MenuOverDocumentTest() {
    Fill({"hello world{P}"});
    Host.Doc = Doc.get();
    Cm.HandleException = [](std::exception_ptr e) { std::rethrow_exception(e); };
    Ctx.Hooks.Clipboard = &Probe;
    AttachCommandEnabling(Cm, Ctx);
    InstallInsertServices();
    InsertServices().Clipboard = [this] { return &Clipboard; };
    Bound = BindMenuResource(&Bar, "MAINMENU", Cm, Ctx);
  }
  // Puts back the insert services copied when the fixture was built.
  ~MenuOverDocumentTest() override { InsertServices() = Saved; }

  // Refreshes the item's own menu through aboutToShow before reading, since captions are
  // recomputed only then.
  QString Caption(int32_t id) {
    emit qobject_cast<QMenu*>(FindActionByCommand(&Bar, id)->parent())->aboutToShow();
    return FindActionByCommand(&Bar, id)->text();
  }

  // Members are built in declaration order, so the Qt application exists before Bar is
  // constructed.
  QApplication& App = qmtest::EnsureQtApp();  // before the menu bar below
  struct TProbe : IClipboardProbe {
    FakePasteSource* Source = nullptr;
    bool Open() override { return true; }
    // Paste is possible whenever the fake source offers any paste kind other than pkNone.
    bool CanPaste() override { return Source->GetPasteKind() != pkNone; }
    void Close() override {}
  } Probe;
  FakePasteSource Clipboard;
  const TInsertServices Saved = InsertServices();
  TTestCommandHost Host;
  TManualClock Clock;
  TCommandManager Cm{Host, Clock};
  TProgramCommandContext Ctx{Cm};
  QMenuBar Bar;
  TBoundMenu* Bound = nullptr;
};

// Typing, a Bold command run outside the menu, and a paste each set the Undo caption in turn.
// Paste is enabled only after ClipboardChanged informs the manager and the Edit menu is refreshed.
// Undoing the paste moves it to Redo and brings font format back to Undo.
TEST_F(MenuOverDocumentTest, UndoAndRedoCaptionsAfterTypingFormattingAndPasting) {
  Probe.Source = &Clipboard;
  EXPECT_EQ(Caption(cmd::Undo), QString("No operation to undo"));
  EXPECT_FALSE(FindActionByCommand(&Bar, cmd::Paste)->isEnabled());

  PlaceCaret(0, 5);
  Doc->ExecuteOperation(okTypeText, TTypeTextParams{"abc"});
  EXPECT_EQ(Caption(cmd::Undo), QString("&Undo text input"));

  Doc->SetSelection(0, 0, 0, 5, selNoRefresh);
  Cm.Execute(cmd::Bold);  // a tool button's command: the main menu has no item for it
  EXPECT_EQ(Caption(cmd::Undo), QString("&Undo font format"));

  Clipboard.Texts[cfText] = "xyz";
  ClipboardChanged(Cm);
  Caption(cmd::Paste);  // shows the Edit menu
  ASSERT_TRUE(FindActionByCommand(&Bar, cmd::Paste)->isEnabled());
  FindActionByCommand(&Bar, cmd::Paste)->trigger();
  EXPECT_EQ(Caption(cmd::Undo), QString("&Undo paste"));
  EXPECT_EQ(Caption(cmd::Redo), QString("No operation to redo"));

  FindActionByCommand(&Bar, cmd::Undo)->trigger();
  EXPECT_EQ(Caption(cmd::Undo), QString("&Undo font format"));
  EXPECT_EQ(Caption(cmd::Redo), QString("&Redo paste"));
}

}  // namespace
