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

}  // namespace
