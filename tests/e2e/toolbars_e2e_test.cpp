// The toolbars as a new user meets them: a word formatted through the font and size boxes and the
// bold button, the controls following the caret, one undo per change, and the formats saved.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractItemView>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "foundation/colors.h"
#include "foundation/events.h"
#include "foundation/file_list.h"
#include "foundation/file_utils.h"
#include "foundation/font_manager.h"
#include "foundation/options.h"
#include "foundation/qt/menu_utils.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/styles.h"
#include "document/undo.h"
#include "editor/command_ids.h"
#include "dialogs/format_palette.h"
#include "dialogs/qt/format_palette_form.h"
#include "shell/commands/menu_binding.h"
#include "shell/main_window/main_form.h"
#include "shell/toolbars/adv_combo_box.h"
#include "shell/toolbars/ex_menus.h"
#include "shell/toolbars/toolbar_manager.h"
#include "tests/e2e/app_harness.h"
#include "tests/e2e/user_fonts.h"
#include "tests/support/test_env.h"

namespace {

// Types Text into a box and presses Enter, as the user does.
void TypeIntoBox(e2e::TAppHarness& app, QComboBox* box, const QString& text) {
  // Focus goes to the box first so that the Enter sent below reaches a control that owns the
  // keyboard, as it would after a click.
  box->setFocus();
  // Selecting all before setting the text mirrors a user replacing the whole value, so nothing
  // shown before is kept in front of the new text.
  box->lineEdit()->selectAll();
  box->lineEdit()->setText(text);
  // Only a key press is sent, with no release. The box is expected to act on the press of Return
  // alone.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(box->lineEdit(), &enter);
  // Pending events are run so that the command Enter starts has reached the document before the
  // caller checks formats.
  app.ProcessEvents();
}

std::string FaceAt(e2e::TAppHarness& app, int32_t par, int32_t pos) {
  // Reads the font slot of the character format at paragraph Par, position Pos. It is a font
  // index, turned into a face name through the font manager just below.
  const int32_t font = app.CharFormatAt(par, pos)[caFont];
  return FontManager->GetFont(font).GetFaceName(*FontManager);
}

TEST(EndToEndToolbars, FontSizeAndBoldFromTheToolbarsFormatAWordAndFollowTheCaret) {
  // The program starts with a new document.
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  // The harness is expected to open exactly one new document at start, and every position used
  // below refers to its paragraph 0.
  ASSERT_EQ(app.DocumentCount(), 1);
  TToolbarManager* toolbars = app.MainWindow().Toolbars();
  ASSERT_NE(toolbars, nullptr);
  ASSERT_NE(toolbars->Toolbar(tbStandard), nullptr);
  QComboBox* fontBox = toolbars->BoxOf(cmd::FontName);
  QComboBox* sizeBox = toolbars->BoxOf(cmd::FontSize);
  QToolButton* bold = toolbars->ButtonOf(cmd::Bold);
  // All three controls must exist. The rest of the test drives the document only through them.
  ASSERT_TRUE(fontBox && sizeBox && bold);

  app.TypeText("hello world");
  // Position 8 lies inside "world", which the selection of characters 0 to 5 below never touches,
  // so it keeps the plain face and size throughout.
  const std::string plainFace = FaceAt(app, 0, 8);
  const int32_t plainSize = app.CharFormatAt(0, 8)[caSize];
  EXPECT_EQ(fontBox->currentText().toStdString(), plainFace);
  // A family other than the text's, picked from the box's own list.
  QString otherFace;
  for (int i = 0; i < fontBox->count() && otherFace.isEmpty(); ++i)
    if (fontBox->itemText(i).toStdString() != plainFace && fontBox->itemText(i) != "Symbol") otherFace = fontBox->itemText(i);
  ASSERT_FALSE(otherFace.isEmpty());

  // Selects "hello", characters 0 to 5 of paragraph 0. All three changes below apply to this
  // selection.
  app.Select(0, 0, 0, 5);
  TypeIntoBox(app, fontBox, otherFace);
  TypeIntoBox(app, sizeBox, "14");
  bold->click();
  app.ProcessEvents();
  // The streamed message is only built when the check fails, and then the list holds at least one
  // message, so taking its front is valid.
  EXPECT_TRUE(app.Messages().empty()) << app.Messages().front();

  EXPECT_EQ(FaceAt(app, 0, 2), otherFace.toStdString());
  // The size slot holds half-points: 14 typed into the box is stored as 28.
  EXPECT_EQ(app.CharFormatAt(0, 2)[caSize], 28);
  EXPECT_EQ(app.CharFormatAt(0, 2)[caBold], 1);
  // The text outside the selection keeps its original size, which shows the size went onto the
  // selection alone.
  EXPECT_EQ(app.CharFormatAt(0, 8)[caSize], plainSize);
  EXPECT_TRUE(bold->isChecked());

  // The controls show the text at the caret.
  app.SetCaret(0, 8);
  EXPECT_FALSE(bold->isChecked());
  EXPECT_EQ(fontBox->currentText().toStdString(), plainFace);
  // The box shows points, half the stored value. For example, a stored 22 would be shown as "11".
  EXPECT_EQ(sizeBox->currentText(), QString::number(plainSize / 2));
  app.SetCaret(0, 3);
  EXPECT_TRUE(bold->isChecked());
  EXPECT_EQ(fontBox->currentText(), otherFace);
  EXPECT_EQ(sizeBox->currentText(), "14");

  // One undo per change, the last first; the controls follow the selection's text back.
  app.Select(0, 0, 0, 5);
  EXPECT_TRUE(bold->isChecked());
  // Undo removes the last change first, so bold goes and the size of 14 points stays.
  app.Execute(cmd::Undo);
  EXPECT_EQ(app.CharFormatAt(0, 2)[caBold], 0);
  EXPECT_FALSE(bold->isChecked());
  EXPECT_EQ(sizeBox->currentText(), "14");
  EXPECT_EQ(app.CharFormatAt(0, 2)[caSize], 28);
  // The second undo takes back the size, and the face set first stays until the third undo.
  app.Execute(cmd::Undo);
  EXPECT_EQ(app.CharFormatAt(0, 2)[caSize], plainSize);
  EXPECT_EQ(FaceAt(app, 0, 2), otherFace.toStdString());
  app.Execute(cmd::Undo);
  EXPECT_EQ(FaceAt(app, 0, 2), plainFace);
  // Undoing the formats leaves the typed text untouched.
  EXPECT_EQ(app.DocumentText(), "hello world");
  // Three redos put back all three changes, and the caret at position 1 inside "hello" shows bold
  // again.
  for (int i = 0; i < 3; ++i) app.Execute(cmd::Redo);
  app.SetCaret(0, 1);
  EXPECT_TRUE(bold->isChecked());

  const std::string file = qmtest::MakeTempSubdir("toolbars-e2e") + "/word.rtf";
  // The save dialog is answered ahead of time with this path, so the save command writes there
  // without waiting for a user.
  app.AnswerSaveDialog(file);
  app.Execute(cmd::SaveDoc);
  std::ifstream in(file, std::ios::binary);
  const std::string rtf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(rtf.find(otherFace.toStdString()), std::string::npos) << rtf;
  // RTF writes font size in half-points as \fs, so 14 points appears as \fs28.
  EXPECT_NE(rtf.find("\\fs28"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\b"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("hello"), std::string::npos);
}

TEST(EndToEndToolbars, ViewCommandsAndTheSwitchKeyChangeTheToolbars) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TToolbarManager* toolbars = app.MainWindow().Toolbars();
  ASSERT_NE(toolbars, nullptr);
  // The extended toolbar starts out shown, so the first command hides it and the second shows it
  // again.
  app.Execute(cmd::ToolbarFirst + tbExtended);
  EXPECT_EQ(toolbars->Toolbar(tbExtended), nullptr);
  app.Execute(cmd::ToolbarFirst + tbExtended);
  EXPECT_NE(toolbars->Toolbar(tbExtended), nullptr);

  // Ctrl pressed twice in the document window switches to the other set.
  app.MainWindow().FocusActiveDocument();
  QWidget* target = QApplication::focusWidget();
  if (!target) target = &app.MainWindow();
  // The harness clock is set by hand and moved on 50 ticks after each press, so the two presses
  // stand a fixed, short time apart on that clock.
  app.Clock.Ticks = 5000;
  for (int i = 0; i < 2; ++i) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    app.Clock.Ticks += 50;
  }
  app.ProcessEvents();
  // After the double press the alternative command set is in use, and its toolbars hold the Undo
  // All button.
  EXPECT_EQ(toolbars->CommandSet, TCommandSet::cstAlternative);
  EXPECT_NE(toolbars->ButtonOf(cmd::UndoAll), nullptr);
  EXPECT_EQ(app.Events().back(), 300);

  // Hide All takes the toolbars away until it ends.
  app.Execute(cmd::HideAll);
  // Every toolbar index from 0 to ToolbarCount minus 1 must be gone while Hide All is on.
  for (int i = 0; i < ToolbarCount; ++i) EXPECT_EQ(toolbars->Toolbar(i), nullptr) << i;
  // A second Hide All ends it, and the standard toolbar comes back.
  app.Execute(cmd::HideAll);
  EXPECT_NE(toolbars->Toolbar(tbStandard), nullptr);
}

}  // namespace

namespace {

TEST(EndToEndToolbars, TheBrushMenuOffersThePalettesFormats) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TToolbarManager* toolbars = app.MainWindow().Toolbars();
  ASSERT_NE(toolbars, nullptr);
  ASSERT_NE(toolbars->ButtonOf(cmd::FormatByTemplate), nullptr);
  app.TypeText("palette word");
  // The brush button's drop-down menu is built on demand. Its items carry a command or a negative
  // number in their data.
  QMenu* menu = toolbars->PrepareDropDownMenu(cmd::FormatByTemplate);
  std::vector<QAction*> styles;
  QAction* customize = nullptr;
  for (QAction* a : menu->actions()) {
    // Items whose data is negative are taken as the palette's formats. The palette's own command
    // item is found by its command number.
    if (a->data().toInt() < 0) styles.push_back(a);
    if (a->data().toInt() == cmd::FormatPalette) customize = a;
  }
  ASSERT_FALSE(styles.empty());
  EXPECT_NE(customize, nullptr);  // the palette's own items follow its formats

  // With a selection and no brush, the format goes onto the selection at once.
  app.Select(0, 0, 0, 7);
  const TCharFormatAttrs before = app.CharFormatAt(0, 2);
  // The last format item is chosen. With a selection, it is applied at once rather than loaded
  // into the brush.
  styles.back()->trigger();
  app.ProcessEvents();
  EXPECT_NE(app.CharFormatAt(0, 2), before);
  // Applying the format clears the selection, and the mouse tool does not change to the brush.
  EXPECT_FALSE(app.ActiveDocument()->HasSelection());
  EXPECT_NE(app.Commands().MouseTool, mtFormatByTemplate);
  // A single undo restores the format that position 2 had before.
  app.Execute(cmd::Undo);
  EXPECT_EQ(app.CharFormatAt(0, 2), before);

  // Without a selection the brush is switched on and carries the format.
  app.SetCaret(0, 3);
  // The menu is prepared again so its items match the state with only a caret.
  menu = toolbars->PrepareDropDownMenu(cmd::FormatByTemplate);
  for (QAction* a : menu->actions())
    if (a->data().toInt() == -int(styles.size())) a->trigger();
  app.ProcessEvents();
  EXPECT_EQ(app.Commands().MouseTool, mtFormatByTemplate);
  // With no selection the brush becomes the mouse tool and holds the chosen format.
  EXPECT_TRUE(app.Commands().Brush.Present);
}

}  // namespace

namespace {

// The main window in front with Box holding the keyboard, as after a click into it.
void FocusBox(e2e::TAppHarness& app, QComboBox* box) {
  // The window is shown and activated first, because focus set on a widget of an inactive window
  // would not route the keys sent later.
  app.MainWindow().show();
  app.MainWindow().activateWindow();
  // The focus reason is mouse focus, so the box behaves as after a click rather than a
  // programmatic focus change.
  box->setFocus(Qt::MouseFocusReason);
  app.ProcessEvents();
}

// Keys as the keyboard sends them to the focused control, one character each, then Enter.
void TypeKeysAndEnter(e2e::TAppHarness& app, const QString& text) {
  for (const QChar c : text) {
    // The focused widget is looked up again for each character, because a key can move the focus,
    // and each key goes where the keyboard would send it.
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    // Key_unknown with the character as text means each key carries text alone, with no key code
    // the box could read as a shortcut.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    app.ProcessEvents();
  }
  // Enter also goes to whichever widget holds the focus after the last character.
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
  // A typed value is taken whole and is never completed to a listed item that starts with it. Rows
  // that fail keep the value left by the row before: "600" keeps the 150 from the "150 %" row, and
  // "0.4" keeps the 21 half-points from "10.5". Because of this, the rows depend on their order.
  for (const auto& c : cases) {
    // Each row starts with "sized" selected again, characters 0 to 5, so size changes land on
    // position 2.
    app.Select(0, 0, 0, 5);
    // The recorded message boxes are cleared so the check below sees only the messages this row
    // brought.
    app.Boxes.Boxes.clear();
    FocusBox(app, c.Box);
    TypeKeysAndEnter(app, c.Typed);
    const std::string what = c.Typed.toStdString();
    if (c.Zoom) {
      EXPECT_EQ(doc->GetZoomPercent(), c.Zoom) << what;
    }
    if (c.HalfPoints) {
      EXPECT_EQ(app.CharFormatAt(0, 2)[caSize], c.HalfPoints) << what;
    }
    // A row with Message 0 expects no message box at all, and any other row expects that single
    // number.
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
    // Key and Shift are the virtual key and shift state passed to the harness's Key call to press
    // the command's hot key.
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
    // The hot key is pressed with "sized" selected, so the boxes show the selection's values.
    app.Key(c.Key, c.Shift);
    EXPECT_EQ(QApplication::focusWidget(), box) << c.HotKey;
    // The hot key only focuses the box and leaves its list closed.
    EXPECT_FALSE(box->view()->isVisible()) << c.HotKey << ": the list opened";
    ASSERT_NE(box->lineEdit(), nullptr);
    EXPECT_FALSE(box->currentText().isEmpty()) << c.HotKey;
    // The whole current text is selected, so the next key typed replaces it instead of adding to
    // it.
    EXPECT_EQ(box->lineEdit()->selectedText(), box->currentText()) << c.HotKey;

    // Alt+Down is sent to the box itself. It is expected to open the list, as F4 does.
    QKeyEvent altDown(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier);
    QApplication::sendEvent(box, &altDown);
    app.ProcessEvents();
    EXPECT_TRUE(box->view()->isVisible()) << c.HotKey << ": Alt+Down left the list closed";
    box->hidePopup();
    // The list is closed and the focus is handed back to the document, so the next row's hot key
    // starts from the same place.
    app.MainWindow().FocusActiveDocument();
    app.ProcessEvents();
  }

  // Ctrl+Shift+P, "3", Enter: 3 points.
  app.Select(0, 0, 0, 5);
  app.Key('P', 5);
  TypeKeysAndEnter(app, "3");
  // Three points are stored as six half-points.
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
    // The last item of each list is used, and the prefix is its first half, at least one character
    // long. For example, a four-character item gives its first two characters.
    const QString item = box->itemText(box->count() - 1);
    const QString prefix = item.left(std::max<qsizetype>(1, item.size() / 2));
    FocusBox(app, box);
    box->lineEdit()->selectAll();
    for (const QChar ch : prefix) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      // Characters are sent to the box with no Enter, so any change of the text can only come from
      // completion.
      QApplication::sendEvent(box, &press);
    }
    app.ProcessEvents();
    // The text must be exactly the typed prefix, not the longer item it begins.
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
  // The name is typed key by key into the focused box, as a user does, rather than set in one
  // step.
  TypeKeysAndEnter(app, other);
  EXPECT_TRUE(app.Messages().empty()) << app.Messages().front();
  EXPECT_EQ(FaceAt(app, 0, 2), other.toStdString());
}

// A typed name no installed font has asks first (message 2560, Ignore or Cancel): Cancel leaves
// the text as it was, Ignore takes the name.
TEST(EndToEndToolbars, AFontNameTheSystemLacksIsTakenOnlyWhenTheUserIgnoresTheWarning) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TToolbarManager* toolbars = app.MainWindow().Toolbars();
  ASSERT_NE(toolbars, nullptr);
  QComboBox* fontBox = toolbars->BoxOf(cmd::FontName);
  ASSERT_NE(fontBox, nullptr);
  app.TypeText("some words");
  const std::string before = FaceAt(app, 0, 2);
  // Cancel runs first, so it finds the original face. The Ignore run then changes it, and a later
  // Cancel run could no longer be compared with the face recorded before.
  for (const TMsgAnswer answer : {TMsgAnswer::Cancel, TMsgAnswer::Ignore}) {
    app.Select(0, 0, 0, 4);
    // The recorded boxes are cleared and the single answer is queued, so the warning gets this
    // answer and the checks see only this round's box.
    app.Boxes.Clear();
    app.Boxes.Answers.push_back(answer);
    FocusBox(app, fontBox);
    TypeKeysAndEnter(app, "Nowhere Grotesk");
    ASSERT_EQ(app.MessageNumbers(), std::vector<int32_t>{2560});
    // The warning carries the typed name as its only argument.
    EXPECT_EQ(app.Boxes.Boxes[0].Args, std::vector<std::string>{"Nowhere Grotesk"});
    EXPECT_EQ(app.Boxes.Boxes[0].Kind, TMsgKind::Warning);
    EXPECT_EQ(app.Boxes.Boxes[0].Buttons, TMsgButtons::IgnoreCancel);
    EXPECT_EQ(FaceAt(app, 0, 2), answer == TMsgAnswer::Ignore ? "Nowhere Grotesk" : before);
  }
}

// A font installed while the program runs is listed and taken without the warning once the
// program is activated again; one removed leaves the list the same way.
TEST(EndToEndToolbars, AFontInstalledOrRemovedWhileTheProgramRunsIsTakenInOnActivation) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TToolbarManager* toolbars = app.MainWindow().Toolbars();
  ASSERT_NE(toolbars, nullptr);
  const QString face = "Quillmar Test Unicode Symbols";
  // The test font must be absent before it is installed, or the later checks would prove nothing.
  ASSERT_EQ(toolbars->BoxOf(cmd::FontName)->findText(face), -1);
  app.TypeText("some words");
  {
    // The installed font lasts only for this block. The checks after it expect the font gone from
    // both the box and the font manager once the block is left.
    e2e::TUserFonts fonts(app);
    fonts.Install("fonts_later/UnicodeSymbols.ttf");
    // The program is activated again so it takes in the newly installed font.
    fonts.ActivateProgram();
    QComboBox* fontBox = toolbars->BoxOf(cmd::FontName);
    ASSERT_NE(fontBox, nullptr);
    EXPECT_GE(fontBox->findText(face), 0);
    app.Select(0, 0, 0, 4);
    FocusBox(app, fontBox);
    TypeKeysAndEnter(app, face);
    // Taking the installed face brings no message, unlike the unknown name in the test before.
    EXPECT_TRUE(app.MessageNumbers().empty()) << app.Messages().front();
    EXPECT_EQ(FaceAt(app, 0, 2), face.toStdString());
  }
  EXPECT_EQ(toolbars->BoxOf(cmd::FontName)->findText(face), -1);
  EXPECT_EQ(FontManager->FindFamily(face.toStdString()), -1);
}

TEST(EndToEndToolbars, OnlyAChoiceInTheStyleListAppliesAStyle) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TToolbarManager* toolbars = app.MainWindow().Toolbars();
  ASSERT_NE(toolbars, nullptr);
  auto* box = toolbars->BoxOf(cmd::StyleByName);
  ASSERT_NE(box, nullptr);
  TDocument* doc = app.ActiveDocument();
  // Alignment 0 is the new document's value, and 1 is what Ctrl+E gives, as the assertion below
  // requires.
  auto alignment = [&] { return doc->GetParagraph(0)->Format[paAlignment]; };
  // The undo manager's current position. Any command that reached the document would move it.
  auto undoSteps = [&] { return doc->OperationManager()->GetCurrent(); };
  const auto closeByEscape = [&] {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape goes to the open list's view, which holds the keys while the popup is up.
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
         // An angle delta of -120 is one notch of a wheel turned down, sent to a point 5 pixels
         // inside the box.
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
    // The same three visits are repeated on a centred line, so that a style accidentally applied
    // by them would have a visible alignment to reset.
    ASSERT_EQ(alignment(), centred ? 1 : 0);
    const bool modified = doc->IsModified();
    const int32_t steps = undoSteps();
    for (const TVisit& visit : visits) {
      visit.Do();
      const std::string what = std::string(visit.What) + (centred ? " (centred)" : " (new document)");
      EXPECT_EQ(alignment(), centred ? 1 : 0) << what;
      // None of the visits may mark the document modified or add an undo step.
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
  // Choosing a row and pressing Return in the open list is what applies the style, unlike the
  // visits above.
  box->view()->setCurrentIndex(box->model()->index(row, 0));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(box->view(), &enter);
  app.ProcessEvents();
  const TStyleList& styles = doc->GetStyleList();
  const int32_t style = doc->GetParagraph(0)->Format[paStyle];
  // The paragraph's style slot is an index into the document's style list and must be in range
  // before it is looked up.
  ASSERT_TRUE(style >= 0 && style < styles.GetCount());
  EXPECT_EQ(styles.GetStyle(style)->Name, "Heading 1");
}

// A name the document's list lacks, typed into the style box, is offered as a new style made from
// the text's formats: Yes adds it and gives it to the paragraph, No leaves the list as it was.
TEST(EndToEndToolbars, ANewNameTypedIntoTheStyleBoxBecomesAStyleOnYes) {
  // Each answer gets a fresh program, so the No run cannot find the style that the Yes run added.
  for (const TMsgAnswer answer : {TMsgAnswer::Yes, TMsgAnswer::No}) {
    SCOPED_TRACE(answer == TMsgAnswer::Yes ? "Yes" : "No");
    e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
    auto* box = app.MainWindow().Toolbars()->BoxOf(cmd::StyleByName);
    ASSERT_NE(box, nullptr);
    app.TypeKeys("Quoted words");
    TDocument* doc = app.ActiveDocument();
    const int32_t count = doc->GetStyleList().GetCount();
    const int32_t before = doc->GetParagraph(0)->Format[paStyle];
    // The answer is queued before typing, because the confirmation comes up while Enter is being
    // handled.
    app.Boxes.Answers.push_back(answer);
    TypeIntoBox(app, box, "Pull quote");
    ASSERT_EQ(app.MessageNumbers(), std::vector<int32_t>{2100});
    EXPECT_EQ(app.Boxes.Boxes[0].Kind, TMsgKind::Confirmation);
    EXPECT_EQ(app.Boxes.Boxes[0].Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(app.Boxes.Boxes[0].Args, std::vector<std::string>{"Pull quote"});
    const TStyleList& styles = doc->GetStyleList();
    const int32_t style = doc->GetParagraph(0)->Format[paStyle];
    if (answer == TMsgAnswer::No) {
      EXPECT_EQ(styles.GetCount(), count);
      EXPECT_EQ(style, before);
      // After No there is nothing more to check, because the style count and the paragraph's style
      // must both be unchanged.
      continue;
    }
    // Yes adds exactly one style, and the paragraph's style index points at it.
    ASSERT_EQ(styles.GetCount(), count + 1);
    ASSERT_TRUE(style >= 0 && style < styles.GetCount());
    EXPECT_EQ(styles.GetStyle(style)->Name, "Pull quote");
  }
}

// The toolbars' context menu is a copy of its resource menu: the command set's two items stay one
// choice there, the set in use checked.
TEST(EndToEndToolbars, TheCommandSetItemsOfTheToolbarsMenuAreOneChoice) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  app.MainWindow().show();
  app.ProcessEvents();
  QToolBar* bar = app.MainWindow().findChild<QToolBar*>();
  ASSERT_NE(bar, nullptr);
  // The context menu is asked for at a point 2 pixels in from the bar's left edge, halfway down.
  const QPoint at(2, bar->height() / 2);
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
  QApplication::sendEvent(bar, &click);
  app.ProcessEvents();
  QMenu* menu = MergedPopupMenu();
  ASSERT_NE(menu, nullptr);
  QAction* mainSet = FindActionByCommand(menu, cmd::MainCommandSet);
  QAction* otherSet = FindActionByCommand(menu, cmd::AlternativeCommandSet);
  ASSERT_TRUE(mainSet && otherSet);
  ASSERT_NE(mainSet->actionGroup(), nullptr);
  // Both items share one group, and it is exclusive, so choosing one unchecks the other.
  EXPECT_EQ(mainSet->actionGroup(), otherSet->actionGroup());
  EXPECT_TRUE(mainSet->actionGroup()->isExclusive());
  EXPECT_TRUE(mainSet->isChecked());
  EXPECT_FALSE(otherSet->isChecked());
  menu->hide();
}

}  // namespace

namespace {

TEST(EndToEndToolbars, TheColourMenusShowEachColourAndItsWholeName) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TToolbarManager* toolbars = app.MainWindow().Toolbars();
  ASSERT_NE(toolbars, nullptr);
  for (const int32_t id : {cmd::Highlight, cmd::FontColor}) {
    ASSERT_NE(toolbars->ButtonOf(id), nullptr) << id;
    QMenu* menu = toolbars->PrepareDropDownMenu(id);
    // The menu is popped up so that its owner-drawn widgets exist and have their sizes before they
    // are grabbed.
    menu->popup(QPoint(0, 0));
    app.ProcessEvents();
    const QList<QAction*> actions = menu->actions();
    // The menu must hold exactly one item per standard text colour. Index 0 is not checked, and
    // the loop starts at 1.
    ASSERT_EQ(actions.size(), StandardTextColorCount) << id;
    for (int i = 1; i < StandardTextColorCount; ++i) {
      auto* item = dynamic_cast<TExMenuItem*>(actions[i]);
      ASSERT_NE(item, nullptr);
      QWidget* w = item->OwnerDrawnWidget();
      ASSERT_NE(w, nullptr) << "the colour menus are painted";
      const std::string what = std::to_string(id) + " " + item->Caption().toStdString();
      // The swatch's middle holds its colour.
      const QImage picture = w->grab().toImage();
      // The swatch is a square four pixels shorter than the row. For a row 20 high, the square is
      // 16, and the pixel checked is (15, 10).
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

namespace {

// The item of a drop-down menu, or of a submenu in it, that names Entry (its "&" doubled).
QAction* ItemNaming(QMenu* menu, const std::string& entry) {
  // A single "&" in a menu text marks a mnemonic, so the menus show the entry with each "&"
  // doubled. The "R&D letters" folder below depends on this.
  const QString caption = QString::fromStdString(entry).replace("&", "&&");
  for (QAction* a : menu->actions()) {
    if (a->text() == caption) return a;
    if (a->menu())
      if (QAction* inner = ItemNaming(a->menu(), entry)) return inner;
  }
  return nullptr;
}

// A folder with one RTF file in it, as an earlier session left them.
struct THistoryFixture {
  std::string Base;
  std::string Folder;  // ending in "/"
  std::string Gone;    // a folder that no longer exists, ending in "/"
  // Each fixture gets its own temporary base. Gone is only named and never created, so it always
  // counts as obsolete.
  explicit THistoryFixture(const std::string& name) : Base(qmtest::MakeTempSubdir(name)) {
    Folder = Base + "/R&D letters/";
    Gone = Base + "/gone/";
    std::filesystem::create_directories(Folder);
  }
};

TEST(EndToEndToolbars, TheOpenButtonOffersTheFoldersOpenedFrom) {
  THistoryFixture f("e2e-open-history");
  const std::string file = f.Folder + "memo.rtf";
  // A one-paragraph RTF file that the open command can load.
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi memo\\par}";
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_NE(OptionsHolder, nullptr);
  // The history is set after the program has started, so the menu built below offers exactly this
  // one folder.
  OptionsHolder->OpenDocFiles.Items = {f.Folder};
  // The handler answers only the open dialog, with the file, and returns false for any other
  // request, leaving that request to the harness.
  app.Dialogs = [&](TDialogRequest& r) {
    dlg::TExOpen* open = r.If<dlg::TExOpen>();
    if (!open) return false;
    open->Files = {file};
    return true;
  };
  QMenu* menu = app.MainWindow().Toolbars()->PrepareDropDownMenu(cmd::OpenDoc);
  QAction* item = ItemNaming(menu, f.Folder);
  ASSERT_NE(item, nullptr) << "the folder is offered";
  item->trigger();
  app.ProcessEvents();
  ASSERT_FALSE(app.FileDialogs.empty());
  // Choosing the folder from the menu opens the dialog in that folder.
  EXPECT_EQ(app.FileDialogs.back().InitialFolder, f.Folder);
  ASSERT_NE(app.ActiveDocument(), nullptr);
  EXPECT_EQ(app.ActiveDocument()->FileName, file);
}

TEST(EndToEndToolbars, TheSaveAsButtonSavesIntoAFolderSavedToBefore) {
  THistoryFixture f("e2e-save-history");
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_NE(OptionsHolder, nullptr);
  OptionsHolder->SaveDocAsFiles.Items = {f.Folder};
  app.TypeText("kept words");
  const std::string target = f.Folder + "kept.rtf";
  app.AnswerSaveDialog(target);
  QMenu* menu = app.MainWindow().Toolbars()->PrepareDropDownMenu(cmd::SaveDocAs);
  QAction* item = ItemNaming(menu, f.Folder);
  ASSERT_NE(item, nullptr) << "the folder is offered";
  item->trigger();
  app.ProcessEvents();
  ASSERT_EQ(app.FileDialogs.size(), 1u);
  // rfind with a start of 0 tests whether the name begins with the folder, so the proposed name
  // lies inside it.
  EXPECT_EQ(app.FileDialogs[0].FileName.rfind(f.Folder, 0), 0u) << app.FileDialogs[0].FileName;
  EXPECT_EQ(app.ActiveDocument()->FileName, target);
  EXPECT_TRUE(std::filesystem::exists(target));
  // The save is expected to raise the save event at some point among the recorded events.
  EXPECT_NE(std::find(app.Events().begin(), app.Events().end(), evSaveDoc), app.Events().end());
}

TEST(EndToEndToolbars, TheSaveSelectionButtonSavesTheSelectionIntoAFolderSavedToBefore) {
  THistoryFixture f("e2e-save-selection-history");
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_NE(OptionsHolder, nullptr);
  OptionsHolder->SaveDocAsFiles.Items = {f.Folder};
  app.TypeText("first second");
  // Selects "second", characters 6 to 12, so the file must hold that word and not "first".
  app.Select(0, 6, 0, 12);
  const std::string target = f.Folder + "part.rtf";
  app.AnswerSaveDialog(target);
  QMenu* menu = app.MainWindow().Toolbars()->PrepareDropDownMenu(cmd::SaveSelection);
  QAction* item = ItemNaming(menu, f.Folder);
  ASSERT_NE(item, nullptr) << "the folder is offered";
  item->trigger();
  app.ProcessEvents();
  ASSERT_EQ(app.FileDialogs.size(), 1u);
  EXPECT_EQ(app.FileDialogs[0].FileName.rfind(f.Folder, 0), 0u) << app.FileDialogs[0].FileName;
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(target, bytes));
  EXPECT_NE(bytes.find("second"), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find("first"), std::string::npos) << bytes;
  // Saving a selection does not give the document the file's name.
  EXPECT_TRUE(app.ActiveDocument()->FileName.empty() || app.ActiveDocument()->FileName != target);
}

TEST(EndToEndToolbars, TheInsertPictureButtonInsertsAPictureInsertedBefore) {
  THistoryFixture f("e2e-picture-history");
  const std::string picture = f.Folder + "dot.png";
  // An 8 by 8 red PNG is written into the folder, so the history holds a picture that really
  // exists.
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(QString::fromStdString(picture), "PNG"));
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_NE(OptionsHolder, nullptr);
  OptionsHolder->InsertPictureFiles.Items = {picture};
  QMenu* menu = app.MainWindow().Toolbars()->PrepareDropDownMenu(cmd::InsertPicture);
  QAction* item = ItemNaming(menu, picture);
  ASSERT_NE(item, nullptr) << "the picture is offered";
  item->trigger();
  app.ProcessEvents();
  // Choosing an earlier picture from the menu inserts it directly, without opening a dialog.
  EXPECT_TRUE(app.DialogLog.empty()) << "no dialog on the way";
  EXPECT_EQ(app.ActiveDocument()->GetObjectManager().Objects().size(), 1u);
  EXPECT_TRUE(app.MessageNumbers().empty());
}

TEST(EndToEndToolbars, TheInsertFileButtonInsertsAFileInsertedBefore) {
  THistoryFixture f("e2e-insert-history");
  const std::string file = f.Folder + "part.rtf";
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi inserted words\\par}";
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_NE(OptionsHolder, nullptr);
  OptionsHolder->InsertDocFiles.Items = {file};
  QMenu* menu = app.MainWindow().Toolbars()->PrepareDropDownMenu(cmd::InsertFile);
  QAction* item = ItemNaming(menu, file);
  ASSERT_NE(item, nullptr) << "the file is offered";
  item->trigger();
  app.ProcessEvents();
  EXPECT_TRUE(app.DialogLog.empty()) << "no dialog on the way";
  // The inserted RTF's text must appear in the document, again with no dialog opened.
  EXPECT_NE(app.DocumentText().find("inserted words"), std::string::npos) << app.DocumentText();
}

// Remove Obsolete drops what is gone from the list its menu shows, Remove All empties it and
// takes the removal items from the menu, and the other lists stay as they were.
TEST(EndToEndToolbars, TheHistoryMenusRemoveObsoleteAndAllEntriesOfTheirOwnList) {
  THistoryFixture f("e2e-history-removal");
  const std::string file = f.Folder + "kept.rtf";
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi kept\\par}";
  const std::string goneFile = f.Gone + "lost.rtf";
  struct TRow {
    int32_t Button;
    // A pointer to the options member that holds the button's own list. Save As and Save Selection
    // share the save folder list.
    TFileList TOptionsHolder::*List;
    bool Folders;
    int32_t RemoveObsolete, RemoveAll;
  };
  const TRow rows[] = {
      {cmd::OpenDoc, &TOptionsHolder::OpenDocFiles, true, cmd::OpenFoldersRemoveObsolete, cmd::OpenFoldersRemoveAll},
      {cmd::SaveDocAs, &TOptionsHolder::SaveDocAsFiles, true, cmd::SaveFoldersRemoveObsolete, cmd::SaveFoldersRemoveAll},
      {cmd::SaveSelection, &TOptionsHolder::SaveDocAsFiles, true, cmd::SaveFoldersRemoveObsolete,
       cmd::SaveFoldersRemoveAll},
      {cmd::InsertPicture, &TOptionsHolder::InsertPictureFiles, false, cmd::InsertedPicturesRemoveObsolete,
       cmd::InsertedPicturesRemoveAll},
      {cmd::InsertFile, &TOptionsHolder::InsertDocFiles, false, cmd::InsertedFilesRemoveObsolete,
       cmd::InsertedFilesRemoveAll},
  };
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_NE(OptionsHolder, nullptr);
  TToolbarManager* toolbars = app.MainWindow().Toolbars();
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Button);
    // Folder lists keep and lose folders, while file lists keep and lose files.
    const std::string kept = row.Folders ? f.Folder : file, gone = row.Folders ? f.Gone : goneFile;
    for (TFileList* list : {&OptionsHolder->OpenDocFiles, &OptionsHolder->SaveDocAsFiles,
                            &OptionsHolder->InsertPictureFiles, &OptionsHolder->InsertDocFiles})
      list->Items = {gone, list->IsFolderList ? f.Folder : file};
    // The row's own list, reached through the member pointer.
    TFileList& own = OptionsHolder->*row.List;
    QAction* obsolete = FindActionByCommand(toolbars->PrepareDropDownMenu(row.Button), row.RemoveObsolete);
    ASSERT_NE(obsolete, nullptr);
    EXPECT_TRUE(obsolete->isVisible() && obsolete->isEnabled());
    obsolete->trigger();
    app.ProcessEvents();
    // Remove Obsolete leaves only the existing entry in the button's list, and the other lists
    // keep both of their entries.
    EXPECT_EQ(own.Items, std::vector<std::string>{kept});
    for (const TFileList* list : {&OptionsHolder->OpenDocFiles, &OptionsHolder->SaveDocAsFiles,
                                  &OptionsHolder->InsertPictureFiles, &OptionsHolder->InsertDocFiles})
      if (list != &own) {
        EXPECT_EQ(list->Items.size(), 2u);
      }
    QMenu* menu = toolbars->PrepareDropDownMenu(row.Button);
    // The menu is prepared again after the removal and no longer names the obsolete entry.
    EXPECT_EQ(ItemNaming(menu, gone), nullptr);
    QAction* all = FindActionByCommand(menu, row.RemoveAll);
    ASSERT_NE(all, nullptr);
    all->trigger();
    app.ProcessEvents();
    EXPECT_TRUE(own.Items.empty());
    QMenu* emptied = toolbars->PrepareDropDownMenu(row.Button);
    // Remove All leaves nothing, so the kept entry is no longer offered either.
    EXPECT_EQ(ItemNaming(emptied, kept), nullptr);
    // With nothing left to remove, the removal items and the separators around them go.
    for (QAction* a : emptied->actions()) {
      const int32_t tag = ActionTag(a);
      // Separators are checked only for the insert-picture menu.
      if (tag == row.RemoveObsolete || tag == row.RemoveAll || (row.Button == cmd::InsertPicture && a->isSeparator())) {
        EXPECT_FALSE(a->isVisible()) << tag;
      }
    }
  }
}

}  // namespace

namespace {

// Under each style the toolkit ships, the zoom and size boxes have room for their widest values,
// so that the text does not scroll to keep the cursor at its end in sight.
TEST(EndToEndToolbars, TheZoomAndSizeBoxesShowTheirValuesWholeUnderEveryStyle) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TToolbarManager* toolbars = app.MainWindow().Toolbars();
  ASSERT_NE(toolbars, nullptr);
  app.MainWindow().show();
  // The style and font in use at the start are kept, so they can be put back at the end for the
  // rest of the run.
  const QString before = QApplication::style()->name();
  const QFont font = QApplication::font();
  struct TCase {
    QString Style;
    int Points;  // the desktop's font, as small or as large as desktops set it
  };
  std::vector<TCase> cases;
  for (const QString& style : QStyleFactory::keys())
    for (const int points : {9, 11}) cases.push_back({style, points});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Style.toStdString() + " " + std::to_string(c.Points));
    QApplication::setStyle(QStyleFactory::create(c.Style));
    QFont desktop = font;
    desktop.setPointSize(c.Points);
    QApplication::setFont(desktop);
    // The toolbars are built again so their boxes are sized under the new style and font.
    toolbars->BuildToolbars();
    app.ProcessEvents();
    // "500%" and "10.5" are the widest values the zoom and size boxes are checked for.
    for (const auto& [id, text] : {std::pair<int32_t, QString>{cmd::ZoomPreset, "500%"}, {cmd::FontSize, "10.5"}}) {
      QComboBox* box = toolbars->BoxOf(id);
      ASSERT_NE(box, nullptr);
      ASSERT_NE(box->lineEdit(), nullptr);
      const QLineEdit& edit = *box->lineEdit();
      // A line edit keeps two pixels free on each side of its text, and one for the cursor.
      const QMargins margins = edit.textMargins();
      // The room is the edit's content width minus its text margins, two pixels on each side and
      // one for the cursor. A content width of 60 with no margins leaves 55.
      const int room = edit.contentsRect().width() - margins.left() - margins.right() - 2 * 2 - 1;
      EXPECT_LE(QFontMetrics(edit.font()).horizontalAdvance(text), room)
          << text.toStdString() << " in a box " << box->width() << " wide";
    }
  }
  // Restores the first style and font, then builds the toolbars once more to match them.
  QApplication::setStyle(QStyleFactory::create(before));
  QApplication::setFont(font);
  toolbars->BuildToolbars();
}

// The previews beside the open lists stand on the desktop's text background, and only while an
// item is there to preview.
TEST(EndToEndToolbars, TheBoxPreviewsShowOnlyWithAnItemOnTheTextBackground) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TToolbarManager* toolbars = app.MainWindow().Toolbars();
  ASSERT_NE(toolbars, nullptr);
  // The previews exist only while this setting is on, so the test requires it.
  ASSERT_TRUE(toolbars->Settings.ComboBoxHints);
  app.MainWindow().show();
  app.ProcessEvents();
  for (const int32_t id : {cmd::FontSize, cmd::StyleByName}) {
    SCOPED_TRACE(id);
    QComboBox* box = toolbars->BoxOf(id);
    ASSERT_NE(box, nullptr);
    TComboBoxHint* hint = nullptr;
    // The preview is found among the box's child widgets by its type.
    for (QWidget* child : box->findChildren<QWidget*>())
      if (auto* h = dynamic_cast<TComboBoxHint*>(child)) hint = h;
    ASSERT_NE(hint, nullptr);
    // With no current item, opening the list leaves nothing to preview.
    box->setCurrentIndex(-1);
    box->showPopup();
    app.ProcessEvents();
    EXPECT_FALSE(hint->isVisible()) << "nothing under the mouse yet";
    // Emitting highlighted stands in for the mouse moving onto the first item.
    emit box->highlighted(0);
    app.ProcessEvents();
    EXPECT_TRUE(hint->isVisible());
    const QImage picture = hint->grab().toImage();
    // A pixel two in from the corner must have the palette's Base colour, the text background.
    EXPECT_EQ(QColor(picture.pixel(2, 2)), box->palette().color(QPalette::Base));
    box->hidePopup();
    app.ProcessEvents();
    EXPECT_FALSE(hint->isVisible());
  }
}

}  // namespace

// The font-colour key goes to the colour box when a toolbar holds one, before the colour tool's
// button beside it.
TEST(EndToEndToolbars, TheFontColourKeyGoesToTheColourBoxFirst) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TToolbarManager* toolbars = app.MainWindow().Toolbars();
  ASSERT_NE(toolbars, nullptr);
  // A reference into the formatting toolbar's command list. Adding the colour box there takes
  // effect at the next build.
  std::vector<int32_t>& formatting = toolbars->Settings.Toolbars[tbFormatting].Commands;
  ASSERT_NE(std::find(formatting.begin(), formatting.end(), cmd::FontColor), formatting.end());
  formatting.push_back(cmd::FontColorIndex);
  toolbars->BuildToolbars();
  QComboBox* box = toolbars->BoxOf(cmd::FontColorIndex);
  ASSERT_NE(box, nullptr);
  app.MainWindow().show();
  app.MainWindow().activateWindow();
  app.MainWindow().FocusActiveDocument();
  app.ProcessEvents();
  // The font-colour key is run as a command with the document focused.
  app.Execute(cmd::FocusFontColor);
  // A list one only chooses from opens at once, its popup taking the keys.
  EXPECT_TRUE(box->view()->isVisible());
  QWidget* popup = QApplication::activePopupWidget();
  // The only active popup must be the box's list and not the colour button's menu.
  EXPECT_TRUE(popup && popup == box->view()->window()) << "another popup opened: the colour button's menu";
  box->hidePopup();
  // Any popup still open is closed, so it does not linger after the test.
  if ((popup = QApplication::activePopupWidget())) popup->close();
}

// Full screen lays the toolbars out again, as they are set now.
TEST(EndToEndToolbars, FullScreenBuildsTheToolbarsAgain) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TMainForm& main = app.MainWindow();
  TToolbarManager* toolbars = main.Toolbars();
  ASSERT_NE(toolbars, nullptr);
  main.show();
  app.ProcessEvents();
  // The colour box is added to the settings without a rebuild, so it is not on the toolbar yet.
  toolbars->Settings.Toolbars[tbFormatting].Commands.push_back(cmd::FontColorIndex);
  ASSERT_EQ(toolbars->BoxOf(cmd::FontColorIndex), nullptr);
  app.Execute(cmd::FullScreen);
  EXPECT_TRUE(main.IsFullScreen());
  EXPECT_NE(toolbars->BoxOf(cmd::FontColorIndex), nullptr) << "entering";
  // The box is taken out of the settings before leaving full screen, so the second build drops it
  // again.
  toolbars->Settings.Toolbars[tbFormatting].Commands.pop_back();
  app.Execute(cmd::FullScreen);
  EXPECT_FALSE(main.IsFullScreen());
  EXPECT_EQ(toolbars->BoxOf(cmd::FontColorIndex), nullptr) << "leaving";
}

namespace {

// Where a sample's letters stand in Picture, inside its frame: the mean row of the pixels that
// differ from the background, and the span of their columns.
struct TInk {
  double MiddleRow = 0;
  int Width = 0;
};

TInk InkOf(const QImage& picture) {
  // The background colour is taken from pixel (4, 3), the first pixel inside the frame that the
  // scan skips.
  const QColor back = picture.pixelColor(4, 3);
  double rows = 0;
  int count = 0, left = picture.width(), right = -1;
  // A frame of 3 rows at the top and bottom and 4 columns at each side is left out, so the
  // picture's edges are not counted as ink.
  for (int y = 3; y < picture.height() - 3; ++y)
    for (int x = 4; x < picture.width() - 4; ++x) {
      const QColor c = picture.pixelColor(x, y);
      // A pixel counts as ink only if its lightness differs from the background's by 80 or more.
      if (std::abs(c.lightness() - back.lightness()) < 80) continue;
      rows += y;
      ++count;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  // A picture with no ink gives a zero row and zero width. Ink in rows 10 and 12 spanning columns
  // 20 to 30 gives a MiddleRow of 11 and a Width of 11.
  return count ? TInk{rows / count, right - left + 1} : TInk{};
}

TEST(EndToEndToolbars, ThePaletteAndTheBrushMenuRaiseAndSpaceTheirSamplesAlike) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TToolbarManager* toolbars = app.MainWindow().Toolbars();
  ASSERT_NE(toolbars, nullptr);
  TFormatPalette& palette = GetFormatPalette();
  struct TSampleCase {
    const char* Name;
    int Slot, Value;
  };
  const TSampleCase cases[] = {{"Plain", caBold, 0}, {"Raised", caScript, 1}, {"Lowered", caScript, 2},
                               {"Offset", caOffset, 6}, {"Spaced", caSpacing, 60}};
  std::vector<int32_t> indexes;
  for (const TSampleCase& c : cases) {
    TCharFormatAttrs f;
    // Each sample starts from a cleared format, with one slot set, so only that slot can move or
    // spread its letters.
    ClearCharFormatAttrs(f);
    f[c.Slot] = c.Value;
    const int32_t index = palette.AddFormat(f);
    // Each sample is named, so it can be found in the brush menu by caption.
    ASSERT_TRUE(palette.Rename(index, c.Name));
    indexes.push_back(index);
  }

  // The palette window's rows, as its list draws them.
  TFormatPaletteForm form(palette);
  form.show();
  app.ProcessEvents();
  std::vector<TInk> window;
  for (int32_t index : indexes) {
    QListWidget* list = form.FormatList();
    // The row is scrolled into view before its rectangle is grabbed from the viewport.
    list->scrollToItem(list->item(index));
    const QRect row = list->visualItemRect(list->item(index));
    window.push_back(InkOf(list->viewport()->grab(row).toImage()));
    list->viewport()->grab(row).toImage().save(QString("/tmp/lead/win%1.png").arg(window.size()));
  }
  form.hide();

  // The brush button's menu, as it pops up.
  QMenu* menu = toolbars->PrepareDropDownMenu(cmd::FormatByTemplate);
  ASSERT_NE(menu, nullptr);
  menu->popup(QPoint(0, 0));
  app.ProcessEvents();
  // One entry per sample. A sample not found in the menu keeps a zero width.
  std::vector<TInk> shown(indexes.size());
  for (QAction* a : menu->actions()) {
    auto* item = dynamic_cast<TExMenuItem*>(a);
    if (!item || !item->OwnerDrawnWidget()) continue;
    for (size_t i = 0; i < indexes.size(); ++i)
      if (item->Caption() == QString::fromLatin1(cases[i].Name)) {
        shown[i] = InkOf(item->OwnerDrawnWidget()->grab().toImage());
        item->OwnerDrawnWidget()->grab().toImage().save(QString("/tmp/lead/menu%1.png").arg(i));
      }
  }
  menu->hide();

  for (const auto& [where, ink] : {std::pair{"window", window}, std::pair{"menu", shown}}) {
    SCOPED_TRACE(where);
    // The plain sample must show ink, or the comparisons would be made against nothing.
    ASSERT_GT(ink[0].Width, 0);
    EXPECT_LT(ink[1].MiddleRow, ink[0].MiddleRow - 1) << "superscript";
    EXPECT_GT(ink[2].MiddleRow, ink[0].MiddleRow + 1) << "subscript";
    EXPECT_LT(ink[3].MiddleRow, ink[0].MiddleRow - 1) << "raised by its offset";
    EXPECT_GT(ink[4].Width, ink[0].Width + 10) << "letter spacing";
  }
  for (size_t i = 0; i < indexes.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    // Each sample's shift from the plain one must match between menu and window within one row,
    // and its width within two pixels.
    EXPECT_NEAR(shown[i].MiddleRow - shown[0].MiddleRow, window[i].MiddleRow - window[0].MiddleRow, 1.0);
    EXPECT_NEAR(shown[i].Width, window[i].Width, 2);
  }
}

}  // namespace
