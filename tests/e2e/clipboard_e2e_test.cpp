// The clipboard and the Zevara Vido in the running program: copy, cut and paste through the
// system clipboard, collecting selections and pasting them, each as the user's commands, and
// files dropped on the page.
#include <filesystem>
#include <fstream>

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include "platform/charsets.h"
#include "platform/codepage.h"
#include "platform/qt/view_host_qt.h"
#include "foundation/font_manager.h"
#include "foundation/languages.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/tags.h"
#include "document/undo.h"
#include "editor/clipboard_manager.h"
#include "editor/command_ids.h"
#include "editor/qt/document_form.h"
#include "shell/main_window/main_form.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/document_window_fixture.h"
#include "tests/support/test_env.h"

namespace {

// The pieces go in as they were cut out: no blanks added or taken at the seams.
void NoSmartSpacing() {
  ASSERT_NE(OptionsHolder, nullptr);
  OptionsHolder->Options.Edit.WiseCutPaste = false;
}

TEST(ClipboardEndToEnd, CopyAndPasteGoThroughTheSystemClipboardWithTheirFormats) {
  const std::string file = e2e::CorpusFile("pandoc/rtf/accent.rtf");
  if (file.empty()) GTEST_SKIP() << "no corpus";
  e2e::TAppHarness app(e2e::ArgsFor(file));
  NoSmartSpacing();
  ASSERT_NE(ClipboardManager, nullptr);
  const std::string text = app.DocumentText();
  ASSERT_GE(text.size(), 4u);
  app.Select(0, 0, 0, 4);
  app.Execute(cmd::Bold);
  app.Execute(cmd::Copy);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->hasFormat("text/rtf"));
  EXPECT_TRUE(data->hasFormat("application/rtf"));
  EXPECT_EQ(data->text().toStdString().substr(0, 3), text.substr(0, 3));

  app.SetCaret(0, 0);
  app.Execute(cmd::Paste);
  EXPECT_EQ(app.DocumentText().substr(0, 8), text.substr(0, 4) + text.substr(0, 4));
  EXPECT_EQ(app.CharFormatAt(0, 1)[caBold], 1);
  app.Execute(cmd::Undo);
  EXPECT_EQ(app.DocumentText(), text);

  // Cut takes the text away only after it reached the clipboard.
  app.Select(0, 0, 0, 4);
  app.Execute(cmd::Cut);
  EXPECT_EQ(app.DocumentText(), text.substr(4));
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString().substr(0, 3), text.substr(0, 3));
  EXPECT_TRUE(app.Messages().empty());
}

TEST(ClipboardEndToEnd, TheClippyBankCollectsThreeSelectionsAndPastesThemAsOneStep) {
  const std::string file = e2e::CorpusFile("pandoc/rtf/accent.rtf");
  if (file.empty()) GTEST_SKIP() << "no corpus";
  e2e::TAppHarness app(e2e::ArgsFor(file));
  NoSmartSpacing();
  const std::string text = app.DocumentText();
  ASSERT_GE(text.size(), 9u);
  for (int32_t start : {0, 3, 6}) {
    app.Select(0, start, 0, start + 3);
    app.Execute(cmd::AppendToClippyBank);
  }
  ASSERT_TRUE(ClipboardManager->HasClippyBank());
  app.SetCaret(0, 0);
  app.Execute(cmd::PasteClippyBank);
  const std::string pasted = text.substr(0, 3) + "/" + text.substr(3, 3) + "/" + text.substr(6, 3);
  EXPECT_EQ(app.DocumentText().substr(0, pasted.size()), pasted) << app.DocumentText();
  app.Execute(cmd::Undo);
  EXPECT_EQ(app.DocumentText(), text);
  // The Zevara Vido keeps what it collected; emptying it leaves nothing to paste.
  app.Execute(cmd::ClearClippyBank);
  app.Execute(cmd::PasteClippyBank);
  EXPECT_EQ(app.DocumentText(), text);
}

TEST(ClipboardEndToEnd, PastedTextThatNoCodePageHoldsGoesInAsQuestionMarksAndTheStatusBarSaysSo) {
  const std::filesystem::path file = std::filesystem::path(qmtest::MakeTempSubdir("e2e-paste-unheld")) / "ab.txt";
  std::ofstream(file, std::ios::binary) << "ab";
  e2e::TAppHarness app(e2e::ArgsFor(file.string()));
  NoSmartSpacing();
  app.SetCaret(0, 1);
  QGuiApplication::clipboard()->setText(QString::fromUtf8("x\u4e2dy"));
  app.Execute(cmd::Paste);
  EXPECT_EQ(app.DocumentText().substr(0, 5), "ax?yb");
  EXPECT_EQ(app.MainWindow().GetStatusText(), LoadMsg(MsgPasteCharsReplaced));
  EXPECT_TRUE(app.Messages().empty());
}

// A file dragged from a file manager onto the empty page, right of its first line, goes in as
// Insert > File puts the same file in, not a letter more.
TEST(ClipboardEndToEnd, AFileDroppedOnThePageGoesInAsInsertFilePutsItIn) {
  const std::string dir = qmtest::MakeTempSubdir("e2e-drop-files") + "/";
  std::ofstream(dir + "hello.txt", std::ios::binary) << "Hello world";
  std::ofstream(dir + "letter.rtf", std::ios::binary) << "{\\rtf1\\ansi Letter page 1\\par}";
  std::ofstream(dir + "empty.txt", std::ios::binary) << "";
  e2e::TAppHarness app(e2e::ArgsFor(dir + "empty.txt"));
  ASSERT_NE(OptionsHolder, nullptr);
  OptionsHolder->Options.Edit.WiseCutPaste = true;  // the seams are where a stray blank would come from
  TDocumentForm* form = nullptr;
  for (TDocumentForm* f : app.MainWindow().Forms())
    if (&f->Document() == app.ActiveDocument()) form = f;
  ASSERT_NE(form, nullptr);
  for (const char* name : {"hello.txt", "letter.rtf"}) {
    SCOPED_TRACE(name);
    const std::string file = dir + name;
    app.Dialogs = [&](TDialogRequest& r) {
      dlg::TExOpen* open = r.If<dlg::TExOpen>();
      if (!open) return false;
      open->Files = {file};
      return true;
    };
    app.SetCaret(0, 0);
    // The dialog's first filter is rich text: a text file is detected on the user's yes.
    app.Boxes.Answers.push_back(TMsgAnswer::Yes);
    app.Execute(cmd::InsertFile);
    app.Boxes.Answers.clear();
    const size_t boxes = app.Messages().size();
    const std::string inserted = app.DocumentText();
    ASSERT_NE(inserted, "");
    app.Execute(cmd::Undo);
    ASSERT_EQ(app.DocumentText(), "");

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
    const TPoint line = form->DocToWindow(qmtest::LineMiddle(*app.ActiveDocument(), form->View(), 0, 0));
    const QPoint at(line.X + 200, line.Y);
    QWidget* target = form->TextView().viewport();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    app.ProcessEvents();
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(app.DocumentText(), inserted);
    EXPECT_EQ(app.Messages().size(), boxes);  // a drop asks nothing
    app.Execute(cmd::Undo);
  }
}

// Copied plain text is what programs here expect: LF line ends, under every plain text type.
TEST(ClipboardEndToEnd, CopiedPlainTextEndsItsLinesInLfUnderEachPlainTextType) {
  const std::filesystem::path file = std::filesystem::path(qmtest::MakeTempSubdir("e2e-copy-lines")) / "lines.txt";
  std::ofstream(file, std::ios::binary) << "one\r\ntwo\r\nthree";
  e2e::TAppHarness app(e2e::ArgsFor(file.string()));
  app.Select(0, 0, 2, 2);
  app.Execute(cmd::Copy);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->text().toStdString(), "one\ntwo\nth");
  ASSERT_TRUE(data->hasFormat("text/plain;charset=utf-8"));
  EXPECT_EQ(data->data("text/plain;charset=utf-8").toStdString(), "one\ntwo\nth");
}

// The letters of the active document's first paragraph as UTF-8, each byte read in the page of
// the font it is in.
std::string FirstParagraphLetters(e2e::TAppHarness& app) {
  const TParagraph& p = *app.ActiveDocument()->GetParagraph(0);
  const uint8_t* t = p.Text.Bytes();
  std::string out;
  int32_t font = DefaultCharFormat[caFont];
  for (int32_t k = 0; k < p.Text.GetLength();) {
    if (t[k] == 0) {
      const TFormatTag tag = TFormatTag::Read(t + k);
      if (tag.Kind == caFont) font = tag.Value;
      k += FormatTagSize;
      continue;
    }
    const int32_t charset = FontManager->GetFont(font).Charset;
    const int32_t page = charset == charsets::DEFAULT_CHARSET ? SystemCodePage : charsets::CodePageOfCharset(charset);
    if (t[k] >= 32) out += codepage::ToUtf8(std::string_view(reinterpret_cast<const char*>(t + k), 1), page);
    ++k;
  }
  return out;
}

// Unicode text from another program keeps every letter some page holds, whatever font the caret
// is in; only a letter no page holds becomes "?", and the status bar says so.
TEST(ClipboardEndToEnd, PastedUnicodeTextKeepsEachLetterInACharsetThatHoldsIt) {
  struct Case {
    const char* Before;  // pasted first
    const char* Offered;
    const char* Letters;
    bool Told;
  };
  const Case cases[] = {
      {"\u0421\u043b\u043e\u0432\u043e ", "Only German: Gr\u00fc\u00dfe aus K\u00f6ln",
       "\u0421\u043b\u043e\u0432\u043e Only German: Gr\u00fc\u00dfe aus K\u00f6ln", false},
      {"", "Gr\u00fc\u00dfe \u0438 \u043f\u0440\u0438\u0432\u0435\u0442",
       "Gr\u00fc\u00dfe \u0438 \u043f\u0440\u0438\u0432\u0435\u0442", false},
      {"", "Gr\u00fc\u00dfe \u4e2d \u043f\u0440\u0438\u0432\u0435\u0442",
       "Gr\u00fc\u00dfe ? \u043f\u0440\u0438\u0432\u0435\u0442", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Offered);
    const std::filesystem::path file = std::filesystem::path(qmtest::MakeTempSubdir("e2e-paste-mix")) / "empty.txt";
    std::ofstream(file, std::ios::binary) << "";
    e2e::TAppHarness app(e2e::ArgsFor(file.string()));
    NoSmartSpacing();
    app.SetCaret(0, 0);
    if (*c.Before) {
      QGuiApplication::clipboard()->setText(QString::fromUtf8(c.Before));
      app.Execute(cmd::Paste);
    }
    app.MainWindow().SetStatusText("");
    QGuiApplication::clipboard()->setText(QString::fromUtf8(c.Offered));
    app.Execute(cmd::Paste);
    EXPECT_EQ(FirstParagraphLetters(app), c.Letters);
    EXPECT_EQ(app.MainWindow().GetStatusText(), c.Told ? LoadMsg(MsgPasteCharsReplaced) : "");
    EXPECT_TRUE(app.Messages().empty());
  }
}

}  // namespace
