// Document windows in the running program: where they open and how big, and the keys and small
// windows around them.
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMdiArea>
#include <QScreen>
#include <QTextBrowser>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include "foundation/options.h"
#include "document/document.h"
#include "document/document_state.h"
#include "formats/codings.h"
#include "editor/char_map.h"
#include "editor/command_ids.h"
#include "editor/qt/document_form.h"
#include "dialogs/qt/find_replace_form.h"
#include "dialogs/qt/insert_symbol_form.h"
#include "shell/main_window/find_replace_window.h"
#include "shell/main_window/help_window.h"
#include "shell/main_window/insert_symbol_window.h"
#include "shell/main_window/main_form.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

// Returns the first QMdiArea found among the main form's descendants and dereferences it directly,
// so the main form must hold one.
QMdiArea& AreaOf(TMainForm& main) { return *main.findChild<QMdiArea*>(); }

// A restored window lies wholly inside the work area, and is not a sliver of it.
void ExpectFitsTheArea(TDocumentForm& form, QMdiArea& area, const std::string& name) {
  // The viewport's size is the room windows are placed in. QRect's right() is left + width - 1, so
  // a window 800 wide at x 0 in an 800-wide viewport has right() 799 and just passes the limit
  // below.
  const QSize room = area.viewport()->size();
  const QRect r = form.geometry();
  EXPECT_GE(r.left(), 0) << name;
  EXPECT_GE(r.top(), 0) << name;
  EXPECT_LE(r.right(), room.width() - 1) << name << ": " << r.width() << " wide in " << room.width();
  EXPECT_LE(r.bottom(), room.height() - 1) << name << ": " << r.height() << " high in " << room.height();
  // More than half in each direction: in an 800 by 600 viewport a window must be over 400 wide and
  // over 300 high.
  EXPECT_GT(r.width(), room.width() / 2) << name;
  EXPECT_GT(r.height(), room.height() / 2) << name;
}

// Runs the program twice with the same switches, the second time with a file as an extra argument.
// Each run checks its first window and a second window opened by command.
TEST(DocumentWindowsEndToEnd, WindowsOpenedAtStartUpAndLaterFitTheWorkArea) {
  const std::filesystem::path folder = qmtest::MakeTempSubdir("e2e-window-sizes");
  const std::string file = (folder / "letter.txt").string();
  // The file only has to exist with some text; binary mode writes the bytes as given.
  std::ofstream(file, std::ios::binary) << "Dear reader";
  struct TCase {
    const char* Name;
    std::vector<std::string> Args;
  };
  const TCase cases[] = {
      {"a new document at start-up", {"-dls", "-dss", "-nsp"}},
      {"a file opened at start-up", {"-dls", "-dss", "-nsp", file}},
  };
  for (const TCase& c : cases) {
    // Each case builds its own harness, which ends when the loop iteration ends.
    e2e::TAppHarness app(c.Args);
    TMainForm& main = app.MainWindow();
    ASSERT_EQ(app.DocumentCount(), 1) << c.Name;
    TDocumentForm& first = *main.Forms()[0];
    // The options start the first window maximised; restored, it has the size it was placed with.
    EXPECT_TRUE(first.isMaximized()) << c.Name;
    // Restoring takes effect through the event loop, so events are processed before the geometry
    // is measured.
    first.showNormal();
    app.ProcessEvents();
    ExpectFitsTheArea(first, AreaOf(main), c.Name);
    app.Execute(cmd::NewDoc);
    ASSERT_EQ(app.DocumentCount(), 2) << c.Name;
    ExpectFitsTheArea(*main.Forms()[1], AreaOf(main), std::string(c.Name) + ", then a new one");
  }
}

// Closing the last window records whether it was maximised in NewDoc.Maximize, and the next window
// opened with none left takes that state.
TEST(DocumentWindowsEndToEnd, TheFirstWindowStartsAsTheLastClosedOneWas) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TMainForm& main = app.MainWindow();
  ASSERT_EQ(app.DocumentCount(), 1);
  main.Forms()[0]->showNormal();
  // The document is unmodified, so the close goes through without a question and leaves no window.
  app.Execute(cmd::CloseDoc);
  ASSERT_EQ(app.DocumentCount(), 0);
  EXPECT_FALSE(OptionsHolder->Options.NewDoc.Maximize);

  app.Execute(cmd::NewDoc);
  ASSERT_EQ(app.DocumentCount(), 1);
  EXPECT_FALSE(main.Forms()[0]->isMaximized());
  ExpectFitsTheArea(*main.Forms()[0], AreaOf(main), "restored");
  // Maximised again before closing, so the stored flag turns back to true.
  main.Forms()[0]->showMaximized();
  app.Execute(cmd::CloseDoc);
  EXPECT_TRUE(OptionsHolder->Options.NewDoc.Maximize);
  app.Execute(cmd::NewDoc);
  ASSERT_EQ(app.DocumentCount(), 1);
  EXPECT_TRUE(main.Forms()[0]->isMaximized());
}

// The special-symbols view of the last closed window is stored in NewDoc.SpecSymbols and given to
// the next first window.
TEST(DocumentWindowsEndToEnd, TheFirstWindowShowsSpecialSymbolsAsTheLastClosedOneDid) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_EQ(app.DocumentCount(), 1);
  EXPECT_FALSE(app.ActiveDocument()->HasState(dsShowSpecialSymbols));
  app.Execute(cmd::SpecialSymbols);
  app.Execute(cmd::CloseDoc);
  ASSERT_EQ(app.DocumentCount(), 0);
  EXPECT_TRUE(OptionsHolder->Options.NewDoc.SpecSymbols);
  app.Execute(cmd::NewDoc);
  ASSERT_EQ(app.DocumentCount(), 1);
  EXPECT_TRUE(app.ActiveDocument()->HasState(dsShowSpecialSymbols));

  // Closed in print preview, which shows none, the normal view's choice is what counts.
  OptionsHolder->Preview.SpecSymbols = false;
  // With Preview.SpecSymbols false the preview hides the symbols, as the assertion after it
  // checks. The stored value must still come from the normal view, which had them on.
  app.Execute(cmd::Preview);
  ASSERT_TRUE(app.ActiveDocument()->InPreviewMode());
  ASSERT_FALSE(app.ActiveDocument()->HasState(dsShowSpecialSymbols));
  app.Execute(cmd::CloseDoc);
  EXPECT_TRUE(OptionsHolder->Options.NewDoc.SpecSymbols);

  // Off again: the next first window follows.
  app.Execute(cmd::NewDoc);
  // The new window starts with symbols on, so this toggle turns them off.
  app.Execute(cmd::SpecialSymbols);
  app.Execute(cmd::CloseDoc);
  EXPECT_FALSE(OptionsHolder->Options.NewDoc.SpecSymbols);
  app.Execute(cmd::NewDoc);
  EXPECT_FALSE(app.ActiveDocument()->HasState(dsShowSpecialSymbols));
}

TEST(DocumentWindowsEndToEnd, NewDocumentsAreNumberedOnWithFullNames) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  std::error_code ec;
  // The expected names are the current folder plus the document name. A slash is added when the
  // path lacks one, so the two join.
  std::string here = std::filesystem::current_path(ec).string();
  if (here.back() != '/') here += '/';
  ASSERT_EQ(app.DocumentCount(), 1);
  EXPECT_EQ(app.ActiveDocument()->FileName, here + "Doc01.rtf");
  // A second new document takes the next number in the same folder.
  app.Key('N', 4);
  ASSERT_EQ(app.DocumentCount(), 2);
  EXPECT_EQ(app.ActiveDocument()->FileName, here + "Doc02.rtf");
  // The counter goes on after a close, and the documents folder is used when the option says so.
  app.Execute(cmd::CloseDoc);
  const std::string folder = qmtest::MakeTempSubdir("e2e-new-names") + "/";
  OptionsHolder->Options.LoadSave.UseDocFolder = true;
  OptionsHolder->Options.LoadSave.DocFolder = folder;
  app.Key('N', 4);
  ASSERT_EQ(app.DocumentCount(), 2);
  EXPECT_EQ(app.ActiveDocument()->FileName, folder + "Doc03.rtf");
  // After Doc03 has been handed out, NewDoc_Index holds 4, the number the next new document will
  // get.
  EXPECT_EQ(OptionsHolder->Options.NewDoc.NewDoc_Index, 4);
}

// A key as the toolkit delivers it to the widget with the focus: the shortcut check first.
void PressKey(QWidget& target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // The ShortcutOverride event goes first, so a shortcut can claim the key before the press.
  // sendEvent delivers each event at once, so the events can live on the stack.
  QKeyEvent check(QEvent::ShortcutOverride, key, modifiers);
  QApplication::sendEvent(&target, &check);
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(&target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(&target, &release);
}

TEST(DocumentWindowsEndToEnd, CtrlWClosesTheDocumentAndAMaximisedWindowStaysMaximisedForTheQuestion) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TMainForm& main = app.MainWindow();
  ASSERT_EQ(app.DocumentCount(), 1);
  ASSERT_TRUE(main.Forms()[0]->isMaximized());
  app.TypeText("kept");

  // Boxes.Answers supplies the replies to the questions. Cancel leaves the modified document open,
  // still maximised and with its text.
  app.Boxes.Answers = {TMsgAnswer::Cancel};
  app.Key('W', 4);
  // Exactly one question is shown, and its number is 980.
  ASSERT_EQ(app.MessageNumbers(), std::vector<int32_t>{980});
  ASSERT_EQ(app.DocumentCount(), 1);
  EXPECT_TRUE(main.Forms()[0]->isMaximized());
  EXPECT_EQ(app.DocumentText(), "kept");

  // Answering No closes the document without saving it.
  app.Boxes.Answers = {TMsgAnswer::No};
  app.Key('W', 4);
  EXPECT_EQ(app.DocumentCount(), 0);
  // An unmodified document closes without a question.
  app.Execute(cmd::NewDoc);
  ASSERT_EQ(app.DocumentCount(), 1);
  app.Key('W', 4);
  EXPECT_EQ(app.DocumentCount(), 0);
  // Only the two questions about the modified document were shown; the unmodified close added
  // none.
  EXPECT_EQ(app.Messages().size(), 2u);
}

TEST(DocumentWindowsEndToEnd, EscapeClosesTheFindWindowAndHelpWhichOpensBesideTheMainWindow) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TMainForm& main = app.MainWindow();
  app.Execute(cmd::Find);
  TFindReplaceForm* find = FindReplaceForm();
  ASSERT_NE(find, nullptr);
  ASSERT_TRUE(find->isVisible());
  // The window manager gives a small window the keys only as a window of the main window's.
  ASSERT_NE(find->windowHandle(), nullptr);
  // The find window's native window must have the main window as its transient parent.
  EXPECT_EQ(find->windowHandle()->transientParent(), main.windowHandle());
  QWidget* focus = QApplication::focusWidget();
  // The key goes to the widget with the focus, or to the find form itself when nothing has it.
  PressKey(focus ? *focus : *find, Qt::Key_Escape);
  app.ProcessEvents();
  EXPECT_FALSE(find->isVisible());

  const std::string folder = qmtest::MakeTempSubdir("e2e-help") + "/";
  std::ofstream(folder + "index.htm") << "<html><head><title>Start</title></head><body>Start</body></html>";
  std::ofstream(folder + "contents.htm") << "<html><head><title>Quillmar Help</title></head><body>All</body></html>";
  // LoadHelpWindow's result is cast to THelpWindow to reach ShowPage, Window and Browser.
  auto* help = static_cast<THelpWindow*>(LoadHelpWindow());
  ASSERT_NE(help, nullptr);
  // The window's name, then the page's unless that is the same.
  help->ShowPage(folder, "contents.htm");
  app.ProcessEvents();
  // The page's title equals the window's name, so it appears only once.
  EXPECT_EQ(help->Window()->windowTitle().toStdString(), "Quillmar Help");
  help->ShowPage(folder, "index.htm");
  app.ProcessEvents();
  QWidget& window = *help->Window();
  // A different page title is joined to the name with " - ".
  EXPECT_EQ(window.windowTitle().toStdString(), "Quillmar Help - Start");
  ASSERT_TRUE(window.isVisible());
  // The help window must lie within the screen's available area, flush with its right edge and not
  // at its top-left corner.
  const QRect room = main.screen()->availableGeometry();
  const QRect frame = window.frameGeometry();
  EXPECT_NE(frame.topLeft(), room.topLeft());
  EXPECT_TRUE(room.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
  EXPECT_EQ(frame.right(), room.right());
  // Escape is sent to the browser inside the help window, and it hides the whole window.
  PressKey(*help->Browser(), Qt::Key_Escape);
  app.ProcessEvents();
  EXPECT_FALSE(window.isVisible());
}

TEST(DocumentWindowsEndToEnd, SaveAsRenamesTheDocumentBarsButton) {
  const std::filesystem::path folder = qmtest::MakeTempSubdir("e2e-bar-rename");
  const std::string file = (folder / "before.txt").string(), target = (folder / "after.txt").string();
  std::ofstream(file, std::ios::binary) << "text";
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", file});
  TButtonBar& bar = app.MainWindow().DocButtonBar();
  ASSERT_EQ(bar.GetButtonCount(), 1);
  EXPECT_EQ(bar.GetButton(0)->toolTip().toStdString(), file);
  ASSERT_NE(CodingManager, nullptr);
  // The filter index for ANSI text is what the answered save dialog picks, so the file is saved as
  // plain text.
  const int32_t textFilter = CodingManager->FormatToFilterIndex(dfAnsiText);
  // The answer is set before the command because the dialog is answered when the command shows it.
  app.AnswerSaveDialog(target, textFilter);
  app.Execute(cmd::SaveDocAs);
  ASSERT_EQ(app.ActiveDocument()->FileName, target);
  // Events are processed first, so any update of the bar posted by the save has run before it is
  // checked.
  app.ProcessEvents();
  ASSERT_EQ(bar.GetButtonCount(), 1);
  EXPECT_EQ(bar.GetButton(0)->toolTip().toStdString(), target);
  // The tooltip carries the full new path; the caption shown only has to contain the new name's
  // stem.
  EXPECT_NE(bar.ShownCaption(0).find("after"), std::string::npos) << bar.ShownCaption(0);
}

TEST(DocumentWindowsEndToEnd, TheSymbolsWindowOpensInAnInstalledFont) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  app.Execute(cmd::InsertSymbol);
  TInsertSymbolForm* form = InsertSymbolForm();
  ASSERT_NE(form, nullptr);
  // The settings' "Symbol" is not among the test's fonts.
  const std::vector<std::string>& fonts = form->Model().FontNames();
  // The check only means something if "Symbol" is absent from the fonts the window lists.
  ASSERT_EQ(std::find(fonts.begin(), fonts.end(), "Symbol"), fonts.end());
  const std::string shown = form->FontBox()->currentText().toStdString();
  EXPECT_FALSE(shown.empty());
  // The character map must use the same font the box shows, and that font must be one of the
  // listed ones.
  EXPECT_EQ(form->Model().CharMap().FontName, shown);
  EXPECT_NE(std::find(fonts.begin(), fonts.end(), shown), fonts.end());
}

}  // namespace
