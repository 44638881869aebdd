// The pointer and the keys over a document window as the user meets them: the sounds a click
// asks for, and the text another program puts on the clipboard.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "foundation/events.h"
#include "foundation/options.h"
#include "foundation/sounds.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "editor/command_ids.h"
#include "editor/qt/document_form.h"
#include "shell/main_window/main_form.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/document_window_fixture.h"
#include "tests/support/test_env.h"

namespace {

std::string WriteFollowupFile(const std::string& folder, const std::string& name, const std::string& bytes) {
  const std::string path = folder + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// A left double click on the text area at character Pos of paragraph 0, as the toolkit delivers
// one: press, release, double click, release, to the widget under the pointer.
void DoubleClickAt(e2e::TAppHarness& app, TDocumentForm& form, int32_t pos) {
  const TPoint line = form.DocToWindow(qmtest::LineMiddle(form.Document(), form.View(), 0, pos));
  const QPoint at(line.X, line.Y);
  QWidget* area = form.TextView().viewport();
  auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), QPointF(area->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &e);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  send(QEvent::MouseButtonDblClick, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  app.ProcessEvents();
}

bool Fired(const e2e::TAppHarness& app, int32_t event) {
  return std::count(app.Events().begin(), app.Events().end(), event) > 0;
}

// Turning the click sound off in the sound settings silences the double click too; the word is
// still selected either way.
TEST(DocumentWindowFollowupEndToEnd, TheClickSoundTurnedOffSilencesTheDoubleClick) {
  struct TCase {
    const char* Name;
    std::vector<int32_t> Disabled;
    bool DoubleClickFires;
  };
  const TCase cases[] = {
      {"all sounds on", {}, true},
      {"the click sound off", {evMouseClick}, false},
      {"only the double-click sound off", {evMouseDoubleClick}, true},
  };
  const std::string folder = qmtest::MakeTempSubdir("e2e-double-click-sound");
  const std::string file = WriteFollowupFile(folder, "words.txt", "alpha beta gamma");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    e2e::TAppHarness app(e2e::ArgsFor(file));
    ASSERT_NE(SoundManager, nullptr);
    SoundManager->Settings.DisabledEvents = c.Disabled;
    app.MainWindow().show();
    app.ProcessEvents();
    TDocumentForm* form = app.FormOf(app.ActiveDocument());
    ASSERT_NE(form, nullptr);
    app.EventLog.clear();
    DoubleClickAt(app, *form, 8);
    EXPECT_EQ(Fired(app, evMouseDoubleClick), c.DoubleClickFires);
    const TTextRange selected = app.ActiveDocument()->Selection;
    EXPECT_EQ(selected.Start.Pos, 6);
    EXPECT_EQ(selected.End.Pos, 10);
  }
}

// Plain text that another program labels with a character set of its own pastes as the letters
// it holds, whatever the set.
TEST(DocumentWindowFollowupEndToEnd, PlainTextInACharacterSetOfItsOwnPastesItsLetters) {
  struct TCase {
    const char* Type;
    QByteArray Bytes;
  };
  const TCase cases[] = {
      {"text/plain;charset=utf-8", QByteArray("caf\xc3\xa9")},
      {"text/plain;charset=iso-8859-1", QByteArray("caf\xe9")},
      {"text/plain;charset=utf-16le", QByteArray("c\0a\0f\0\xe9\0", 8)},
  };
  const std::string folder = qmtest::MakeTempSubdir("e2e-paste-charset");
  const std::string file = WriteFollowupFile(folder, "empty.txt", "");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Type);
    e2e::TAppHarness app(e2e::ArgsFor(file));
    ASSERT_NE(OptionsHolder, nullptr);
    OptionsHolder->Options.Edit.WiseCutPaste = false;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(c.Type), c.Bytes);
    QGuiApplication::clipboard()->setMimeData(data);
    app.ProcessEvents();
    QWidget* focus = QApplication::focusWidget();
    TDocumentForm* form = app.FormOf(app.ActiveDocument());
    ASSERT_NE(form, nullptr);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::sendEvent(focus ? focus : &form->TextView(), &press);
    app.ProcessEvents();
    EXPECT_EQ(app.DocumentText(), "caf\xe9");
  }
}

// Showing the Zevara Vido and hiding it again brings back the window the user had in front,
// maximised when it was, as closing a window in that mode does.
TEST(DocumentWindowFollowupEndToEnd, HidingTheClippyBankBringsBackTheWindowBefore) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-clippy-bank-hidden");
  const std::string first = WriteFollowupFile(folder, "first.txt", "alpha");
  const std::string second = WriteFollowupFile(folder, "second.txt", "beta");
  for (const bool maximised : {false, true}) {
    SCOPED_TRACE(maximised ? "maximised" : "normal");
    e2e::TAppHarness app({"-dls", "-dss", "-nsp", first, second});
    app.MainWindow().show();
    app.ProcessEvents();
    TDocumentForm* before = nullptr;
    for (TDocumentForm* f : app.MainWindow().Forms())
      if (f->Document().GetParagraph(0)->PlainText[0] == 'a') before = f;
    ASSERT_NE(before, nullptr);
    // The first window opened is the one in front, not the last.
    app.MainWindow().ShowDocument(before->Document());
    if (maximised) before->showMaximized();
    else before->showNormal();
    app.ProcessEvents();
    ASSERT_EQ(app.ActiveDocument(), &before->Document());
    app.Execute(cmd::ViewClippyBank);
    app.ProcessEvents();
    ASSERT_NE(app.ActiveDocument(), &before->Document());
    app.Execute(cmd::ViewClippyBank);
    app.ProcessEvents();
    EXPECT_EQ(app.ActiveDocument(), &before->Document());
    EXPECT_EQ(before->isMaximized(), maximised);
  }
}

}  // namespace
