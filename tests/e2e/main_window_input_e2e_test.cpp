// The main window as the user meets it around the documents: the paste button's choices, the
// keyboard's own clipboard keys and the status bar's hints.
#include <fstream>
#include <string>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QThread>
#include <QToolTip>

#include <gtest/gtest.h>

#include "platform/qt/view_host_qt.h"
#include "foundation/message_numbers.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "document/document.h"
#include "editor/command_ids.h"
#include "editor/qt/document_form.h"
#include "shell/main_window/main_form.h"
#include "shell/main_window/status_bar.h"
#include "shell/toolbars/toolbar_manager.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

std::string WriteMainWindowTestFile(const std::string& folder, const std::string& name, const std::string& bytes) {
  const std::string path = folder + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// The paste button's menu marks the format Paste would take: rich text before the plain text
// another program also offered.
TEST(MainWindowInputEndToEnd, ThePasteMenuMarksTheFormatPasteTakes) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  app.Execute(cmd::NewDoc);
  auto* offered = new QMimeData;
  offered->setText("plain");
  offered->setData("text/rtf", "{\\rtf1\\ansi rich}");
  QGuiApplication::clipboard()->setMimeData(offered);
  app.ProcessEvents();
  QMenu* menu = app.MainWindow().Toolbars()->PrepareDropDownMenu(cmd::Paste);
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->defaultAction(), nullptr);
  EXPECT_EQ(menu->defaultAction()->text().toStdString(), "Rich Text Format");
  QGuiApplication::clipboard()->clear();
}

// The keyboard's own Cut, Copy and Paste keys do what the Edit menu's commands do.
TEST(MainWindowInputEndToEnd, TheKeyboardsClipboardKeysCutCopyAndPaste) {
  struct TCase {
    const char* Name;
    int Key;
    const char* Clipboard;  // before
    const char* Text;       // the document's after
    const char* ClipboardAfter;
  } cases[] = {
      {"Cut", Qt::Key_Cut, "", "cd", "ab"},
      {"Copy", Qt::Key_Copy, "", "abcd", "ab"},
      {"Paste", Qt::Key_Paste, "XY", "XYcd", "XY"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string folder = qmtest::MakeTempSubdir(std::string("e2e-clipboard-key-") + c.Name);
    e2e::TAppHarness app(e2e::ArgsFor(WriteMainWindowTestFile(folder, "abcd.txt", "abcd")));
    ASSERT_NE(OptionsHolder, nullptr);
    OptionsHolder->Options.Edit.WiseCutPaste = false;
    if (*c.Clipboard) QGuiApplication::clipboard()->setText(c.Clipboard);
    else QGuiApplication::clipboard()->clear();
    app.ProcessEvents();
    app.Select(0, 0, 0, 2);
    TDocumentForm* form = nullptr;
    for (TDocumentForm* f : app.MainWindow().Forms())
      if (&f->Document() == app.ActiveDocument()) form = f;
    ASSERT_NE(form, nullptr);
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &form->TextView();
    QKeyEvent press(QEvent::KeyPress, c.Key, Qt::NoModifier);
    QCoreApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, c.Key, Qt::NoModifier);
    QCoreApplication::sendEvent(focus, &release);
    app.ProcessEvents();
    EXPECT_EQ(app.DocumentText(), c.Text);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.ClipboardAfter);
    QGuiApplication::clipboard()->clear();
  }
}

// A status-bar hint stays while the pointer rests on its panel, and is read again as the pointer
// goes on to another panel.
TEST(MainWindowInputEndToEnd, StatusBarHintsStayAndFollowThePanelUnderThePointer) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  app.Execute(cmd::NewDoc);
  app.MainWindow().show();
  app.ProcessEvents();
  TStatusBar& bar = app.MainWindow().StatusBar();
  ASSERT_TRUE(bar.isVisible());
  const QPoint position = bar.PanelRect(0).center(), mode = bar.PanelRect(3).center();
  QCursor::setPos(bar.mapToGlobal(position));
  app.ProcessEventsFor(50);
  QHelpEvent help(QEvent::ToolTip, position, bar.mapToGlobal(position));
  QCoreApplication::sendEvent(&bar, &help);
  ASSERT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text().toStdString(), LoadMsg(msgCursorPosition));
  app.ProcessEventsFor(1200);
  EXPECT_TRUE(QToolTip::isVisible()) << "the pointer still rests on the panel";
  QCursor::setPos(bar.mapToGlobal(mode));
  app.ProcessEventsFor(700);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text().toStdString(), LoadMsg(msgInsertOverwriteMode));
  QToolTip::hideText();
}

}  // namespace
