// The format palette's "Change Characteristics..." in the running program: the palette's window
// shown by its command, a format chosen and the button clicked as the user does, the font dialog's
// model played on.
#include <functional>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "foundation/services.h"
#include "editor/command_ids.h"
#include "dialogs/format_palette.h"
#include "dialogs/qt/find_replace_form.h"
#include "dialogs/qt/format_palette_form.h"
#include "dialogs/qt/insert_symbol_form.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

// A left click at Point of Target, as the window system delivers it to the widget under the pointer.
void PaletteClick(QWidget* target, QPoint point) {
  const QPointF local(point);
  const QPointF global(target->mapToGlobal(point));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &release);
  QCoreApplication::processEvents();
}

TFormatPaletteForm* ShownPaletteForm() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<TFormatPaletteForm*>(w); form && form->isVisible()) return form;
  return nullptr;
}

struct TPaletteEditCase {
  const char* Format;
  // What the user does in the font dialog before OK.
  std::function<void(TFontFormatModel&)> Act;
  int Slot;
  int32_t Expected;
};

// A palette format holds only the attributes it sets: the dialog must let the user leave the rest
// open and take one back out, else OK refuses a format without a font of its own or gives it every
// attribute the dialog shows.
TEST(EndToEndFormatPaletteFollowup, ChangeCharacteristicsKeepsAndMakesAttributesUndefined) {
  const TPaletteEditCase cases[] = {
      {"Bold", [](TFontFormatModel&) {}, caFont, ValueNotSet},
      {"Font Size 8pt", [](TFontFormatModel& m) { m.SetUndefined(TFontControl::Size); }, caSize, ValueNotSet},
      {"Arial", [](TFontFormatModel& m) { m.SetNameText(""); }, caFont, ValueNotSet},
  };
  for (const TPaletteEditCase& c : cases) {
    SCOPED_TRACE(std::string(c.Format) + " slot " + std::to_string(c.Slot));
    TScopedOverride<TFormatPaletteServices> hooks{FormatPaletteServices(), TFormatPaletteServices{}};
    const std::string paletteFile = qmtest::MakeTempSubdir("e2e-palette-edit") + "/Format Palette.fpl";
    FormatPaletteServices().FileName = [&] { return paletteFile; };
    e2e::TAppHarness app(e2e::ArgsFor(""));
    bool undefinedOffered = false;
    bool accepted = false;
    app.FontFormatUser = [&](TFontFormatModel& m) {
      undefinedOffered = m.AllowUndefined();
      c.Act(m);
      accepted = m.Validate().Ok();
      return accepted;
    };
    app.Execute(cmd::FormatPalette);
    TFormatPaletteForm* form = ShownPaletteForm();
    ASSERT_NE(form, nullptr);
    TFormatPalette& palette = GetFormatPalette();
    int index = -1;
    for (int32_t i = 0; i < palette.Count(); ++i)
      if (palette.Name(i) == c.Format) index = i;
    ASSERT_GE(index, 0);
    auto* list = form->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    PaletteClick(list->viewport(), list->visualItemRect(list->item(index)).center());
    ASSERT_EQ(list->currentRow(), index);
    QPushButton* change = nullptr;
    for (QPushButton* b : form->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("&Change Characteristics...")) change = b;
    ASSERT_NE(change, nullptr);
    PaletteClick(change, change->rect().center());
    EXPECT_TRUE(undefinedOffered);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(palette.CharFormat(index)[c.Slot], c.Expected);
    FreeFormatPaletteForm();
  }
}

// The program's stay-on-top windows (the palette, Find and Replace, Symbols) step back while a
// modal dialog blocks them, else a dialog opened from the main window opens hidden under them and
// the program looks hung; they stay on top again once it closes.
TEST(EndToEndFormatPaletteFollowup, AModalDialogIsNotHiddenUnderAStayOnTopWindow) {
  struct TCase {
    const char* Window;
    int32_t Command;
    std::function<bool(QWidget*)> Is;
  };
  const TCase cases[] = {
      {"format palette", cmd::FormatPalette, [](QWidget* w) { return dynamic_cast<TFormatPaletteForm*>(w); }},
      {"find and replace", cmd::Find, [](QWidget* w) { return dynamic_cast<TFindReplaceForm*>(w); }},
      {"symbols", cmd::InsertSymbol, [](QWidget* w) { return dynamic_cast<TInsertSymbolForm*>(w); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Window);
    TScopedOverride<TFormatPaletteServices> hooks{FormatPaletteServices(), TFormatPaletteServices{}};
    const std::string paletteFile = qmtest::MakeTempSubdir("e2e-palette-modal") + "/Format Palette.fpl";
    FormatPaletteServices().FileName = [&] { return paletteFile; };
    e2e::TAppHarness app(e2e::ArgsFor(""));
    app.UseRealFormatDialogs();
    app.Execute(c.Command);
    app.ProcessEvents();
    QWidget* form = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (c.Is(w) && w->isVisible()) form = w;
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->windowHandle(), nullptr);
    auto onTop = [form] { return form->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint); };
    EXPECT_TRUE(onTop());
    bool seenModal = false;
    bool onTopWhileModal = true;
    auto* timer = new QTimer;
    int looks = 0;
    QObject::connect(timer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog && ++looks < 400) return;
      timer->stop();
      if (!dialog) return;
      seenModal = true;
      onTopWhileModal = onTop();
      dialog->reject();
    });
    timer->start(5);
    app.Execute(cmd::ParFormat);
    delete timer;
    app.ProcessEvents();
    ASSERT_TRUE(seenModal);
    EXPECT_FALSE(onTopWhileModal);
    EXPECT_TRUE(onTop());
    form->hide();
    if (c.Command == cmd::FormatPalette) FreeFormatPaletteForm();
  }
}

// The user works in the palette: once its font dialog closes, the keys go to the palette again,
// not to the main window behind it.
TEST(EndToEndFormatPaletteFollowup, TheKeyboardComesBackToThePaletteAfterItsDialog) {
  TScopedOverride<TFormatPaletteServices> hooks{FormatPaletteServices(), TFormatPaletteServices{}};
  const std::string paletteFile = qmtest::MakeTempSubdir("e2e-palette-focus") + "/Format Palette.fpl";
  FormatPaletteServices().FileName = [&] { return paletteFile; };
  e2e::TAppHarness app(e2e::ArgsFor(""));
  app.UseRealFormatDialogs();
  app.Execute(cmd::FormatPalette);
  TFormatPaletteForm* form = ShownPaletteForm();
  ASSERT_NE(form, nullptr);
  app.ProcessEventsFor(200);
  form->activateWindow();
  app.ProcessEventsFor(200);
  ASSERT_EQ(QApplication::activeWindow(), form);
  auto* timer = new QTimer;
  int looks = 0;
  bool seen = false;
  QObject::connect(timer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog && ++looks < 400) return;
    timer->stop();
    if (!dialog) return;
    seen = true;
    dialog->reject();
  });
  timer->start(5);
  QPushButton* change = nullptr;
  for (QPushButton* b : form->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("&Change Characteristics...")) change = b;
  ASSERT_NE(change, nullptr);
  PaletteClick(change, change->rect().center());
  delete timer;
  app.ProcessEventsFor(300);
  ASSERT_TRUE(seen);
  EXPECT_EQ(QApplication::activeWindow(), form);
  FreeFormatPaletteForm();
}

}  // namespace
