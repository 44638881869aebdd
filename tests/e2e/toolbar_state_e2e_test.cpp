// The toolbar buttons and boxes as the user reads them: after every key, command, undo, redo,
// document switch and new document they show the format at the caret.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStyleOptionToolButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include "document/document.h"
#include "document/paragraph.h"
#include "editor/command_ids.h"
#include "editor/qt/document_form.h"
#include "dialogs/par_format.h"
#include "shell/commands/menu_binding.h"
#include "shell/main_window/main_form.h"
#include "shell/toolbars/toolbar_manager.h"
#include "tests/e2e/app_harness.h"

namespace {

constexpr uint8_t Ctrl = 4;
constexpr int VkHome = 0x24, VkEnd = 0x23;

// What the window shows: each button pressed or not, the size box's text.
struct TShown {
  std::map<int32_t, bool> Pressed;
  std::string Size;
};

const std::vector<int32_t>& WatchedButtons() {
  static const std::vector<int32_t> ids{cmd::Bold,          cmd::Italic,       cmd::Underline,     cmd::LeftAlign,
                                        cmd::CenteredAlign, cmd::RightAlign,   cmd::JustifiedAlign, cmd::SpecialSymbols};
  return ids;
}

const char* ButtonName(int32_t id) {
  switch (id) {
    case cmd::Bold: return "B";
    case cmd::Italic: return "I";
    case cmd::Underline: return "U";
    case cmd::LeftAlign: return "Left";
    case cmd::CenteredAlign: return "Centre";
    case cmd::RightAlign: return "Right";
    case cmd::JustifiedAlign: return "Justified";
    default: return "Special symbols";
  }
}

// Pressed as the button paints itself: its style option says "on" or "sunken".
bool LooksPressed(QToolButton* b) {
  // The protected initialiser reached through a member pointer named in a derived class, with no
  // cast of the button to a type it is not.
  struct TProbe : QToolButton {
    static QStyleOptionToolButton Option(const QToolButton* b) {
      QStyleOptionToolButton o;
      (b->*&TProbe::initStyleOption)(&o);
      return o;
    }
  };
  const QStyleOptionToolButton o = TProbe::Option(b);
  return (o.state & (QStyle::State_On | QStyle::State_Sunken)) != 0;
}

TShown Shown(e2e::TAppHarness& app) {
  TShown s;
  TToolbarManager* toolbars = app.MainWindow().Toolbars();
  for (int32_t id : WatchedButtons()) {
    QToolButton* b = toolbars->ButtonOf(id);
    s.Pressed[id] = b && LooksPressed(b);
  }
  if (QComboBox* size = toolbars->BoxOf(cmd::FontSize)) s.Size = size->currentText().toStdString();
  return s;
}

// The menu item of a command as its menu shows it when opened.
bool MenuChecked(e2e::TAppHarness& app, int32_t id) {
  QAction* a = FindActionByCommand(app.MainWindow().menuBar(), id);
  if (!a) return false;
  for (QObject* o : a->associatedObjects())
    if (auto* menu = qobject_cast<QMenu*>(o)) emit menu->aboutToShow();
  return a->isChecked();
}

void ActivateOther(e2e::TAppHarness& app) {
  TDocument* now = app.ActiveDocument();
  for (TDocumentForm* form : app.MainWindow().Forms())
    if (&form->Document() != now) {
      app.MainWindow().MdiArea()->setActiveSubWindow(form);
      break;
    }
  app.ProcessEvents();
}

TEST(EndToEndToolbarState, ButtonsAndBoxesShowTheFormatAtTheCaretAfterEveryStep) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_NE(app.MainWindow().Toolbars(), nullptr);
  for (int32_t id : WatchedButtons()) ASSERT_NE(app.MainWindow().Toolbars()->ButtonOf(id), nullptr) << ButtonName(id);
  int justifiedAnswer = 3;
  app.ParFormatUser = [&](TParFormatModel& m) {
    m.SelectItem(TParControl::Alignment, justifiedAnswer);
    return m.Confirm();
  };

  struct TStep {
    const char* What;
    std::function<void()> Do;
    std::vector<int32_t> Pressed;  // every other watched button is up
    std::string Size;              // empty: not checked
  };
  const std::vector<TStep> steps{
      {"the new document at start", [] {}, {cmd::LeftAlign}, "11"},
      {"plain text typed", [&] { app.TypeKeys("plain "); }, {cmd::LeftAlign}, ""},
      {"Ctrl+B", [&] { app.Key('B', Ctrl); }, {cmd::Bold, cmd::LeftAlign}, ""},
      {"bold text typed", [&] { app.TypeKeys("bold"); }, {cmd::Bold, cmd::LeftAlign}, ""},
      {"Ctrl+B again", [&] { app.Key('B', Ctrl); }, {cmd::LeftAlign}, ""},
      {"Home onto plain text", [&] { app.Key(VkHome); }, {cmd::LeftAlign}, ""},
      {"End after the bold word", [&] { app.Key(VkEnd); }, {cmd::Bold, cmd::LeftAlign}, ""},
      {"Ctrl+I and Ctrl+U", [&] { app.Key('I', Ctrl), app.Key('U', Ctrl); },
       {cmd::Bold, cmd::Italic, cmd::Underline, cmd::LeftAlign}, ""},
      {"Home again", [&] { app.Key(VkHome); }, {cmd::LeftAlign}, ""},
      {"Format > Paragraph > Justified", [&] { app.Execute(cmd::ParFormat); }, {cmd::JustifiedAlign}, ""},
      {"undo", [&] { app.Key('Z', Ctrl); }, {cmd::LeftAlign}, ""},
      {"redo", [&] { app.Key('Y', Ctrl); }, {cmd::JustifiedAlign}, ""},
      {"Ctrl+E", [&] { app.Key('E', Ctrl); }, {cmd::CenteredAlign}, ""},
      {"special symbols on", [&] { app.Execute(cmd::SpecialSymbols); }, {cmd::CenteredAlign, cmd::SpecialSymbols}, ""},
      {"a selection inside the bold word", [&] { app.Select(0, 7, 0, 10); },
       {cmd::Bold, cmd::CenteredAlign, cmd::SpecialSymbols}, ""},
      // The new window shows special symbols as the active one did.
      {"Ctrl+N", [&] { app.Key('N', Ctrl); }, {cmd::LeftAlign, cmd::SpecialSymbols}, "11"},
      {"back to the first document", [&] { ActivateOther(app); },
       {cmd::Bold, cmd::CenteredAlign, cmd::SpecialSymbols}, ""},
      {"and to the new one", [&] { ActivateOther(app); }, {cmd::LeftAlign, cmd::SpecialSymbols}, "11"},
  };
  for (const TStep& step : steps) {
    step.Do();
    const TShown shown = Shown(app);
    for (int32_t id : WatchedButtons()) {
      const bool wanted = std::find(step.Pressed.begin(), step.Pressed.end(), id) != step.Pressed.end();
      EXPECT_EQ(shown.Pressed.at(id), wanted) << step.What << ": " << ButtonName(id);
    }
    if (!step.Size.empty()) {
      EXPECT_EQ(shown.Size, step.Size) << step.What;
    }
    // The menu's checks say the same as the buttons.
    EXPECT_EQ(MenuChecked(app, cmd::SpecialSymbols), shown.Pressed.at(cmd::SpecialSymbols))
        << step.What << ": the menu's Special Symbols";
  }
}

}  // namespace
