// The program started from its command line with a corpus file, driven by commands.
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <QMdiArea>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include "foundation/events.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/operations.h"
#include "document/undo.h"
#include "document/view.h"
#include "editor/command_ids.h"
#include "editor/qt/document_form.h"
#include "dialogs/options_editor.h"
#include "shell/main_window/main_form.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

// Opens one corpus file from the command line, makes all of it bold, then checks that a single
// undo brings back both the format and the text and leaves nothing more to undo.
TEST(EndToEnd, OpensTheFileOfTheCommandLineThenSelectAllBoldAndUndo) {
  const std::string file = e2e::CorpusFile("pandoc/rtf/accent.rtf");
  if (file.empty()) GTEST_SKIP() << "no corpus";
  e2e::TAppHarness app(e2e::ArgsFor(file));
  ASSERT_EQ(app.DocumentCount(), 1);
  ASSERT_NE(app.ActiveDocument(), nullptr);
  const std::string text = app.DocumentText();
  // The accented letter is looked for as a single byte, so the document text comes back in a
  // one-byte code page rather than in UTF-8.
  EXPECT_NE(text.find("caf\xE9"), std::string::npos) << text;
  EXPECT_EQ(app.CharFormatAt(0, 1)[caBold], 0);

  app.Execute(cmd::SelectAll);
  EXPECT_TRUE(app.ActiveDocument()->HasSelection());
  app.Execute(cmd::Bold);
  EXPECT_EQ(app.CharFormatAt(0, 1)[caBold], 1);
  EXPECT_TRUE(app.ActiveDocument()->IsModified());
  EXPECT_EQ(app.Events(), (std::vector<int32_t>{4200}));

  app.Execute(cmd::Undo);
  EXPECT_EQ(app.CharFormatAt(0, 1)[caBold], 0);
  EXPECT_EQ(app.DocumentText(), text);
  // CanUndo is false after one undo, so the bold was recorded as one undoable step and selecting
  // everything added none.
  EXPECT_FALSE(app.ActiveDocument()->OperationManager()->CanUndo());
  // No message reached the user at any point in the run.
  EXPECT_TRUE(app.Messages().empty());
}

// The date the command inserts and the idle test both read the harness clock, so the date is fixed
// and time moves only when the test adds ticks.
TEST(EndToEnd, TypedTextAndTheDateCommandUseTheFakeClock) {
  const std::string file = e2e::CorpusFile("pandoc/rtf/accent.rtf");
  if (file.empty()) GTEST_SKIP() << "no corpus";
  e2e::TAppHarness app(e2e::ArgsFor(file));
  app.SetCaret(0, 0);
  app.TypeText("On ");
  // Format 1: dd/mm/yyyy.
  app.Execute(cmd::DateTimeFormatFirst + 1);
  // Fourteen characters are the typed three, a ten-character date and one more space, so the
  // command puts a space after the date.
  EXPECT_EQ(app.DocumentText().substr(0, 14), "On 15/12/2026 ") << app.DocumentText();
  // The command time comes from the same clock.
  app.Clock.Ticks += 400;
  // Only 400 ticks have passed since the date command, short of the 500 asked for; after 100 more,
  // exactly 500 counts as idle, so the limit itself is included.
  EXPECT_FALSE(app.Commands().IsIdleFor(500));
  app.Clock.Ticks += 100;
  EXPECT_TRUE(app.Commands().IsIdleFor(500));
}

TEST(EndToEnd, DialogCommandsReachTheScriptAndCancelledOnesChangeNothing) {
  const std::string file = e2e::CorpusFile("pandoc/rtf/accent.rtf");
  if (file.empty()) GTEST_SKIP() << "no corpus";
  e2e::TAppHarness app(e2e::ArgsFor(file));
  const std::string before = app.DocumentText();
  int optionsShown = 0;
  // The options editor's Show is replaced for the rest of the test by one that counts its calls
  // and returns false, as a cancelled dialog would.
  TScopedOverride<std::function<bool(TOptionsEditorModel&)>> options{OptionsEditorServices().Show,
                                                                       [&](TOptionsEditorModel&) {
                                                                         ++optionsShown;
                                                                         return false;
                                                                       }};
  app.Execute(cmd::ParFormat);
  app.Execute(cmd::Settings);
  // Only the paragraph form reaches the dialog log, because Settings goes through the replaced
  // Show and is counted there instead.
  EXPECT_EQ(app.DialogLog, (std::vector<std::string>{"TParFormatForm"}));
  EXPECT_EQ(optionsShown, 1);
  // Cancelling both dialogs leaves the text and the modified flag as they were.
  EXPECT_EQ(app.DocumentText(), before);
  EXPECT_FALSE(app.ActiveDocument()->IsModified());

  // A web command opens only through the URL opener.
  app.Execute(cmd::BrowseUrl);
  ASSERT_EQ(app.Urls.Opened.size(), 1u);
  // rfind from position 0 works as a prefix test: the opened address must begin with https.
  EXPECT_EQ(app.Urls.Opened[0].rfind("https://", 0), 0u);
}

TEST(EndToEnd, AFailingCommandIsReportedOnceAndTheDocumentStaysAsItWas) {
  const std::string file = e2e::CorpusFile("pandoc/rtf/accent.rtf");
  if (file.empty()) GTEST_SKIP() << "no corpus";
  e2e::TAppHarness app(e2e::ArgsFor(file));
  // The routine behind text formatting throws, so Bold fails inside the operation rather than
  // before it.
  TScopedOverride<TOperationRoutine> failing{OperationRoutines().Run[okFormatText],
                                             [](TDocument&, const TOperationParams&, TDocUpdateInfo&, TOperation*) {
                                               throw std::runtime_error("disk on fire");
                                             }};
  app.Execute(cmd::SelectAll);
  app.Execute(cmd::Bold);
  // The failed operation leaves neither bold nor a modified flag behind.
  EXPECT_EQ(app.CharFormatAt(0, 1)[caBold], 0);
  EXPECT_FALSE(app.ActiveDocument()->IsModified());
  ASSERT_EQ(app.Boxes.Boxes.size(), 1u);
  EXPECT_NE(app.Boxes.Boxes[0].Args.at(0).find("disk on fire"), std::string::npos) << app.Messages()[0];
  // The program goes on: the next command works.
  app.Execute(cmd::Undo);
  app.Execute(cmd::CenteredAlign);
  EXPECT_TRUE(app.ActiveDocument()->IsModified());
}

TEST(EndToEnd, FileOpenRunsTheOpenDialogAndOpensWhatItChose) {
  const std::string first = e2e::CorpusFile("pandoc/rtf/accent.rtf");
  const std::string second = e2e::CorpusFile("pandoc/rtf/unicode.rtf");
  if (first.empty() || second.empty()) GTEST_SKIP() << "no corpus";
  e2e::TAppHarness app(e2e::ArgsFor(first));
  // The handler answers only the open request and returns false for any other dialog.
  app.Dialogs = [&](TDialogRequest& r) {
    dlg::TExOpen* open = r.If<dlg::TExOpen>();
    if (!open) return false;
    open->Files = {second, first};  // the second is open already
    open->FilterIndex = 1;
    return true;
  };
  app.Execute(cmd::OpenDoc);
  EXPECT_EQ(app.DialogLog, (std::vector<std::string>{"TExOpenDialog"}));
  // Two documents and not three: the file that was open already is not opened a second time.
  EXPECT_EQ(app.DocumentCount(), 2);
  // The new document opens; the one open already comes to the front, as any window activated.
  EXPECT_EQ(app.Events(), (std::vector<int32_t>{evOpenDoc, evActivateDoc}));
}

TEST(EndToEnd, TheDocumentWindowsPageButtonsRunTheirCommands) {
  const std::string file = e2e::CorpusFile("pandoc/writer.rtf");
  if (file.empty()) GTEST_SKIP() << "no corpus";
  e2e::TAppHarness app(e2e::ArgsFor(file));
  TDocumentForm* form = app.MainWindow().Forms().at(0);
  // The small window makes the long corpus document taller than the view, so a page down has room
  // to scroll.
  form->resize(500, 400);
  app.ProcessEvents();
  TDocumentView& view = form->View();
  const int32_t top = view.ScrollPos.Y;
  // A known clock value lets the test check the exact command time the button's command recorded.
  app.Clock.Ticks = 90000;
  form->PageDownSpeedButton()->click();
  app.ProcessEvents();
  EXPECT_GT(view.ScrollPos.Y, top);
  EXPECT_EQ(app.Commands().LastCommand, cmd::ScrollPageDown);
  EXPECT_EQ(app.Commands().LastCommandTime, 90000u);
  form->PageUpSpeedButton()->click();
  app.ProcessEvents();
  // Page up after page down comes back to the very same top position.
  EXPECT_EQ(view.ScrollPos.Y, top);
}

TEST(EndToEnd, CloseCommandClosesTheDocumentWindow) {
  const std::string file = e2e::CorpusFile("pandoc/rtf/accent.rtf");
  if (file.empty()) GTEST_SKIP() << "no corpus";
  e2e::TAppHarness app(e2e::ArgsFor(file));
  app.Execute(cmd::CloseDoc);
  EXPECT_EQ(app.DocumentCount(), 0);
  EXPECT_EQ(app.ActiveDocument(), nullptr);
  // Commands on no document do nothing.
  app.Execute(cmd::Bold);
  app.Execute(cmd::Undo);
  // One event is recorded across close, bold and undo, so the two commands run on no document add
  // none.
  EXPECT_EQ(app.Events(), (std::vector<int32_t>{2040}));
}

TEST(EndToEnd, TheLastSessionsDocumentsAreReopenedWithTheActiveOneInFrontUnlessReloadingIsOff) {
  const std::string first = e2e::CorpusFile("pandoc/rtf/accent.rtf");
  const std::string second = e2e::CorpusFile("pandoc/rtf/formatting.rtf");
  if (first.empty() || second.empty()) GTEST_SKIP() << "no corpus";
  // Lists the file names of the open document forms in the main window's form order.
  auto openFiles = [](e2e::TAppHarness& app) {
    std::vector<std::string> files;
    for (TDocumentForm* form : app.MainWindow().Forms()) files.push_back(form->Document().FileName);
    return files;
  };
  {
    // Settings are read and written in these runs.
    e2e::TAppHarness app({"-nsp", first, second});
    ASSERT_EQ(app.DocumentCount(), 2);
    // An earlier test in this process may have saved reloading off.
    OptionsHolder->Options.LoadSave.ReloadDocs = true;
    // The new document has no file name, so the next run reopens only the two files.
    app.Execute(cmd::NewDoc);  // no file of its own: nothing to reopen
    ASSERT_EQ(app.DocumentCount(), 3);
    TDocumentForm* front = app.MainWindow().Forms()[0];
    // The first form is brought to the front so that it is the active document when this run ends.
    front->mdiArea()->setActiveSubWindow(front);
    ASSERT_EQ(app.ActiveDocument()->FileName, first);
  }
  {
    e2e::TAppHarness app({"-nsp"});
    EXPECT_EQ(openFiles(app), (std::vector<std::string>{first, second}));
    ASSERT_NE(app.ActiveDocument(), nullptr);
    EXPECT_EQ(app.ActiveDocument()->FileName, first);
    // Reloading switched off here carries into the third run, which therefore starts with only a
    // new document.
    OptionsHolder->Options.LoadSave.ReloadDocs = false;
  }
  e2e::TAppHarness app({"-nsp"});
  ASSERT_EQ(app.DocumentCount(), 1);
  EXPECT_TRUE(app.ActiveDocument()->HasState(dsNewDocument));
}

TEST(EndToEnd, ShortcutFilesOpenWhatTheyPointAtAndNeverRunAProgram) {
  const std::string target = e2e::CorpusFile("pandoc/rtf/accent.rtf");
  const std::string dropped = e2e::CorpusFile("pandoc/rtf/formatting.rtf");
  if (target.empty() || dropped.empty()) GTEST_SKIP() << "no corpus";
  const std::string dir = qmtest::MakeTempSubdir("e2e-shortcuts") + "/";
  const std::string marker = dir + "ran";
  auto put = [&](const std::string& name, const std::string& body) {
    std::ofstream(dir + name, std::ios::binary) << body;
    return dir + name;
  };
  // A link entry whose URL points at the target file, which should open as a document.
  const std::string link = put("notes.desktop", "[Desktop Entry]\nType=Link\nName=Notes\nURL=file://" + target + "\n");
  const std::string web = put("page.url", "[InternetShortcut]\r\nURL=https://example.org/page\r\n");
  // An application entry whose Exec line would create the marker file; its URL also names the
  // target.
  const std::string app =
      put("tool.desktop", "[Desktop Entry]\nType=Application\nExec=touch " + marker + "\nURL=file://" + target + "\n");
  e2e::TAppHarness run({"-dls", "-dss", "-nsp", link, web, app});
  // One document in all: the link opens the target, the web shortcut goes to the URL opener, and
  // the application entry is refused with a message.
  ASSERT_EQ(run.DocumentCount(), 1);
  EXPECT_EQ(run.ActiveDocument()->FileName, target);
  EXPECT_EQ(run.Urls.Opened, std::vector<std::string>{"https://example.org/page"});
  ASSERT_EQ(run.MessageNumbers(), std::vector<int32_t>{211});
  EXPECT_EQ(run.Boxes.Boxes[0].Args,
            (std::vector<std::string>{app, "The desktop entry starts a program, and programs are never started from documents"}));
  // The marker is missing, so the Exec line never ran.
  EXPECT_FALSE(std::filesystem::exists(marker));

  // A browser's link drop on the main window: a web address to the opener, a file opened.
  auto dropMozUrl = [&](const std::string& line) {
    // The payload is the address, a newline and a title, as a browser puts it.
    const QString text = QString::fromStdString(line) + QStringLiteral("\nA title");
    QMimeData data;
    // The bytes are the UTF-16 units, two bytes each, so the length is the unit count times two.
    data.setData("text/x-moz-url",
                 QByteArray(reinterpret_cast<const char*>(text.utf16()), qsizetype(text.size() * 2)));
    EXPECT_TRUE(run.MainWindow().DropData(data));
    run.ProcessEvents();
  };
  dropMozUrl("https://example.org/dropped");
  EXPECT_EQ(run.Urls.Opened.back(), "https://example.org/dropped");
  // A web address dropped goes to the opener and adds no document.
  EXPECT_EQ(run.DocumentCount(), 1);
  // A local file dropped as a file URL opens as a document and comes to the front.
  dropMozUrl(QUrl::fromLocalFile(QString::fromStdString(dropped)).toString().toStdString());
  ASSERT_EQ(run.DocumentCount(), 2);
  EXPECT_EQ(run.ActiveDocument()->FileName, dropped);
}

}  // namespace

// Inserting a file that is open in another window takes that window's edited text, and the file
// joins the inserted-files list.
TEST(EndToEnd, InsertingAnOpenFileTakesItsWindowsTextAndRemembersTheFile) {
  const std::string first = e2e::CorpusFile("pandoc/rtf/accent.rtf");
  const std::string second = e2e::CorpusFile("pandoc/rtf/unicode.rtf");
  if (first.empty() || second.empty()) GTEST_SKIP() << "no corpus";
  e2e::TAppHarness app(e2e::ArgsFor(first));
  app.SetCaret(0, 0);
  app.TypeText("Unsaved ");
  // The handler chooses by command: inserting takes the first file, which has unsaved typing,
  // while opening takes the second.
  app.Dialogs = [&](TDialogRequest& r) {
    dlg::TExOpen* open = r.If<dlg::TExOpen>();
    if (!open) return false;
    open->Files = {r.Command == cmd::InsertFile ? first : second};
    open->FilterIndex = 1;
    return true;
  };
  app.Execute(cmd::OpenDoc);
  ASSERT_EQ(app.DocumentCount(), 2);
  // The active document is now the second file, which lacks the typed text.
  ASSERT_EQ(app.DocumentText().find("Unsaved"), std::string::npos);
  app.SetCaret(0, 0);
  app.Execute(cmd::InsertFile);
  // Finding the unsaved typing shows the insertion took the open window's edited text, not the
  // file as saved on disk.
  EXPECT_NE(app.DocumentText().find("Unsaved "), std::string::npos) << app.DocumentText();
  ASSERT_NE(OptionsHolder, nullptr);
  ASSERT_FALSE(OptionsHolder->InsertDocFiles.Items.empty());
  // The inserted file heads the inserted-files list.
  EXPECT_EQ(OptionsHolder->InsertDocFiles.Items.front(), first);
}
