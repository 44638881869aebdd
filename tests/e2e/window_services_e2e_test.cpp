// What the running program tells the engine and its dialogs from its own state: the menu items
// that follow what lies beside the program and which documents are open, a drop pasted however
// empty the clipboard is, a dialog's help, the pointer's shape after the selection moved under
// it, the main menu kept up to date while it is closed, the template a text file takes, and the
// progress and the box the user is shown on the way.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/qt/view_host_qt.h"
#include "foundation/font_manager.h"
#include "foundation/help.h"
#include "foundation/message_boxes.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/pagination.h"
#include "document/paragraph.h"
#include "editor/command_ids.h"
#include "editor/input/mouse_input.h"
#include "editor/qt/document_form.h"
#include "dialogs/qt/page_numbering_form.h"
#include "shell/commands/menu_binding.h"
#include "shell/documents/mailer.h"
#include "shell/main_window/help_window.h"
#include "shell/main_window/main_form.h"
#include "shell/main_window/status_bar.h"
#include "shell/startup/shell_steps.h"
#include "shell/toolbars/toolbar_manager.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/document_window_fixture.h"
#include "tests/support/recording_box_backend.h"
#include "tests/support/samples.h"
#include "tests/support/test_env.h"

namespace {

std::string WriteFile(const std::string& folder, const std::string& name, const std::string& bytes) {
  const std::string path = folder + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

class TSendingMailer : public IMailer {
 public:
  int Sent = 0;
  bool SendFiles(const std::vector<std::string>&) override {
    ++Sent;
    return true;
  }
};

// The menu of the main menu bar that holds the command, opened and closed again as the user
// looks into it; the item, or null.
QAction* LookedAtMainMenuItem(e2e::TAppHarness& app, int32_t command) {
  QAction* item = FindActionByCommand(app.MainWindow().menuBar(), command);
  if (!item) return nullptr;
  for (QObject* o : item->associatedObjects())
    if (auto* menu = qobject_cast<QMenu*>(o)) {
      menu->popup(QPoint(0, 0));
      app.ProcessEvents();
      menu->hide();
    }
  return item;
}

// What a folder beside the program and the user's table of codings turn on.
TEST(WindowServicesEndToEnd, ItemsFollowTheClipartFolderAndTheCodePageTable) {
  struct TCase {
    const char* Name;
    bool ClipartFolder;
    bool CodePageTable;
  };
  const TCase cases[] = {{"neither", false, false}, {"a clipart folder", true, false}, {"a code-page table", false, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string program = qmtest::MakeTempSubdir(std::string("e2e-beside-program-") + c.Name);
    if (c.ClipartFolder) std::filesystem::create_directories(program + "/Clipart");
    TScopedOverride programFolder(sysfiles::PlatformServices().ProgramFolder, program + "/");
    const std::string table = sysfiles::DataHomeFolder() + "Quillmar/Codings.qcc";
    if (c.CodePageTable) {
      std::filesystem::create_directories(sysfiles::DataHomeFolder() + "Quillmar");
      std::filesystem::copy_file(samples::ShippedCodingsPath(), table, std::filesystem::copy_options::overwrite_existing);
    }
    {
      e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
      app.Execute(cmd::NewDoc);
      QMenu* pictures = app.MainWindow().Toolbars()->PrepareDropDownMenu(cmd::InsertPicture);
      QAction* clipart = FindActionByCommand(pictures, cmd::InsertClipart);
      ASSERT_NE(clipart, nullptr);
      EXPECT_EQ(clipart->isEnabled(), c.ClipartFolder);
      QAction* coding = LookedAtMainMenuItem(app, cmd::CodePageConversion);
      ASSERT_NE(coding, nullptr);
      EXPECT_EQ(coding->isVisible(), c.CodePageTable);
    }
    std::error_code ec;
    std::filesystem::remove(table, ec);
  }
}

// Window > Other... is checked while the active document is none of the nine the menu lists.
TEST(WindowServicesEndToEnd, OtherWindowsIsCheckedForADocumentPastTheNinth) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  while (app.DocumentCount() < 10) app.Execute(cmd::NewDoc);
  ASSERT_EQ(app.DocumentCount(), 10);
  QAction* other = LookedAtMainMenuItem(app, cmd::ActivateWindow);
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(other->isVisible());
  EXPECT_TRUE(other->isChecked()) << "the tenth document is active";
  app.Execute(*cmd::ShowDocumentCommands.CommandOf(0));
  other = LookedAtMainMenuItem(app, cmd::ActivateWindow);
  EXPECT_FALSE(other->isChecked()) << "the first document is active";
}

// Text dragged in from another program goes in where it is dropped, also when what the
// clipboard holds cannot be pasted.
TEST(WindowServicesEndToEnd, DroppedTextGoesInWhenTheClipboardHasNothingToPaste) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-drop-text");
  e2e::TAppHarness app(e2e::ArgsFor(WriteFile(folder, "ab.txt", "ab")));
  ASSERT_NE(OptionsHolder, nullptr);
  OptionsHolder->Options.Edit.WiseCutPaste = false;
  QGuiApplication::clipboard()->clear();
  app.ProcessEvents();
  ASSERT_FALSE(app.Commands().IsEnabled(cmd::Paste)) << "the clipboard has nothing to paste";
  TDocumentForm* form = app.FormOf(app.ActiveDocument());
  ASSERT_NE(form, nullptr);
  app.SetCaret(0, 2);
  QMimeData data;
  data.setText("XY");
  const TPoint line = form->DocToWindow(qmtest::LineMiddle(*app.ActiveDocument(), form->View(), 0, 1));
  const QPoint at(line.X, line.Y);
  QWidget* target = form->TextView().viewport();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &move);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  app.ProcessEvents();
  EXPECT_EQ(app.DocumentText(), "aXYb");
}

// F1 in a dialog opens the help at the dialog's topic.
TEST(WindowServicesEndToEnd, FOneInADialogShowsItsHelpTopic) {
  const std::string program = qmtest::MakeTempSubdir("e2e-dialog-help");
  TScopedOverride programFolder(sysfiles::PlatformServices().ProgramFolder, program + "/");
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  app.Execute(cmd::NewDoc);
  app.UseRealFormatDialogs();
  // A manager of the help folder beside this program, made at its first use.
  FreeHelpManager();
  const std::string topic = GetHelpManager().FindTopic(HelpPageNumbering);
  ASSERT_FALSE(topic.empty());
  std::filesystem::create_directories(std::filesystem::path(program + "/help/" + topic).parent_path());
  WriteFile(program + "/help", "contents.htm", "<html><head><title>Help</title></head><body>All</body></html>");
  WriteFile(program + "/help", topic, "<html><head><title>Numbers</title></head><body>Page numbers</body></html>");
  bool shown = false;
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, &shown] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!dynamic_cast<TPageNumberingForm*>(modal)) return;
    timer->stop();
    timer->deleteLater();
    shown = true;
    QWidget* focus = modal->focusWidget();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(focus ? focus : modal, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(focus ? focus : modal, &release);
    static_cast<QDialog*>(modal)->reject();
  });
  timer->start(5);
  app.Execute(cmd::PageNumbering);
  ASSERT_TRUE(shown);
  auto* help = static_cast<THelpWindow*>(LoadHelpWindow());
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->Window()->isVisible());
  EXPECT_EQ(help->Browser()->toPlainText().toStdString(), "Page numbers");
  help->Window()->hide();
  FreeHelpManager();
}

// The pointer over a selection is the arrow that drags it; selecting with the keyboard under a
// still pointer gives it that shape without the mouse moving.
TEST(WindowServicesEndToEnd, ThePointerTakesTheShapeOfASelectionMadeUnderIt) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-pointer-shape");
  e2e::TAppHarness app(e2e::ArgsFor(WriteFile(folder, "words.txt", "alpha beta gamma delta")));
  app.MainWindow().show();
  app.ProcessEvents();
  TDocumentForm* form = app.FormOf(app.ActiveDocument());
  ASSERT_NE(form, nullptr);
  QWidget* area = form->TextView().viewport();
  const TPoint line = form->DocToWindow(qmtest::LineMiddle(*app.ActiveDocument(), form->View(), 0, 8));
  const QPoint local(line.X, line.Y);
  QCursor::setPos(area->mapToGlobal(local));
  // The display reports the pointer's jump a little later: it arrives before the key.
  app.ProcessEventsFor(100);
  QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(area->mapToGlobal(local)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(area, &move);
  ASSERT_NE(form->Input().CursorNumber(), crArrow) << "over text the pointer places the caret";
  ASSERT_EQ(QApplication::widgetAt(QCursor::pos()), area);
  app.Key('A', 4);  // Ctrl+A
  app.Clock.Ticks += 100;
  app.ProcessEventsFor(150);
  EXPECT_EQ(form->Input().CursorNumber(), crArrow);
}

// The main menu's items show the document's state even before the menu is opened: Edit > Undo
// names what it would undo.
TEST(WindowServicesEndToEnd, TheMainMenuFollowsTheDocumentWhileItIsClosed) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-closed-menu");
  e2e::TAppHarness app(e2e::ArgsFor(WriteFile(folder, "words.txt", "words")));
  app.ProcessEvents();
  QAction* undo = FindActionByCommand(app.MainWindow().menuBar(), cmd::Undo);
  ASSERT_NE(undo, nullptr);
  EXPECT_FALSE(undo->isEnabled());
  app.SetCaret(0, 5);
  app.TypeText("s");
  app.ProcessEvents();
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_EQ(undo->text().toStdString().rfind(LoadMsg(3740), 0), 0u) << undo->text().toStdString();
}

// Update Style over paragraphs of two styles does nothing and says why.
TEST(WindowServicesEndToEnd, UpdateStyleOverParagraphsOfTwoStylesSaysWhyItDidNothing) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-update-style");
  const std::string file = WriteFile(folder, "styles.rtf",
                                     "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s1\\b Heading 1;}}"
                                     "\\pard\\s0 one\\par\\pard\\s1\\b two\\par}");
  e2e::TAppHarness app(e2e::ArgsFor(file));
  TRecordingBoxBackend boxes;
  boxes.Dialog = TModalResult::Ok;
  TScopedOverride installed(MessageBoxServices().Installed, static_cast<IMessageBoxService*>(&boxes));
  app.Select(0, 1, 1, 1);
  const std::string before = app.DocumentText();
  app.Execute(cmd::UpdateStyle);
  EXPECT_EQ(app.DocumentText(), before);
  EXPECT_EQ(boxes.LastText, FormatMsg(2685, {LoadMsg(4275)}));
}

// A text file opens in the page and font of the text template, as a new text document does.
TEST(WindowServicesEndToEnd, ATextFileTakesTheTemplateOfTextDocuments) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-text-template");
  e2e::TAppHarness app(e2e::ArgsFor(WriteFile(folder, "plain.txt", "plain words")));
  TDocument* opened = app.ActiveDocument();
  ASSERT_NE(opened, nullptr);
  ASSERT_NE(FontManager, nullptr);
  const TCharFormatAttrs format = app.CharFormatAt(0, 1);
  EXPECT_EQ(FontManager->GetFont(format[caFont]).GetFaceName(*FontManager), "Courier New");
  EXPECT_EQ(format[caSize], 22);
  app.Execute(*cmd::NewDocFormatCommands.CommandOf(opened->Format));
  TDocument* made = app.ActiveDocument();
  ASSERT_NE(made, opened);
  EXPECT_EQ(opened->GetPageParams().MarginLeft, made->GetPageParams().MarginLeft);
  EXPECT_EQ(opened->GetPageParams().MarginRight, made->GetPageParams().MarginRight);
}

// Opening a long file and zipping it for the mail show their progress in the status bar, each
// run to its end; the bar goes once the work is done.
TEST(WindowServicesEndToEnd, LoadingAndZippingShowTheirProgressInTheStatusBar) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-load-progress");
  std::string text;
  // Longer than the blocks a load reads at a time.
  for (int i = 0; i < 12000; ++i) text += "Line " + std::to_string(i) + " of a long text file\r\n";
  const std::string file = WriteFile(folder, "long.txt", text);
  TSendingMailer mailer;
  TScopedOverride<IMailer*> mail{ShellServices().Mailer, &mailer};
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TStatusBar& bar = app.MainWindow().StatusBar();
  QProgressBar* progress = bar.findChild<QProgressBar*>();
  ASSERT_NE(progress, nullptr);
  struct TSeen {
    int Value;
    std::string Text;
    TStatusBarMode Mode;
  };
  std::vector<TSeen> seen;
  QObject::connect(progress, &QProgressBar::valueChanged, progress, [&](int value) {
    if (value > 0) seen.push_back({value, bar.SimpleText(), bar.Mode()});
  });
  app.Dialogs = [&](TDialogRequest& r) {
    dlg::TExOpen* open = r.If<dlg::TExOpen>();
    if (!open) return false;
    open->Files = {file};
    return true;
  };
  struct TCase {
    const char* Name;
    int32_t Command;
    const char* Caption;  // how the status bar's text starts meanwhile
  };
  const TCase cases[] = {{"opening the file", cmd::OpenDoc, "Loading Document \""},
                         {"mailing it zipped", cmd::EmailZipped, "Zipping Document \""}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    seen.clear();
    app.Execute(c.Command);
    ASSERT_NE(app.ActiveDocument(), nullptr);
    ASSERT_EQ(app.ActiveDocument()->FileName, file);
    ASSERT_FALSE(seen.empty()) << "the bar moved";
    for (const TSeen& s : seen) {
      EXPECT_EQ(s.Text.rfind(c.Caption, 0), 0u) << s.Text;
      EXPECT_EQ(s.Mode, sbmProgress);
    }
    EXPECT_EQ(seen.back().Value, ProgressRange);
    EXPECT_NE(bar.Mode(), sbmProgress);
  }
  EXPECT_EQ(mailer.Sent, 1);
}

// Painting that makes pages may show their making in the status bar; the message that stood
// there comes back afterwards.
TEST(WindowServicesEndToEnd, TheStatusBarMessageComesBackAfterPaintingMadePages) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-paint-pages");
  std::string text;
  for (int i = 0; i < 400; ++i) text += "A line of text that fills part of a page, number " + std::to_string(i) + "\r\n";
  e2e::TAppHarness app(e2e::ArgsFor(WriteFile(folder, "pages.txt", text)));
  TMainForm& main = app.MainWindow();
  main.show();
  app.ProcessEvents();
  TDocument& doc = *app.ActiveDocument();
  int shown = 0;
  TScopedOverride progress(PaginationHooks().ShowProgress, [&](TDocument&, int32_t pages) {
    ++shown;
    main.SetStatusText("pages: " + std::to_string(pages));
    main.SetStatusBarMode(sbmMessage);
  });
  main.ShowStatusMessage("Kept", false);
  const int32_t before = doc.GetPageCount();
  app.ExecuteWithArg(cmd::ZoomPreset, TZoomPresetArg{10, 0});
  app.ProcessEvents();
  ASSERT_GT(doc.GetPageCount(), before + 3);
  ASSERT_GT(shown, 0) << "pages were made while painting";
  EXPECT_EQ(main.GetStatusText(), "Kept");
  EXPECT_EQ(main.StatusBar().Mode(), sbmMessage);
}

}  // namespace
