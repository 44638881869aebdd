// The running program as a user meets it: a right-click menu whose item does its job, and the
// Zevara Vido's window shown and hidden by its command and offered for saving at exit.
#include <filesystem>
#include <fstream>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "platform/qt/view_host_qt.h"
#include "foundation/eighths.h"
#include "foundation/options.h"
#include "foundation/qt/menu_utils.h"
#include "document/document.h"
#include "document/pages.h"
#include "document/pagination.h"
#include "document/par_line.h"
#include "document/paragraph.h"
#include "document/view.h"
#include "editor/clipboard_manager.h"
#include "editor/clippy_bank.h"
#include "editor/command_ids.h"
#include "editor/qt/document_form.h"
#include "shell/commands/command_enabling.h"
#include "shell/commands/menu_binding.h"
#include "shell/main_window/main_form.h"
#include "shell/main_window/main_form_menus.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

// Writes text to folder/name as raw bytes and returns the path, giving the program a file to open
// at start-up.
std::string WriteText(const std::string& folder, const std::string& name, const std::string& text) {
  const std::string path = (std::filesystem::path(folder) / name).string();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Finds the window of the active document by comparing document addresses. Returns nullptr when no
// form shows it.
TDocumentForm* ActiveForm(e2e::TAppHarness& app) {
  TDocument* doc = app.ActiveDocument();
  for (TDocumentForm* f : app.MainWindow().Forms())
    if (&f->Document() == doc) return f;
  return nullptr;
}

// The text-area point in the middle of the line before character Pos of Form's document.
QPoint PointOf(TDocumentForm& form, int32_t par, int32_t pos) {
  // LocatePosition fills in the page, line and X for Par/Pos. X is zoomed, converted from eighths,
  // and shifted by the page's left edge and left margin. Y is the page top plus the zoomed middle
  // of the line, so the click falls inside the line's height. DocToWindow then maps the point into
  // viewport coordinates.
  TDocument& doc = form.Document();
  TTextPosition p;
  p.Par = par;
  p.Pos = pos;
  form.View().LocatePosition(p, false);
  const TPage* page = GetPage(doc, p.Page);
  const TParLine& line = *doc.GetParagraph(par)->GetLine(p.Line);
  const int32_t x = FromEighths(doc.ZoomY(p.X)) + page->ViewRect.Left + doc.GetPageParams().ZoomedMarginLeft;
  const int32_t y = page->ViewRect.Top + doc.ZoomY(line.Top + line.Height / 2);
  const TPoint w = form.DocToWindow({x, y});
  return QPoint(w.X, w.Y);
}

// Sends a press and then a release, as a real click would. The press carries RightButton in the
// held-buttons state; the release carries none.
void RightClick(TDocumentForm& form, QPoint at) {
  QWidget* viewport = form.TextView().viewport();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), Qt::RightButton,
                  type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &e);
  }
}

// Yields an action only while the merged popup menu exists and is visible. Otherwise, or when no
// item carries the command's tag, it returns nullptr.
QAction* ShownAction(int32_t command) {
  QMenu* menu = MergedPopupMenu();
  if (!menu || !menu->isVisible()) return nullptr;
  for (QAction* a : menu->actions())
    if (ActionTag(a) == command) return a;
  return nullptr;
}

TEST(ShellWindowsEndToEnd, DeleteChosenFromTheRightClickMenuDeletesTheSelection) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-popup");
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", WriteText(folder, "words.txt", "alpha beta")});
  // With WiseCutPaste off, the expected result is the selection removed and nothing else: "alpha
  // beta" minus characters 0 to 5 gives " beta".
  OptionsHolder->Options.Edit.WiseCutPaste = false;
  TDocumentForm* form = ActiveForm(app);
  ASSERT_NE(form, nullptr);
  app.Select(0, 0, 0, 5);
  // The click lands on character 2, inside the selection, so the menu acts on "alpha".
  RightClick(*form, PointOf(*form, 0, 2));
  QAction* del = ShownAction(3200);
  ASSERT_NE(del, nullptr);
  EXPECT_TRUE(del->isEnabled());
  del->trigger();
  // The menu is hidden by hand, since triggering an action directly does not close it.
  MergedPopupMenu()->hide();
  app.ProcessEvents();
  EXPECT_EQ(app.DocumentText(), " beta");
  // One Undo must restore the whole deleted word.
  app.Execute(cmd::Undo);
  EXPECT_EQ(app.DocumentText(), "alpha beta");
}

TEST(ShellWindowsEndToEnd, TheClippyBankWindowShowsHidesAndIsOfferedForSavingAtExit) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-zevara-vido");
  const std::string source = WriteText(folder, "source.txt", "alpha beta gamma");
  const std::string saved = (std::filesystem::path(folder) / "collected.rtf").string();
  {
    e2e::TAppHarness app({"-dls", "-dss", "-nsp", source});
    OptionsHolder->Options.Edit.WiseCutPaste = false;
    TMainForm& main = app.MainWindow();
    TDocument* text = app.ActiveDocument();
    // Characters 0 to 5 are "alpha" and 11 to 16 are "gamma". The bank later shows the two joined
    // as "alpha/gamma".
    app.Select(0, 0, 0, 5);
    app.Execute(cmd::AppendToClippyBank);
    app.Select(0, 11, 0, 16);
    app.Execute(cmd::AppendToClippyBank);
    EXPECT_FALSE(main.ClippyBankVisible());

    // Showing the bank makes its own document active and marks it dsClippyBank.
    app.Execute(cmd::ViewClippyBank);
    ASSERT_TRUE(main.ClippyBankVisible());
    ASSERT_NE(app.ActiveDocument(), text);
    EXPECT_TRUE(app.ActiveDocument()->HasState(dsClippyBank));
    EXPECT_EQ(app.DocumentText(), "alpha/gamma");
    EXPECT_EQ(main.ClippyBankForm()->windowTitle().toStdString(), "Zevara Vido");
    TProgramCommandContext& ctx = *MainCommandContext(main);
    EXPECT_TRUE(IsChecked(ctx, cmd::ViewClippyBank));
    // Never into itself.
    EXPECT_FALSE(IsEnabled(ctx, cmd::PasteClippyBank));

    // The same command hides the bank again and returns to the text document, unchecking the
    // command.
    app.Execute(cmd::ViewClippyBank);
    EXPECT_FALSE(main.ClippyBankVisible());
    EXPECT_EQ(app.ActiveDocument(), text);
    EXPECT_FALSE(IsChecked(ctx, cmd::ViewClippyBank));

    // Closing its window only hides it; what it holds stays.
    app.Execute(cmd::ViewClippyBank);
    // Closing the window keeps its form, the bank's contents and the single open text document.
    main.ClippyBankForm()->close();
    app.ProcessEvents();
    EXPECT_FALSE(main.ClippyBankVisible());
    ASSERT_NE(main.ClippyBankForm(), nullptr);
    EXPECT_FALSE(ClipboardManager->GetClippyBank().IsEmpty());
    EXPECT_EQ(app.DocumentCount(), 1);

    // At exit it is shown and offered for saving; Yes asks for a name and writes it there.
    app.Boxes.Answers = {TMsgAnswer::Yes};
    // Yes is queued for the question and the save dialog is scripted with the file name. close
    // must succeed after exactly one message, number 985.
    app.AnswerSaveDialog(saved);
    EXPECT_TRUE(main.close());
    ASSERT_EQ(app.MessageNumbers(), std::vector<int32_t>{985});
    // It was shown for the question (the main window itself is closed now).
    EXPECT_FALSE(main.ClippyBankForm()->isHidden());
  }
  ASSERT_TRUE(std::filesystem::exists(saved));
  // The next run keeps nothing by itself; the saved file opens with what was collected.
  e2e::TAppHarness again({"-dls", "-dss", "-nsp", saved});
  EXPECT_FALSE(ClipboardManager->HasClippyBank());
  EXPECT_EQ(again.DocumentText(), "alpha/gamma");
}

TEST(ShellWindowsEndToEnd, AResetClippyBankTakesItsWindowWithTheOldDocument) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-zevara-vido-reset");
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", WriteText(folder, "source.txt", "alpha")});
  TMainForm& main = app.MainWindow();
  app.Select(0, 0, 0, 5);
  app.Execute(cmd::AppendToClippyBank);
  app.Execute(cmd::ViewClippyBank);
  ASSERT_TRUE(main.ClippyBankVisible());
  // Reset drops the bank's document. Once events are processed, its window is gone with it.
  ClipboardManager->GetClippyBank().Reset();
  app.ProcessEvents();
  EXPECT_EQ(main.ClippyBankForm(), nullptr);
  EXPECT_FALSE(main.ClippyBankVisible());
  // Showing the bank again builds a window over the bank's new, empty document.
  app.Execute(cmd::ViewClippyBank);
  ASSERT_TRUE(main.ClippyBankVisible());
  EXPECT_EQ(&main.ClippyBankForm()->Document(), &ClipboardManager->GetClippyBank().Document());
  EXPECT_EQ(app.DocumentText(), "");
}

}  // namespace
