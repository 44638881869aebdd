// The main window's own requests (full screen, Hide All, Minimize All, the tray) and its popup
// menus: which menus a right-click opens, and the states their items take.
#include <string>
#include <vector>

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "platform/key_input.h"
#include "platform/qt/view_host_qt.h"
#include "foundation/eighths.h"
#include "foundation/events.h"
#include "foundation/qt/menu_utils.h"
#include "document/document_state.h"
#include "document/pages.h"
#include "document/pagination.h"
#include "document/par_line.h"
#include "document/paragraph.h"
#include "document/view.h"
#include "editor/qt/ruler_widget.h"
#include "shell/commands/command_enabling.h"
#include "shell/commands/menu_binding.h"
#include "shell/main_window/main_form_menus.h"
#include "tests/shell/main_form_rig.h"

namespace {


// Searches the main window's document windows in order for the one showing doc. It returns null
// when none does, for example after a failed open.
TDocumentForm* FormOf(TMainForm& main, TDocument* doc) {
  for (TDocumentForm* f : main.Forms())
    if (&f->Document() == doc) return f;
  return nullptr;
}

// Both helpers ask the command layer directly through the main window's command context, apart
// from any menu that is open.
TCommandCheckState Checked(TMainForm& main, int32_t id) { return GetCommandState(*MainCommandContext(main), id); }
bool Enabled(TMainForm& main, int32_t id) { return IsEnabled(*MainCommandContext(main), id); }

// The items of the merged popup by command (separators as -1, submenu heads as 0).
struct TShownItem {
  int32_t Tag;
  bool Enabled;
  bool Checked;
};
// Reads the merged popup's actions in order. The result is empty when there is no popup, so a
// comparison with expected tags fails instead of crashing.
std::vector<TShownItem> ShownItems() {
  std::vector<TShownItem> items;
  if (QMenu* m = MergedPopupMenu())
    for (QAction* a : m->actions()) items.push_back({a->isSeparator() ? -1 : ActionTag(a), a->isEnabled(), a->isChecked()});
  return items;
}
std::vector<int32_t> ShownTags() {
  std::vector<int32_t> tags;
  for (const TShownItem& i : ShownItems()) tags.push_back(i.Tag);
  return tags;
}
const TShownItem* ShownItem(int32_t tag) {
  // The returned pointer points into this static copy, so it stays valid after the return. Each
  // call re-reads the open menu and overwrites the copy, so callers must read the fields before
  // calling again.
  static std::vector<TShownItem> items;
  items = ShownItems();
  for (const TShownItem& i : items)
    if (i.Tag == tag) return &i;
  return nullptr;
}
// Hides the merged popup if there is one, so the next right-click starts from a closed menu.
void CloseMergedMenu() {
  if (QMenu* m = MergedPopupMenu()) m->hide();
}

// A main window with a text document in a window that has its ruler, both scroll bars, the status
// bar and the document bar on.
struct TShownDocument {
  TMainFormRig Rig;
  TDocument* Doc = nullptr;
  TDocumentForm* Form = nullptr;
  // The view options are set before the window is shown and the document is opened, so the
  // document window starts with every control on.
  explicit TShownDocument(const std::string& text = "hello world") {
    Rig.Options().View.Ruler = true;
    Rig.Options().View.ScrollBars = 3;
    Rig.Options().View.StatusBar = true;
    Rig.Options().View.DocBtnBar = true;
    Rig.Form->show();
    Doc = Rig.Open("a.txt", text);
    Form = FormOf(*Rig.Form, Doc);
    // Events run before UpdateUI so the window's geometry has settled. Form stays null if FormOf
    // found nothing, hence the check below.
    Rig.ProcessEvents();
    Rig.Form->UpdateUI();
    if (Form) Form->ArrangeControls();
  }
  TMainForm& Main() { return *Rig.Form; }
  // The text-area point in the middle of the line before character Pos.
  QPoint PointOf(int32_t par, int32_t pos) {
    TTextPosition p;
    p.Par = par;
    p.Pos = pos;
    // LocatePosition fills in the page, the line and the horizontal offset that the next lines
    // read.
    Form->View().LocatePosition(p, false);
    const TPage* page = GetPage(*Doc, p.Page);
    const TParLine& line = *Doc->GetParagraph(par)->GetLine(p.Line);
    // The horizontal offset is converted out of eighths, then moved by the page's left edge in the
    // view and the zoomed left margin.
    const int32_t x = FromEighths(Doc->ZoomY(p.X)) + page->ViewRect.Left + Doc->GetPageParams().ZoomedMarginLeft;
    // This is the zoomed vertical centre of the line, measured from the page's top in the view.
    const int32_t y = page->ViewRect.Top + Doc->ZoomY(line.Top + line.Height / 2);
    // Document coordinates become the text viewport's coordinates, which is the frame RightClick
    // sends its events in.
    const TPoint w = Form->DocToWindow({x, y});
    return QPoint(w.X, w.Y);
  }
  // Sends a press and then a release to the text viewport, both delivered synchronously. The
  // release reports no buttons held, as a real release would.
  void RightClick(QPoint at) {
    QWidget* viewport = Form->TextView().viewport();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), viewport->mapToGlobal(QPointF(at)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), viewport->mapToGlobal(QPointF(at)), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
  }
};

// Sends only a press at the widget's centre, for a widget that opens its menu on the press itself,
// as the ruler case below does.
void RightPress(QWidget* w) {
  const QPoint at(w->width() / 2, w->height() / 2);
  QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::RightButton, Qt::RightButton,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Sends a context-menu event with a mouse reason at the widget's centre, with no mouse press
// before it.
void ContextMenuOn(QWidget* w) {
  const QPoint at(w->width() / 2, w->height() / 2);
  QContextMenuEvent e(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
  QApplication::sendEvent(w, &e);
}

TEST(MainFormRequests, FullScreenAndHideAllToggleAndShowAsChecked) {
  struct TCase {
    int32_t Command;
    // A pointer to the TMainForm member that reports the state this command toggles.
    bool (TMainForm::*State)() const;
  };
  // Each command runs twice on a new window: the first run must turn its state on and check its
  // item, and the second must turn both off.
  for (const TCase& c : {TCase{cmd::FullScreen, &TMainForm::IsFullScreen}, TCase{cmd::HideAll, &TMainForm::IsHideAll}}) {
    SCOPED_TRACE(c.Command);
    TShownDocument s;
    TMainForm& main = s.Main();
    main.Commands().Execute(c.Command);
    EXPECT_TRUE((main.*c.State)());
    EXPECT_EQ(Checked(main, c.Command), ccsChecked);
    main.Commands().Execute(c.Command);
    EXPECT_FALSE((main.*c.State)());
    EXPECT_EQ(Checked(main, c.Command), ccsUnchecked);
  }
}

TEST(MainFormRequests, HideAllHidesTheBarsAndTheWindowsControlsUntilEscape) {
  TShownDocument s;
  TMainForm& main = s.Main();
  ASSERT_NE(s.Form, nullptr);
  EXPECT_TRUE(main.StatusBar().isVisible());
  EXPECT_TRUE(main.DocButtonBar().isVisible());
  EXPECT_TRUE(s.Form->Controls.RulerShown);
  EXPECT_TRUE(s.Form->Controls.HorBarShown);

  main.Commands().Execute(cmd::HideAll);
  // The log holds exactly this event, so setting up the window fired none.
  EXPECT_EQ(s.Rig.Events, std::vector<int32_t>{evHideAll});
  EXPECT_FALSE(main.StatusBar().isVisible());
  EXPECT_FALSE(main.DocButtonBar().isVisible());
  EXPECT_FALSE(s.Form->Controls.RulerShown);
  EXPECT_FALSE(s.Form->Controls.HorBarShown);
  EXPECT_FALSE(s.Form->Controls.VerBarShown);
  // The view toggles of the bars wait while everything is hidden.
  EXPECT_FALSE(Enabled(main, cmd::Ruler));

  // Escape goes through the document window's key input, which ends hide-all and brings back the
  // bars and controls checked above.
  TKeyInput escape;
  escape.VirtualKey = vk::Escape;
  s.Form->Input().KeyDown(escape);
  EXPECT_FALSE(main.IsHideAll());
  EXPECT_TRUE(main.StatusBar().isVisible());
  EXPECT_TRUE(s.Form->Controls.RulerShown);
  EXPECT_TRUE(s.Form->Controls.VerBarShown);
  EXPECT_TRUE(Enabled(main, cmd::Ruler));
}

TEST(MainFormRequests, MinimizeAllMarksTheWindowsItMinimisedAndUndoGivesTheirStatesBack) {
  TShownDocument s;
  TMainForm& main = s.Main();
  TDocument* second = s.Rig.Open("b.txt", "second");
  TDocument* third = s.Rig.Open("c.txt", "third");
  ASSERT_TRUE(second && third);
  // The third window is minimised by hand before Minimize All runs, so the command must not mark
  // it.
  TDocumentForm* already = FormOf(main, third);
  already->showMinimized();
  s.Rig.ProcessEvents();
  // There is nothing to undo before any Minimize All has run.
  EXPECT_FALSE(Enabled(main, cmd::UndoMinimizeAll));

  main.Commands().Execute(cmd::MinimizeAll);
  // Every window ends minimised, including the one that already was.
  for (TDocumentForm* f : main.Forms()) EXPECT_TRUE(f->isMinimized()) << f->Document().FileName;
  EXPECT_TRUE(Enabled(main, cmd::UndoMinimizeAll));

  main.Commands().Execute(cmd::UndoMinimizeAll);
  EXPECT_FALSE(s.Form->isMinimized());
  EXPECT_FALSE(FormOf(main, second)->isMinimized());
  // Minimised before the command: it was not marked, so it stays as it was.
  EXPECT_TRUE(already->isMinimized());
  EXPECT_FALSE(Enabled(main, cmd::UndoMinimizeAll));
}

TEST(MainFormRequests, ToTheTrayAndBackFireTheirEvents) {
  TShownDocument s;
  TMainForm& main = s.Main();
  main.Commands().Execute(cmd::ToTray);
  // Being in the tray is kept as a state flag on the window, and the fake tray icon is shown.
  EXPECT_TRUE(main.HasState(mfsInTray));
  EXPECT_TRUE(s.Rig.Tray->Shown);
  main.Commands().Execute(cmd::FromTray);
  EXPECT_FALSE(main.HasState(mfsInTray));
  EXPECT_TRUE(main.isVisible());
  // Each transition fires exactly one event, in the order of the commands.
  EXPECT_EQ(s.Rig.Events, (std::vector<int32_t>{evToSysTray, evFromSysTray}));
}

// A command's message reaches the boxes with its number.
TEST(MainFormRequests, ACommandsMessageKeepsItsNumber) {
  TShownDocument s;
  ASSERT_NE(s.Form, nullptr);
  s.Main().Commands().Execute(cmd::PictureFormat);  // no picture selected
  // Exactly one box came up, identified by its message number.
  EXPECT_EQ(s.Rig.Dialogs.Numbers(), std::vector<int32_t>{2700});
}

TEST(MainFormRequests, OtherFormsGoOnToTheDialogs) {
  TMainFormRig rig;
  std::vector<std::string> asked;
  // The dialog service is replaced so it records which form is asked for and reports the dialog
  // declined. The rig's destructor resets the services.
  CommandServices().ExecuteDialog = [&](TDialogRequest& r) {
    asked.push_back(r.Form());
    return false;
  };
  rig.Form->Commands().Execute(cmd::About);
  EXPECT_EQ(asked, std::vector<std::string>{"TAboutForm"});
  // A request of the About kind built directly is not one the main window handles itself, so
  // HandleOwnRequest returns false.
  TDialogRequest unknown;
  unknown.Kind = dlg::TAbout{};
  EXPECT_FALSE(rig.Form->HandleOwnRequest(unknown));
}

TEST(MainFormPopups, ARightClickOnTheTextOpensTheTextFormatAndClipboardMenus) {
  TShownDocument s;
  ASSERT_NE(s.Form, nullptr);
  // Position 2 of paragraph 0 lies inside "hello", so the click lands on text.
  s.RightClick(s.PointOf(0, 2));
  QMenu* menu = MergedPopupMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  // TEXTFORMATMENU, a separator, CLIPBOARDMENU.
  const std::vector<int32_t> expected{12020, 12040, 9020, 9040, 3510, 3511, -1, 12000, 9000, 9320, -1,
                                      3420, 3340, 3360, 3380, 3200, -1, 3440, 3680};
  EXPECT_EQ(ShownTags(), expected);
  struct TCase {
    int32_t Tag;
    bool Enabled;
    bool Checked;
  };
  // No selection: nothing to cut, copy or collect; the formats are there to copy.
  for (const TCase& c : {TCase{3420, false, false}, TCase{3340, false, false}, TCase{3440, false, false},
                         TCase{12000, true, false}, TCase{12020, true, false}}) {
    SCOPED_TRACE(c.Tag);
    // Each lookup re-reads the open menu, so the pointer reflects the popup as it is now.
    const TShownItem* item = ShownItem(c.Tag);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Enabled, c.Enabled);
    EXPECT_EQ(item->Checked, c.Checked);
  }
  // The popup is closed before the selection changes and the next right-click.
  CloseMergedMenu();

  // Inside a selection the selection's commands are there to choose.
  s.Doc->SetSelection(0, 0, 0, 5);
  ASSERT_TRUE(s.Doc->HasSelection());
  s.RightClick(s.PointOf(0, 2));
  for (int32_t tag : {3420, 3340, 3440}) {
    const TShownItem* item = ShownItem(tag);
    ASSERT_NE(item, nullptr) << tag;
    EXPECT_TRUE(item->Enabled) << tag;
  }
  // A right-click inside the selection leaves the selection in place.
  EXPECT_TRUE(s.Doc->HasSelection());
  CloseMergedMenu();
}

TEST(MainFormPopups, EachBarOpensItsOwnMenuWithTheViewTogglesUnchecked) {
  TShownDocument s;
  ASSERT_NE(s.Form, nullptr);
  TMainForm& main = s.Main();
  struct TCase {
    const char* Name;
    // Sends whatever right-click input opens that widget's menu. The ruler needs only a press,
    // while the others get a context-menu event.
    std::function<void()> Click;
    std::vector<int32_t> Tags;
  };
  const std::vector<TCase> cases{
      {"status bar", [&] { ContextMenuOn(&main.StatusBar()); }, {3720, -1, 6140}},
      {"ruler", [&] { RightPress(s.Form->StraightEdge()); }, {9000, 9280, -1, 260, -1, 6060}},
      {"horizontal bar", [&] { ContextMenuOn(s.Form->HorScrollBar95()); }, {6080}},
      {"vertical bar", [&] { ContextMenuOn(s.Form->VerScrollBar95()); },
       {6086, 6087, -1, 6088, 6089, -1, 6090, 6091, -1, 6081}},
      // The bar's own menu; the Position submenu's head carries no command.
      {"document bar", [&] { ContextMenuOn(&main.DocButtonBar()); }, {6100, 0, 6130, -1, 90060, 90080}},
      {"tray", [&] { s.Rig.Tray->ContextRequested(QPoint(5, 5)); }, {90140, 360}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Any menu left over from the previous case is hidden first, so the tags read belong to this
    // click.
    CloseMergedMenu();
    c.Click();
    ASSERT_NE(MergedPopupMenu(), nullptr);
    EXPECT_TRUE(MergedPopupMenu()->isVisible());
    EXPECT_EQ(ShownTags(), c.Tags);
    CloseMergedMenu();
  }
  // The bars are shown, yet their Hide items carry no check mark in a popup; the main menu's do.
  ContextMenuOn(&main.StatusBar());
  ASSERT_NE(ShownItem(6140), nullptr);
  EXPECT_FALSE(ShownItem(6140)->Checked);
  EXPECT_TRUE(ShownItem(6140)->Enabled);
  CloseMergedMenu();
  // Through the command context the same item reads as checked, because the status bar is shown.
  EXPECT_EQ(Checked(main, 6140), ccsChecked);
  // The tray's Restore is its default item.
  s.Rig.Tray->ContextRequested(QPoint(5, 5));
  ASSERT_NE(MergedPopupMenu(), nullptr);
  ASSERT_NE(MergedPopupMenu()->defaultAction(), nullptr);
  EXPECT_EQ(ActionTag(MergedPopupMenu()->defaultAction()), 90140);
  CloseMergedMenu();
}

}  // namespace
