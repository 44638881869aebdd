// Keys pressed in the running program's document window go through the hot-key table.
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/qt/canvas_qt.h"
#include "platform/qt/view_host_qt.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/tags.h"
#include "document/undo.h"
#include "document/view.h"
#include "editor/command_ids.h"
#include "editor/qt/document_form.h"
#include "shell/main_window/main_form.h"
#include "shell/main_window/status_bar.h"
#include "shell/toolbars/toolbar_manager.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

// A document to type into: a private copy of a corpus file (the program makes no empty document
// at start-up by itself).
std::vector<std::string> ArgsWithAFile() {
  const std::string file = e2e::CorpusFile("pandoc/rtf/accent.rtf");
  if (file.empty()) return {};
  return {"-dls", "-dss", "-nsp", file};
}

TEST(EndToEndKeys, EnterBackspaceAndAChordEditTheDocument) {
  const std::vector<std::string> args = ArgsWithAFile();
  if (args.empty()) GTEST_SKIP() << "no corpus";
  e2e::TAppHarness app(args);
  ASSERT_EQ(app.DocumentCount(), 1);
  app.SetCaret(0, 0);
  const std::string original = app.DocumentText();
  app.TypeText("Hello world");
  app.Key(0x0D);  // Enter: a new paragraph
  app.TypeText("Seconds");
  app.Key(0x08);  // Backspace
  const std::string typed = app.DocumentText();
  EXPECT_EQ(typed.substr(0, 18), "Hello world/Second") << typed;
  EXPECT_EQ(typed.size(), original.size() + 18);  // one paragraph end more, one letter less
  app.Key('K', 4);  // Ctrl+K waits ...
  EXPECT_EQ(app.DocumentText(), typed);
  app.Key('L');  // ... and L completes the chord: select the line, typing nothing
  EXPECT_EQ(app.DocumentText(), typed);
  ASSERT_TRUE(app.ActiveDocument()->HasSelection());
  EXPECT_EQ(app.ActiveDocument()->Selection.Start.Par, 1);
  EXPECT_EQ(app.ActiveDocument()->Selection.Start.Pos, 0);
  app.Key(0x2E);  // Delete takes the selected line
  EXPECT_EQ(app.DocumentText().substr(0, 12), "Hello world/");
  EXPECT_EQ(app.DocumentText().find("Second"), std::string::npos);
  EXPECT_TRUE(app.Messages().empty());
}

TEST(EndToEndKeys, GoingToTheLastEditAndTheFunctionListAtTheCaret) {
  const std::vector<std::string> args = ArgsWithAFile();
  if (args.empty()) GTEST_SKIP() << "no corpus";
  e2e::TAppHarness app(args);
  ASSERT_EQ(app.DocumentCount(), 1);
  TDocument& doc = *app.ActiveDocument();
  // No history: the caret stays.
  app.SetCaret(0, 2);
  app.Execute(cmd::GoToLastEdit);
  EXPECT_EQ(doc.Caret.Par, 0);
  EXPECT_EQ(doc.Caret.Pos, 2);
  app.SetCaret(0, 0);
  app.TypeText("one two");
  app.Key(0x0D);
  app.TypeText("three");
  app.Select(0, 0, 0, 3);
  app.Execute(cmd::GoToLastEdit);
  EXPECT_FALSE(doc.HasSelection());
  EXPECT_EQ(doc.Caret.Par, 1);
  EXPECT_EQ(doc.Caret.Pos, 5);
  // With everything undone: where the first edit began.
  doc.OperationManager()->UndoAll();
  app.SetCaret(0, 3);
  app.Execute(cmd::GoToLastEdit);
  EXPECT_EQ(doc.Caret.Par, 0);
  EXPECT_EQ(doc.Caret.Pos, 0);

  // The calculator's function list opens just below the caret.
  app.TypeText("abc");
  app.Execute(cmd::HotCalcIdentList);
  QWidget* list = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowType() == Qt::Popup) list = w;
  ASSERT_NE(list, nullptr);
  const TDocumentView& v = *doc.DocView;
  auto* window = dynamic_cast<TQtViewHost*>(v.Host());
  ASSERT_NE(window, nullptr);
  const TPoint o = v.TextAreaOrigin();
  const QPoint below = window->viewport()->mapToGlobal(
      QPoint(v.CaretX - v.ScrollPos.X + o.X, v.CaretY + v.CaretHeight - v.ScrollPos.Y + o.Y));
  EXPECT_EQ(list->pos(), below);
  list->close();
  app.ProcessEvents();
}

// Typing on past the window's last line scrolls by moving the pixels that stay: what the window
// shows then must be what painting it all afresh shows.
TEST(EndToEndKeys, TypingPastTheLastLineShowsWhatAWholeRepaintShows) {
  const std::vector<std::string> args = ArgsWithAFile();
  if (args.empty()) GTEST_SKIP() << "no corpus";
  e2e::TAppHarness app(args);
  TDocument& doc = *app.ActiveDocument();
  TDocumentView& v = *doc.DocView;
  auto* window = dynamic_cast<TQtViewHost*>(v.Host());
  ASSERT_NE(window, nullptr);
  app.SetCaret(0, 0);
  const int32_t top = v.ScrollPos.Y;
  int scrolls = 0;
  for (int i = 0; i < 200 && scrolls < 6; ++i) {
    const int32_t before = v.ScrollPos.Y;
    app.TypeText("line " + std::to_string(i) + " of the typing");
    app.Key(0x0D);
    if (v.ScrollPos.Y != before) ++scrolls;
  }
  ASSERT_GT(v.ScrollPos.Y, top);
  app.ProcessEvents();
  auto* canvas = dynamic_cast<TQtImageCanvas*>(window->WindowCanvas());
  ASSERT_NE(canvas, nullptr);
  const QImage scrolled = canvas->Image().copy();
  v.RepaintView();
  EXPECT_TRUE(canvas->Image() == scrolled);
}

// A heading in a font, size and weight of its own over a body paragraph in another font: both
// paragraphs begin with their format's tags.
std::string HeadingAndBodyFile() {
  const std::string file = qmtest::MakeTempSubdir("typing-format") + "/heading.rtf";
  std::ofstream(file) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1 Courier New;}}"
                         "\\pard\\f1\\fs40\\b Title\\par\\pard\\plain\\f0\\fs28 Body\\par}";
  return file;
}

// What the user typed where: the format of the typed "x" must be the one the caret showed.
TEST(EndToEndKeys, TextTypedAtAParagraphsStartTakesTheFormatThere) {
  struct TCase {
    const char* Name;
    int32_t Par, Pos;           // where the caret goes first
    std::vector<std::pair<int, uint8_t>> Keys;  // then these keys (virtual key, shift)
    int32_t TypedPar, TypedPos; // where "x" lands
    int32_t FormatPar;          // the paragraph whose format it takes
    bool Bold;
  };
  constexpr int Enter = 0x0D, Backspace = 0x08, Right = 0x27, Shift = 1, Ctrl = 4;
  const TCase cases[] = {
      {"document start", 0, 0, {}, 0, 0, 0, true},
      {"paragraph start", 1, 0, {}, 1, 0, 1, false},
      {"paragraph start after Ctrl+B", 1, 0, {{'B', Ctrl}}, 1, 0, 1, true},
      {"after Enter", 1, 4, {{Enter, 0}}, 2, 0, 1, false},
      {"new empty paragraph after Ctrl+B", 1, 4, {{Enter, 0}, {'B', Ctrl}}, 2, 0, 1, true},
      {"heading after Enter", 0, 5, {{Enter, 0}}, 1, 0, 0, true},
      {"after Backspace", 1, 1, {{Backspace, 0}}, 1, 0, 1, false},
      {"over a selection at the heading's start", 0, 0, {{Right, Shift}, {Right, Shift}, {Right, Shift}}, 0, 0, 0, true},
  };
  for (const TCase& c : cases) {
    e2e::TAppHarness app({"-dls", "-dss", "-nsp", HeadingAndBodyFile()});
    ASSERT_EQ(app.DocumentCount(), 1);
    TDocument& doc = *app.ActiveDocument();
    ASSERT_EQ(app.DocumentText(), "Title/Body");
    const TCharFormatAttrs formats[] = {app.CharFormatAt(0, 1), app.CharFormatAt(1, 1)};
    ASSERT_NE(formats[0][caFont], formats[1][caFont]);
    ASSERT_NE(formats[0][caSize], formats[1][caSize]);
    app.SetCaret(c.Par, c.Pos);
    for (const auto& [key, shift] : c.Keys) app.Key(key, shift);
    app.TypeKeys("x");
    const TParagraph& typedIn = *doc.GetParagraph(c.TypedPar);
    ASSERT_EQ(char(typedIn.PlainText[c.TypedPos]), 'x') << c.Name << ": " << app.DocumentText();
    const TCharFormatAttrs typed = app.CharFormatAt(c.TypedPar, c.TypedPos + 1);
    const TCharFormatAttrs& expected = formats[c.FormatPar];
    EXPECT_EQ(typed[caFont], expected[caFont]) << c.Name;
    EXPECT_EQ(typed[caSize], expected[caSize]) << c.Name;
    EXPECT_EQ(typed[caBold] != 0 && typed[caBold] != ValueNotSet, c.Bold) << c.Name;
    // One short line still holds the paragraph.
    EXPECT_EQ(typedIn.GetLineCount(), 1) << c.Name;
    // Typing on keeps that format.
    app.TypeKeys("y");
    EXPECT_EQ(app.CharFormatAt(c.TypedPar, c.TypedPos + 2)[caSize], expected[caSize]) << c.Name;
  }
}

// Tab belongs to the text; Ctrl+Tab goes on to the next document window.
TEST(EndToEndKeys, TabTypesATabAndCtrlTabSwitchesDocuments) {
  const std::string first = e2e::CorpusFile("pandoc/rtf/accent.rtf");
  const std::string second = e2e::CorpusFile("pandoc/rtf/heading.rtf");
  if (first.empty() || second.empty()) GTEST_SKIP() << "no corpus";
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", first, second});
  ASSERT_EQ(app.DocumentCount(), 2);
  TDocument* before = app.ActiveDocument();
  app.SetCaret(0, 0);
  const std::string text = app.DocumentText();
  app.Key(0x09);
  EXPECT_EQ(app.DocumentText(), char(scTab) + text);
  // The window area highlights the next window while Ctrl is held and activates it when Ctrl goes up.
  app.Key(0x09, 4);
  auto* window = dynamic_cast<TQtViewHost*>(before->DocView->Host());
  ASSERT_NE(window, nullptr);
  QKeyEvent ctrlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
  QApplication::sendEvent(window, &ctrlUp);
  app.ProcessEvents();
  EXPECT_NE(app.ActiveDocument(), before);
  EXPECT_EQ(app.DocumentCount(), 2);
}

// Insert puts the window in overwrite mode, which the status bar names: a typed character then
// takes the place of the one after the caret, but at a paragraph's end it is added; Insert again
// goes back to inserting.
TEST(EndToEndKeys, InsertSwitchesToOverwriteAndTypingReplacesTheNextCharacter) {
  constexpr int VkInsertKey = 0x2D, VkHomeKey = 0x24, VkEndKey = 0x23;
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_EQ(app.DocumentCount(), 1);
  TStatusBar& bar = app.MainWindow().StatusBar();
  app.TypeKeys("abc");
  app.Key(VkHomeKey);
  app.Key(VkInsertKey);
  EXPECT_EQ(bar.PanelText(3), "Overwrite");
  app.TypeKeys("x");
  EXPECT_EQ(app.DocumentText(), "xbc");
  app.Key(VkEndKey);
  app.TypeKeys("d");
  EXPECT_EQ(app.DocumentText(), "xbcd");
  // One Undo gives the overwritten character back.
  app.Key(VkHomeKey);
  app.TypeKeys("y");
  EXPECT_EQ(app.DocumentText(), "ybcd");
  app.Key('Z', 4);
  EXPECT_EQ(app.DocumentText(), "xbcd");
  app.Key(VkHomeKey);
  app.Key(VkInsertKey);
  EXPECT_EQ(bar.PanelText(3), "Insert");
  app.TypeKeys("y");
  EXPECT_EQ(app.DocumentText(), "yxbcd");
}

// Ctrl+Z takes back a typed word with the blank typed before it, a blank typed last with its
// word; Ctrl+Y gives back what each Undo took, and the Undo button follows the history.
TEST(EndToEndKeys, UndoAndRedoTakeTypedWordsInTheSameGroups) {
  const struct {
    const char* Typed;
    std::vector<std::string> AfterEachUndo, AfterEachRedo;
  } cases[] = {
      {"ab cd", {"ab", ""}, {"ab ", "ab cd"}},
      {"ab ", {""}, {"ab "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
    ASSERT_EQ(app.DocumentCount(), 1);
    QToolButton* undo = app.MainWindow().Toolbars()->ButtonOf(cmd::Undo);
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->isEnabled());
    app.TypeKeys(c.Typed);
    EXPECT_TRUE(undo->isEnabled()) << "after typing";
    std::vector<std::string> undos, redos;
    for (size_t i = 0; i < c.AfterEachUndo.size(); ++i) {
      app.Key('Z', 4);
      undos.push_back(app.DocumentText());
    }
    EXPECT_FALSE(undo->isEnabled()) << "with everything undone";
    for (size_t i = 0; i < c.AfterEachRedo.size(); ++i) {
      app.Key('Y', 4);
      redos.push_back(app.DocumentText());
    }
    EXPECT_EQ(undos, c.AfterEachUndo);
    EXPECT_EQ(redos, c.AfterEachRedo);
  }
}

// The status bar says "Modified" as soon as a key changes the document, before the window's next
// refresh of its bars, and no longer once Undo brings the document back to where it was.
TEST(EndToEndKeys, TheModifiedPanelFollowsTheDocumentAtOnce) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_EQ(app.DocumentCount(), 1);
  TStatusBar& bar = app.MainWindow().StatusBar();
  EXPECT_EQ(bar.PanelText(2), "");
  QWidget* text = nullptr;
  for (TDocumentForm* f : app.MainWindow().Forms())
    if (&f->Document() == app.ActiveDocument()) text = &f->TextView();
  ASSERT_NE(text, nullptr);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(text, &press);
  EXPECT_EQ(bar.PanelText(2), "Modified");
  app.ProcessEvents();
  app.Key('Z', 4);
  EXPECT_EQ(app.DocumentText(), "");
  EXPECT_EQ(bar.PanelText(2), "");
}

}  // namespace
