// The toolbars as a new user meets them: a word formatted through the font and size boxes and the
// bold button, the controls following the caret, one undo per change, and the formats saved.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "foundation/colors.h"
#include "foundation/font_manager.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/styles.h"
#include "document/undo.h"
#include "editor/command_ids.h"
#include "shell/main_form.h"
#include "shell/toolbars/ex_menu.h"
#include "shell/toolbars/toolbar_manager.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

// Types Text into a box and presses Enter, as the user does.
void TypeIntoBox(e2e::TAppHarness& app, QComboBox* box, const QString& text) {
  box->setFocus();
  box->lineEdit()->selectAll();
  box->lineEdit()->setText(text);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(box->lineEdit(), &enter);
  app.ProcessEvents();
}

std::string FaceAt(e2e::TAppHarness& app, int32_t par, int32_t pos) {
  const int32_t font = app.CharFormatAt(par, pos)[caFont];
  return FontManager->GetFont(font).GetFaceName(*FontManager);
}

TEST(EndToEndToolbars, FontSizeAndBoldFromTheToolbarsFormatAWordAndFollowTheCaret) {
  // The program starts with a new document.
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_EQ(app.DocumentCount(), 1);
  TToolbarManager* toolbars = app.MainWindow().Toolbars();
  ASSERT_NE(toolbars, nullptr);
  ASSERT_NE(toolbars->Toolbar(tbStandard), nullptr);
  QComboBox* fontBox = toolbars->BoxOf(cmd::FontName);
  QComboBox* sizeBox = toolbars->BoxOf(cmd::FontSize);
  QToolButton* bold = toolbars->ButtonOf(cmd::BOLD);
  ASSERT_TRUE(fontBox && sizeBox && bold);

  app.TypeText("hello world");
  const std::string plainFace = FaceAt(app, 0, 8);
  const int32_t plainSize = app.CharFormatAt(0, 8)[caSize];
  EXPECT_EQ(fontBox->currentText().toStdString(), plainFace);
  // A family other than the text's, picked from the box's own list.
  QString otherFace;
  for (int i = 0; i < fontBox->count() && otherFace.isEmpty(); ++i)
    if (fontBox->itemText(i).toStdString() != plainFace && fontBox->itemText(i) != "Symbol") otherFace = fontBox->itemText(i);
  ASSERT_FALSE(otherFace.isEmpty());

  app.Select(0, 0, 0, 5);
  TypeIntoBox(app, fontBox, otherFace);
  TypeIntoBox(app, sizeBox, "14");
  bold->click();
  app.ProcessEvents();
  EXPECT_TRUE(app.Messages().empty()) << app.Messages().front();

  EXPECT_EQ(FaceAt(app, 0, 2), otherFace.toStdString());
  EXPECT_EQ(app.CharFormatAt(0, 2)[caSize], 28);
  EXPECT_EQ(app.CharFormatAt(0, 2)[caBold], 1);
  EXPECT_EQ(app.CharFormatAt(0, 8)[caSize], plainSize);
  EXPECT_TRUE(bold->isChecked());

  // The controls show the text at the caret.
  app.SetCaret(0, 8);
  EXPECT_FALSE(bold->isChecked());
  EXPECT_EQ(fontBox->currentText().toStdString(), plainFace);
  EXPECT_EQ(sizeBox->currentText(), QString::number(plainSize / 2));
  app.SetCaret(0, 3);
  EXPECT_TRUE(bold->isChecked());
  EXPECT_EQ(fontBox->currentText(), otherFace);
  EXPECT_EQ(sizeBox->currentText(), "14");

  // One undo per change, the last first; the controls follow the selection's text back.
  app.Select(0, 0, 0, 5);
  EXPECT_TRUE(bold->isChecked());
  app.Execute(cmd::UNDO);
  EXPECT_EQ(app.CharFormatAt(0, 2)[caBold], 0);
  EXPECT_FALSE(bold->isChecked());
  EXPECT_EQ(sizeBox->currentText(), "14");
  EXPECT_EQ(app.CharFormatAt(0, 2)[caSize], 28);
  app.Execute(cmd::UNDO);
  EXPECT_EQ(app.CharFormatAt(0, 2)[caSize], plainSize);
  EXPECT_EQ(FaceAt(app, 0, 2), otherFace.toStdString());
  app.Execute(cmd::UNDO);
  EXPECT_EQ(FaceAt(app, 0, 2), plainFace);
  EXPECT_EQ(app.DocumentText(), "hello world");
  for (int i = 0; i < 3; ++i) app.Execute(cmd::REDO);
  app.SetCaret(0, 1);
  EXPECT_TRUE(bold->isChecked());

  const std::string file = qmtest::MakeTempSubdir("toolbars-e2e") + "/word.rtf";
  app.AnswerSaveDialog(file);
  app.Execute(cmd::SAVEDOC);
  std::ifstream in(file, std::ios::binary);
  const std::string rtf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(rtf.find(otherFace.toStdString()), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\fs28"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\b"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("hello"), std::string::npos);
}

TEST(EndToEndToolbars, ViewCommandsAndTheSwitchKeyChangeTheToolbars) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TToolbarManager* toolbars = app.MainWindow().Toolbars();
  ASSERT_NE(toolbars, nullptr);
  app.Execute(cmd::ToolbarFirst + tbExtended);
  EXPECT_EQ(toolbars->Toolbar(tbExtended), nullptr);
  app.Execute(cmd::ToolbarFirst + tbExtended);
  EXPECT_NE(toolbars->Toolbar(tbExtended), nullptr);

  // Ctrl pressed twice in the document window switches to the other set.
  app.MainWindow().FocusActiveDocument();
  QWidget* target = QApplication::focusWidget();
  if (!target) target = &app.MainWindow();
  app.Clock.Ticks = 5000;
  for (int i = 0; i < 2; ++i) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    app.Clock.Ticks += 50;
  }
  app.ProcessEvents();
  EXPECT_EQ(toolbars->CommandSet, TCommandSet::cstAlternative);
  EXPECT_NE(toolbars->ButtonOf(cmd::UNDOALL), nullptr);
  EXPECT_EQ(app.Events().back(), 300);

  // Hide All takes the toolbars away until it ends.
  app.Execute(cmd::HIDEALL);
  for (int i = 0; i < ToolbarCount; ++i) EXPECT_EQ(toolbars->Toolbar(i), nullptr) << i;
  app.Execute(cmd::HIDEALL);
  EXPECT_NE(toolbars->Toolbar(tbStandard), nullptr);
}

}  // namespace

namespace {

TEST(EndToEndToolbars, TheBrushMenuOffersThePalettesFormats) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TToolbarManager* toolbars = app.MainWindow().Toolbars();
  ASSERT_NE(toolbars, nullptr);
  ASSERT_NE(toolbars->ButtonOf(cmd::FORMATBYTEMPLATE), nullptr);
  app.TypeText("palette word");
  QMenu* menu = toolbars->PrepareDropDownMenu(cmd::FORMATBYTEMPLATE);
  std::vector<QAction*> styles;
  QAction* customize = nullptr;
  for (QAction* a : menu->actions()) {
    if (a->data().toInt() < 0) styles.push_back(a);
    if (a->data().toInt() == cmd::FormatPalette) customize = a;
  }
  ASSERT_FALSE(styles.empty());
  EXPECT_NE(customize, nullptr);  // the palette's own items follow its formats

  // With a selection and no brush, the format goes onto the selection at once.
  app.Select(0, 0, 0, 7);
  const TCharFormatAttrs before = app.CharFormatAt(0, 2);
  styles.back()->trigger();
  app.ProcessEvents();
  EXPECT_NE(app.CharFormatAt(0, 2), before);
  EXPECT_FALSE(app.ActiveDocument()->HasSelection());
  EXPECT_NE(app.Commands().MouseTool, mtFormatByTemplate);
  app.Execute(cmd::UNDO);
  EXPECT_EQ(app.CharFormatAt(0, 2), before);

  // Without a selection the brush is switched on and carries the format.
  app.SetCaret(0, 3);
  menu = toolbars->PrepareDropDownMenu(cmd::FORMATBYTEMPLATE);
  for (QAction* a : menu->actions())
    if (a->data().toInt() == -int(styles.size())) a->trigger();
  app.ProcessEvents();
  EXPECT_EQ(app.Commands().MouseTool, mtFormatByTemplate);
  EXPECT_TRUE(app.Commands().Brush.Present);
}

}  // namespace

namespace {

// The main window in front with Box holding the keyboard, as after a click into it.
void FocusBox(e2e::TAppHarness& app, QComboBox* box) {
  app.MainWindow().show();
  app.MainWindow().activateWindow();
  box->setFocus(Qt::MouseFocusReason);
  app.ProcessEvents();
}

// Keys as the keyboard sends them to the focused control, one character each, then Enter.
void TypeKeysAndEnter(e2e::TAppHarness& app, const QString& text) {
  for (const QChar c : text) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    app.ProcessEvents();
  }
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  app.ProcessEvents();
}

TEST(EndToEndToolbars, TypedZoomsAndSizesAreTakenAsTypedAndCheckedForRange) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TToolbarManager* toolbars = app.MainWindow().Toolbars();
  ASSERT_NE(toolbars, nullptr);
  QComboBox* zoom = toolbars->BoxOf(cmd::ZoomPreset);
  QComboBox* size = toolbars->BoxOf(cmd::FontSize);
  ASSERT_TRUE(zoom && size);
  TDocument* doc = app.ActiveDocument();
  app.TypeText("sized text");
  struct {
    QComboBox* Box;
    QString Typed;
    int32_t Zoom;       // the zoom after it (0: not looked at)
    int32_t HalfPoints;  // the selection's size after it (0: not looked at)
    int32_t Message;     // the warning it brings, 0 none
  } cases[] = {
      {zoom, "5", 100, 0, 6100},  // not the listed 500 %
      {zoom, "50", 50, 0, 0},     // not 500 %
      {zoom, "10", 10, 0, 0},     // not 100 %
      {zoom, "150 %", 150, 0, 0},
      {zoom, "600", 150, 0, 6100},
      {zoom, "big", 150, 0, 6080},
      {size, "3", 0, 6, 0},  // not 36
      {size, "1", 0, 2, 0},  // not 10
      {size, "10.5", 0, 21, 0},
      {size, "0.4", 0, 21, 6100},
      {size, "x", 0, 21, 6080},
  };
  for (const auto& c : cases) {
    app.Select(0, 0, 0, 5);
    app.Boxes.Numbers.clear();
    FocusBox(app, c.Box);
    TypeKeysAndEnter(app, c.Typed);
    const std::string what = c.Typed.toStdString();
    if (c.Zoom) {
      EXPECT_EQ(doc->GetZoomPercent(), c.Zoom) << what;
    }
    if (c.HalfPoints) {
      EXPECT_EQ(app.CharFormatAt(0, 2)[caSize], c.HalfPoints) << what;
    }
    EXPECT_EQ(app.MessageNumbers(), c.Message ? std::vector<int32_t>{c.Message} : std::vector<int32_t>{}) << what;
  }
}

// The hot keys of the boxes one types into put the keys into the box's edit with its text
// selected: what is typed next replaces the value. Alt+Down then opens the list, as F4 does.
TEST(EndToEndToolbars, TheBoxHotKeysGiveTheEditWithItsTextSelected) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TToolbarManager* toolbars = app.MainWindow().Toolbars();
  ASSERT_NE(toolbars, nullptr);
  app.TypeText("sized text");
  struct {
    int32_t HotKey;  // the command's key: virtual key, shift state
    uint8_t Key, Shift;
    int32_t Box;
  } cases[] = {
      {cmd::FocusFontSize, 'P', 5, cmd::FontSize},
      {cmd::FocusStyleBox, 'S', 5, cmd::StyleByName},
      {cmd::FocusFontName, 'F', 5, cmd::FontName},
  };
  for (const auto& c : cases) {
    QComboBox* box = toolbars->BoxOf(c.Box);
    ASSERT_NE(box, nullptr);
    app.Select(0, 0, 0, 5);
    app.MainWindow().show();
    app.MainWindow().activateWindow();
    app.Key(c.Key, c.Shift);
    EXPECT_EQ(QApplication::focusWidget(), box) << c.HotKey;
    EXPECT_FALSE(box->view()->isVisible()) << c.HotKey << ": the list opened";
    ASSERT_NE(box->lineEdit(), nullptr);
    EXPECT_FALSE(box->currentText().isEmpty()) << c.HotKey;
    EXPECT_EQ(box->lineEdit()->selectedText(), box->currentText()) << c.HotKey;

    QKeyEvent altDown(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier);
    QApplication::sendEvent(box, &altDown);
    app.ProcessEvents();
    EXPECT_TRUE(box->view()->isVisible()) << c.HotKey << ": Alt+Down left the list closed";
    box->hidePopup();
    app.MainWindow().FocusActiveDocument();
    app.ProcessEvents();
  }

  // Ctrl+Shift+P, "3", Enter: 3 points.
  app.Select(0, 0, 0, 5);
  app.Key('P', 5);
  TypeKeysAndEnter(app, "3");
  EXPECT_EQ(app.CharFormatAt(0, 2)[caSize], 6);
  EXPECT_TRUE(app.Messages().empty()) << app.Messages().front();
}

// Typed text is never completed into a longer item of a box's list.
TEST(EndToEndToolbars, TypedNamesAreNotCompletedFromTheLists) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TToolbarManager* toolbars = app.MainWindow().Toolbars();
  ASSERT_NE(toolbars, nullptr);
  for (const int32_t id : {cmd::StyleByName, cmd::FontName, cmd::FontSize, cmd::ZoomPreset}) {
    QComboBox* box = toolbars->BoxOf(id);
    ASSERT_NE(box, nullptr);
    ASSERT_GT(box->count(), 0) << id;
    const QString item = box->itemText(box->count() - 1);
    const QString prefix = item.left(std::max<qsizetype>(1, item.size() / 2));
    FocusBox(app, box);
    box->lineEdit()->selectAll();
    for (const QChar ch : prefix) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(box, &press);
    }
    app.ProcessEvents();
    EXPECT_EQ(box->currentText(), prefix) << id << " completed to " << box->currentText().toStdString();
    app.MainWindow().FocusActiveDocument();
    app.ProcessEvents();
  }
}

TEST(EndToEndToolbars, TypingIntoTheFontBoxReplacesTheNameItShows) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TToolbarManager* toolbars = app.MainWindow().Toolbars();
  ASSERT_NE(toolbars, nullptr);
  QComboBox* fontBox = toolbars->BoxOf(cmd::FontName);
  ASSERT_NE(fontBox, nullptr);
  app.TypeText("some words");
  const std::string shown = fontBox->currentText().toStdString();
  ASSERT_FALSE(shown.empty());
  QString other;
  for (int i = 0; i < fontBox->count() && other.isEmpty(); ++i)
    if (fontBox->itemText(i).toStdString() != shown && fontBox->itemText(i) != "Symbol") other = fontBox->itemText(i);
  ASSERT_FALSE(other.isEmpty());
  app.Select(0, 0, 0, 4);
  FocusBox(app, fontBox);
  TypeKeysAndEnter(app, other);
  EXPECT_TRUE(app.Messages().empty()) << app.Messages().front();
  EXPECT_EQ(FaceAt(app, 0, 2), other.toStdString());
}

TEST(EndToEndToolbars, OnlyAChoiceInTheStyleListAppliesAStyle) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TToolbarManager* toolbars = app.MainWindow().Toolbars();
  ASSERT_NE(toolbars, nullptr);
  auto* box = toolbars->BoxOf(cmd::StyleByName);
  ASSERT_NE(box, nullptr);
  TDocument* doc = app.ActiveDocument();
  auto alignment = [&] { return doc->GetParagraph(0)->Format[paAlignment]; };
  auto undoSteps = [&] { return doc->OperationManager()->GetCurrent(); };
  const auto closeByEscape = [&] {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box->view(), &escape);
    app.ProcessEvents();
  };
  const auto leave = [&] {
    app.MainWindow().FocusActiveDocument();
    app.ProcessEvents();
  };
  struct TVisit {
    const char* What;
    std::function<void()> Do;
  };
  const std::vector<TVisit> visits{
      {"the list opened and closed by Escape, the focus left", [&] {
         FocusBox(app, box);
         box->showPopup();
         app.ProcessEvents();
         closeByEscape();
         leave();
       }},
      {"the box clicked into and left", [&] {
         FocusBox(app, box);
         leave();
       }},
      {"the wheel turned over the box", [&] {
         FocusBox(app, box);
         QWheelEvent wheel(QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
         QApplication::sendEvent(box, &wheel);
         app.ProcessEvents();
         leave();
       }},
  };
  // First on the untouched new document, then on a centred line.
  for (const bool centred : {false, true}) {
    if (centred) {
      app.TypeText("A centred line");
      app.Key('E', 4);
    }
    ASSERT_EQ(alignment(), centred ? 1 : 0);
    const bool modified = doc->IsModified();
    const int32_t steps = undoSteps();
    for (const TVisit& visit : visits) {
      visit.Do();
      const std::string what = std::string(visit.What) + (centred ? " (centred)" : " (new document)");
      EXPECT_EQ(alignment(), centred ? 1 : 0) << what;
      EXPECT_EQ(doc->IsModified(), modified) << what;
      EXPECT_EQ(undoSteps(), steps) << what;
    }
  }

  // A style picked from the open list is applied.
  const int row = box->findText("Heading 1");
  ASSERT_GE(row, 0);
  FocusBox(app, box);
  box->showPopup();
  app.ProcessEvents();
  box->view()->setCurrentIndex(box->model()->index(row, 0));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(box->view(), &enter);
  app.ProcessEvents();
  const TStyleList& styles = doc->GetStyleList();
  const int32_t style = doc->GetParagraph(0)->Format[paStyle];
  ASSERT_TRUE(style >= 0 && style < styles.GetCount());
  EXPECT_EQ(styles.GetStyle(style)->Name, "Heading 1");
}

}  // namespace

namespace {

TEST(EndToEndToolbars, TheColourMenusShowEachColourAndItsWholeName) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TToolbarManager* toolbars = app.MainWindow().Toolbars();
  ASSERT_NE(toolbars, nullptr);
  for (const int32_t id : {cmd::HIGHLIGHT, cmd::FONTCOLOR}) {
    ASSERT_NE(toolbars->ButtonOf(id), nullptr) << id;
    QMenu* menu = toolbars->PrepareDropDownMenu(id);
    menu->popup(QPoint(0, 0));
    app.ProcessEvents();
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), StandardTextColorCount) << id;
    for (int i = 1; i < StandardTextColorCount; ++i) {
      auto* item = dynamic_cast<TExMenuItem*>(actions[i]);
      ASSERT_NE(item, nullptr);
      QWidget* w = item->OwnerDrawnWidget();
      ASSERT_NE(w, nullptr) << "the colour menus are painted";
      const std::string what = std::to_string(id) + " " + item->Caption().toStdString();
      // The swatch's middle holds its colour.
      const QImage picture = w->grab().toImage();
      const int square = w->height() - 4;
      const TColor c = StandardTextColors[i].Color;
      EXPECT_EQ(QColor(picture.pixel(7 + square / 2, 2 + square / 2)), QColor(GetRValue(c), GetGValue(c), GetBValue(c)))
          << what;
      // The name fits after the swatch.
      const int textEnd = w->height() + 10 + QFontMetrics(w->font()).horizontalAdvance(item->Caption());
      EXPECT_LE(textEnd, w->width()) << what;
    }
    menu->hide();
    app.ProcessEvents();
  }
}

}  // namespace
