// Finding and replacing in the running program: the window opens with the word at the caret,
// replace all changes every occurrence as one undo step, and the search commands repeat it.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "platform/message_box.h"
#include "foundation/dialog_buttons.h"
#include "foundation/dialog_services.h"
#include "foundation/message_boxes.h"
#include "foundation/options.h"
#include "foundation/settings_storage.h"
#include "document/document.h"
#include "document/view.h"
#include "editor/command_ids.h"
#include "dialogs/qt/find_replace_form.h"
#include "shell/main_window/find_replace_window.h"
#include "shell/main_window/main_form.h"
#include "shell/toolbars/toolbar_images.h"
#include "shell/toolbars/toolbar_manager.h"
#include "tests/e2e/app_harness.h"
#include "tests/e2e/screen_places.h"
#include "tests/support/test_env.h"

namespace {

TEST(EndToEndFind, ReplaceAllThroughTheWindowThenUndoAndFindAgain) {
  const std::string file = e2e::CorpusFile("pandoc/rtf/accent.rtf");
  if (file.empty()) GTEST_SKIP() << "no corpus";
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", file});
  ASSERT_NE(FindReplaceForm(), nullptr);
  app.SetCaret(0, 0);
  app.TypeText("zed one zed ");
  const std::string before = app.DocumentText();

  app.SetCaret(0, 1);
  app.Execute(cmd::Replace);
  TFindReplaceForm& form = *FindReplaceForm();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.FindBox()->currentText(), "zed");  // the word at the caret
  form.ReplaceBox()->setEditText("Zoe");
  app.SetCaret(0, 0);
  form.ReplaceAllButton()->click();
  EXPECT_EQ(app.DocumentText().substr(0, 12), "Zoe one Zoe ");
  ASSERT_FALSE(app.Boxes.Boxes.empty());
  EXPECT_EQ(app.Boxes.Boxes.back().Message, 2640);
  EXPECT_EQ(app.Boxes.Boxes.back().Args, std::vector<std::string>{"2"});

  app.Execute(cmd::Undo);
  EXPECT_EQ(app.DocumentText(), before);

  // Find Next from the main window repeats the last find with the box's text.
  app.SetCaret(0, 0);
  form.FindNextButton()->click();
  app.Execute(cmd::FindNext);
  ASSERT_TRUE(app.ActiveDocument()->HasSelection());
  EXPECT_EQ(app.ActiveDocument()->Selection.Start.Pos, 8);
  form.hide();
}

// Typed Greek and Turkish letters go into fonts of their own pages; the window finds them by
// what was typed into it, and says what it looked for when nothing is there.
TEST(EndToEndFind, GreekAndTurkishTextIsFoundThroughTheWindow) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_NE(app.ActiveDocument(), nullptr);
  ASSERT_NE(FindReplaceForm(), nullptr);
  app.TypeKeys("ΟΔΟΣ ıI");
  app.SetCaret(0, 0);
  app.Execute(cmd::Find);
  TFindReplaceForm& form = *FindReplaceForm();
  form.FindBox()->setEditText(QString::fromUtf8("οδος"));
  form.FindNextButton()->click();
  TDocument& doc = *app.ActiveDocument();
  ASSERT_TRUE(doc.HasSelection()) << (app.Messages().empty() ? "" : app.Messages().back());
  EXPECT_EQ(doc.Selection.Start.Pos, 0);
  EXPECT_EQ(doc.Selection.End.Pos, 4);
  EXPECT_EQ(form.FindBox()->currentText(), QString::fromUtf8("οδος"));

  app.SetCaret(0, 0);
  form.FindBox()->setEditText(QString::fromUtf8("ıi"));
  form.FindNextButton()->click();
  ASSERT_TRUE(doc.HasSelection());
  EXPECT_EQ(doc.Selection.Start.Pos, 5);

  const size_t shown = app.Messages().size();
  form.FindBox()->setEditText(QString::fromUtf8("ωμέγα"));
  form.FindNextButton()->click();
  ASSERT_EQ(app.Messages().size(), shown + 1);
  EXPECT_EQ(app.Boxes.Boxes.back().Message, 2620);
  // In UTF-8, with all its letters: the window's code page has none of them.
  EXPECT_EQ(app.Boxes.Boxes.back().Args, std::vector<std::string>{"ωμέγα"});
  EXPECT_EQ(form.FindBox()->currentText(), QString::fromUtf8("ωμέγα"));
  form.hide();
}

// Keys as the keyboard sends them to the control that has the focus, one character each.
void TypeIntoFocus(e2e::TAppHarness& app, const QString& text) {
  for (const QChar c : text) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
    app.ProcessEvents();
  }
}

void PressEnter(e2e::TAppHarness& app) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  app.ProcessEvents();
}

// The history lists older texts; what is typed is searched and replaced as typed, never completed
// into a longer entry of the history.
TEST(EndToEndFind, TypedTextIsSearchedAsTypedNotCompletedFromTheHistory) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_NE(FindReplaceForm(), nullptr);
  app.TypeText("Chapter 2 and Chapter 2 again");
  TFindReplaceForm& form = *FindReplaceForm();
  form.Model().FindHistory = {"Chapter 2400"};
  form.Model().ReplaceHistory = {"Part Two Hundred"};
  app.SetCaret(0, 0);
  app.Execute(cmd::Replace);
  ASSERT_EQ(QApplication::focusWidget(), form.FindBox());
  TypeIntoFocus(app, "Chapter 2");
  EXPECT_EQ(form.FindBox()->currentText(), "Chapter 2");
  form.ReplaceBox()->setFocus();
  form.ReplaceBox()->lineEdit()->selectAll();
  TypeIntoFocus(app, "Part");
  EXPECT_EQ(form.ReplaceBox()->currentText(), "Part");
  form.FindBox()->setFocus();
  PressEnter(app);  // Find Next
  TDocument& doc = *app.ActiveDocument();
  ASSERT_TRUE(doc.HasSelection()) << (app.Messages().empty() ? "" : app.Messages().back());
  EXPECT_EQ(doc.Selection.End.Pos - doc.Selection.Start.Pos, 9);
  form.ReplaceAllButton()->click();
  EXPECT_EQ(app.DocumentText(), "Part and Part again");
  EXPECT_EQ(form.Model().FindHistory.front(), "Chapter 2");
  form.hide();
}

// In a long document what Find Next finds and what Replace selects next is on the screen at once,
// above the Find / Replace window that stands over the bottom of the main window.
TEST(EndToEndFind, WhatIsFoundIsScrolledIntoViewClearOfTheWindow) {
  const std::string file = qmtest::MakeTempSubdir("e2e-find-long") + "/chapters.rtf";
  {
    std::ofstream out(file, std::ios::binary);
    out << "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24\n";
    for (int chapter = 1; chapter <= 4; ++chapter) {
      out << "Chapter " << chapter << "\\par\n";
      for (int line = 0; line < 150; ++line) out << "A line of section " << chapter << ", number " << line << ".\\par\n";
    }
    out << "}";
  }
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", file});
  TDocument* doc = app.ActiveDocument();
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(doc->DocView, nullptr);
  app.MainWindow().show();
  app.ProcessEvents();
  ASSERT_GT(doc->GetParagraphCount(), 600);
  app.SetCaret(0, 0);
  app.Execute(cmd::Replace);
  TFindReplaceForm& form = *FindReplaceForm();
  app.ProcessEvents();
  ASSERT_TRUE(form.isVisible());
  form.FindBox()->setEditText("Chapter 3");

  // The found text where the window shows it: inside the text area, not under the Find window.
  auto inView = [&](const char* step) {
    const TDocumentView& view = *doc->DocView;
    const QRect onScreen = e2e::CaretOnScreen(view);
    EXPECT_TRUE(e2e::TextAreaOnScreen(view).contains(onScreen))
        << step << ": caret at " << view.CaretY << ", view from " << view.ScrollPos.Y << " to "
        << view.ScrollPos.Y + view.ClientHeight();
    EXPECT_FALSE(form.frameGeometry().intersects(onScreen)) << step << ": under the Find window";
  };
  form.FindNextButton()->click();
  ASSERT_TRUE(doc->HasSelection());
  EXPECT_EQ(doc->Selection.Start.Par, 302);
  EXPECT_GT(doc->GetPageCount(), 6);  // laid out as far as the match, pages from the start
  inView("find next");

  // Replace takes the selected "Chapter" and selects the next one, a page further on.
  form.FindBox()->setEditText("Chapter");
  form.ReplaceBox()->setEditText("Part");
  app.Select(302, 0, 302, 7);
  form.ReplaceButton()->click();
  EXPECT_NE(app.DocumentText().find("/Part 3/"), std::string::npos);
  ASSERT_TRUE(doc->HasSelection());
  EXPECT_EQ(doc->Selection.Start.Par, 453);
  inView("replace");
  form.hide();
}

// A key pressed and let go, sent where the keyboard sends it: to the control with the focus.
void PressKey(e2e::TAppHarness& app, Qt::Key key, const QString& text = QString()) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(QApplication::focusWidget(), &release);
  app.ProcessEvents();
}

// The control of the Find / Replace window the keyboard is in, by its name (a box's line edit is
// the box); empty when the keyboard is elsewhere.
QString FocusedControl(const TFindReplaceForm& form) {
  for (QWidget* w = QApplication::focusWidget(); w && w != &form; w = w->parentWidget())
    if (!w->objectName().isEmpty() && form.isAncestorOf(w)) return w->objectName();
  return {};
}

// From the find box Tab goes through the window as it reads: each row of boxes with its button,
// the options, the buttons, the pages, and round to the find box.
TEST(EndToEndFind, TabGoesRowByRowThenThroughTheOptionsAndTheButtons) {
  struct TCase {
    int32_t Command;
    std::vector<std::string> Chain;
  } const cases[] = {
      {cmd::Find,
       {"findSymbols", "caseSensitive", "wholeWords", "direction", "findNext", "close", "pages", "findBox"}},
      {cmd::Replace,
       {"findSymbols", "replaceBox", "replaceSymbols", "caseSensitive", "wholeWords", "direction", "findNext",
        "replace", "replaceAll", "close", "pages", "findBox"}},
  };
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  app.TypeText("one two");
  for (const TCase& c : cases) {
    app.Execute(c.Command);
    TFindReplaceForm& form = *FindReplaceForm();
    ASSERT_EQ(FocusedControl(form), "findBox");
    std::vector<std::string> visited;
    for (size_t i = 0; i < c.Chain.size(); ++i) {
      PressKey(app, Qt::Key_Tab);
      visited.push_back(FocusedControl(form).toStdString());
    }
    EXPECT_EQ(visited, c.Chain) << "command " << c.Command;
  }
  FindReplaceForm()->hide();
}

// The program's boxes as the toolkit shows them: a message box of its own, run modally, which the
// user closes with Enter once the window system has given it the keyboard.
class TModalBoxes : public IMessageBoxService {
 public:
  std::vector<int32_t> Numbers;
  TMsgAnswer Show(const std::string& text, TMsgKind, TMsgButtons) override {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), QString::fromStdString(text),
                    QMessageBox::Ok);
    QTimer enter;
    QObject::connect(&enter, &QTimer::timeout, [&box] {
      if (QApplication::activeModalWidget() != &box || QApplication::activeWindow() != &box) return;
      QWidget* target = QApplication::focusWidget();
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(target ? target : &box, &press);
    });
    enter.start(5);
    box.exec();
    return TMsgAnswer::Ok;
  }
  TMsgAnswer ShowNumbered(int32_t message, const std::string& text, TMsgKind kind, TMsgButtons buttons) override {
    Numbers.push_back(message);
    return Show(text, kind, buttons);
  }
};

// Replace All with the keyboard: once its count is read and its box closed, the keyboard is in
// the Find / Replace window again, so the next key goes there and not into the document.
TEST(EndToEndFind, AfterReplaceAllAndItsBoxTheKeyboardIsBackInTheWindow) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TModalBoxes boxes;
  TScopedOverride<IMessageBoxService*> shown(MessageBoxServices().Installed, &boxes);
  TScopedOverride<std::function<TMsgAnswer(const TMsgBoxRequest&)>> throughService(DialogServices().MessageBox,
                                                                                     ShowMsgBoxThroughService);
  app.MainWindow().show();
  app.TypeText("one two one two one");
  app.SetCaret(0, 0);
  app.Execute(cmd::Replace);
  TFindReplaceForm& form = *FindReplaceForm();
  app.ProcessEvents();
  form.FindBox()->setEditText("one");
  form.ReplaceBox()->setEditText("1");
  for (int i = 0; i < 20 && !FocusedControl(form).isEmpty() && FocusedControl(form) != "replaceAll"; ++i)
    PressKey(app, Qt::Key_Tab);
  ASSERT_EQ(FocusedControl(form), "replaceAll");
  PressKey(app, Qt::Key_Space, QStringLiteral(" "));
  EXPECT_EQ(boxes.Numbers, std::vector<int32_t>{2640});
  EXPECT_EQ(app.DocumentText(), "1 two 1 two 1");
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(QApplication::activeWindow(), &form);
  EXPECT_EQ(FocusedControl(form), "replaceAll");
  PressKey(app, Qt::Key_Z, QStringLiteral("z"));
  EXPECT_EQ(app.DocumentText(), "1 two 1 two 1");
  form.hide();
}

// Remove All of the Find Next and Replace Next drop-downs empties the histories the window lists,
// and the store has them empty after the program ends.
TEST(EndToEndFind, RemoveAllEmptiesTheListedHistoriesAndTheStoreAtExit) {
  const std::string registry = TCarefullRegistry::DefaultFileName();
  const std::string key = std::string(TOptionsHolder::RootKey) + "Internal\\FindReplace";
  std::filesystem::remove(registry);
  {
    TCarefullRegistry store;
    store.OpenKey(key);
    store.WriteInteger("StringsToFind", 2);
    store.WriteString("Find_A", "older");
    store.WriteString("Find_B", "newer");
    store.WriteInteger("StringsToReplace", 1);
    store.WriteString("Replace_A", "with");
  }
  {
    e2e::TAppHarness app({"-nsp"});
    app.Execute(cmd::Replace);
    TFindReplaceForm& form = *FindReplaceForm();
    ASSERT_EQ(form.FindBox()->count(), 2);
    app.Execute(cmd::ClearFindHistory);
    EXPECT_EQ(form.FindBox()->count(), 0);
    EXPECT_EQ(form.ReplaceBox()->count(), 1);
    app.Execute(cmd::ClearReplaceHistory);
    EXPECT_EQ(form.ReplaceBox()->count(), 0);
    form.hide();
  }
  TCarefullRegistry store;
  store.OpenKey(key);
  EXPECT_EQ(store.ReadInteger("StringsToFind", 0, 20, -1), 0);
  EXPECT_EQ(store.ReadInteger("StringsToReplace", 0, 20, -1), 0);
  std::filesystem::remove(registry);
}

// The "Add Special Symbol" buttons wear the special-symbols command's toolbar image, also after
// the images are built again, and drop their menu down to their right; F1 shows the window's topic.
TEST(EndToEndFind, TheSpecialSymbolButtonsShowTheCommandsImageAndOpenTheirMenuToTheRight) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  app.Execute(cmd::Replace);
  TFindReplaceForm& form = *FindReplaceForm();
  std::vector<int32_t> topics;
  TScopedOverride<std::function<void(int32_t)>> help(BaseFormsServices().ShowHelpTopic,
                                                     [&](int32_t topic) { topics.push_back(topic); });
  PressKey(app, Qt::Key_F1);
  EXPECT_EQ(topics, std::vector<int32_t>{6000});

  auto image = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); };
  const auto expected = [&] {
    return GetToolbarManager()->GetButtonImages().GetCommandBitmap(cmd::SpecialSymbols).convertToFormat(QImage::Format_ARGB32);
  };
  for (QToolButton* button : {form.FindSymbolsButton(), form.ReplaceSymbolsButton()}) {
    ASSERT_FALSE(button->icon().isNull());
    EXPECT_EQ(image(button->icon()), expected());
  }
  app.Execute(cmd::LargeButtons);
  EXPECT_EQ(image(form.FindSymbolsButton()->icon()), expected());
  app.Execute(cmd::LargeButtons);

  QToolButton* button = form.FindSymbolsButton();
  QRect shown;
  QTimer::singleShot(0, [&shown] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      shown = popup->geometry();
      popup->close();
    }
  });
  const QPoint inside(button->width() / 2, button->height() / 2);
  QMouseEvent press(QEvent::MouseButtonPress, inside, button->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(button, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, inside, button->mapToGlobal(inside), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(button, &release);
  app.ProcessEvents();
  ASSERT_FALSE(shown.isNull()) << "no menu dropped down";
  EXPECT_EQ(shown.left(), button->mapToGlobal(QPoint(button->width(), 0)).x());

  form.hide();
}

}  // namespace
