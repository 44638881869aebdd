// Every key of the hot-key table as an X server with a US keyboard reports it (the Qt key of the
// symbol the key types with the modifiers held, and the key's evdev code), and the calculator's
// keys pressed for real in a document window.
#include <map>
#include <string>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenuBar>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/key_input.h"
#include "platform/qt/key_map_qt.h"
#include "platform/qt/view_host_qt.h"
#include "foundation/options.h"
#include "document/document.h"
#include "editor/command_ids.h"
#include "editor/qt/document_form.h"
#include "shell/commands/hot_keys.h"
#include "shell/commands/menu_binding.h"
#include "shell/main_window/main_form.h"
#include "tests/e2e/app_harness.h"

namespace {

// One key of a US keyboard: its evdev code (0 for none), the Qt key without and with Shift, and
// whether it lies on the keypad.
struct TUsKey {
  uint16_t Evdev;
  int Plain;
  int Shifted;
  bool Keypad = false;
};

const std::map<uint8_t, TUsKey>& UsKeyboard() {
  static const std::map<uint8_t, TUsKey> keys = [] {
    std::map<uint8_t, TUsKey> m;
    const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    const uint16_t starts[] = {16, 30, 44};
    for (int r = 0; r < 3; ++r)
      for (int i = 0; rows[r][i]; ++i)
        m[uint8_t(rows[r][i])] = {uint16_t(starts[r] + i), Qt::Key_A + (rows[r][i] - 'A'), Qt::Key_A + (rows[r][i] - 'A')};
    const int shiftedDigits[] = {Qt::Key_ParenRight, Qt::Key_Exclam, Qt::Key_At, Qt::Key_NumberSign, Qt::Key_Dollar,
                                 Qt::Key_Percent, Qt::Key_AsciiCircum, Qt::Key_Ampersand, Qt::Key_Asterisk,
                                 Qt::Key_ParenLeft};
    for (int d = 0; d <= 9; ++d) m[uint8_t('0' + d)] = {uint16_t(d == 0 ? 11 : 1 + d), Qt::Key_0 + d, shiftedDigits[d]};
    m[0xBB] = {13, Qt::Key_Equal, Qt::Key_Plus};
    m[0xBD] = {12, Qt::Key_Minus, Qt::Key_Underscore};
    m[0xBC] = {51, Qt::Key_Comma, Qt::Key_Less};
    m[0xBE] = {52, Qt::Key_Period, Qt::Key_Greater};
    m[0xC0] = {41, Qt::Key_QuoteLeft, Qt::Key_AsciiTilde};
    m[0xDE] = {40, Qt::Key_Apostrophe, Qt::Key_QuoteDbl};
    m[0xDB] = {26, Qt::Key_BracketLeft, Qt::Key_BraceLeft};
    m[0xDD] = {27, Qt::Key_BracketRight, Qt::Key_BraceRight};
    m[vk::Space] = {57, Qt::Key_Space, Qt::Key_Space};
    m[vk::Back] = {14, Qt::Key_Backspace, Qt::Key_Backspace};
    m[vk::Tab] = {15, Qt::Key_Tab, Qt::Key_Backtab};
    m[vk::Return] = {28, Qt::Key_Return, Qt::Key_Return};
    m[vk::Insert] = {110, Qt::Key_Insert, Qt::Key_Insert};
    m[vk::Delete] = {111, Qt::Key_Delete, Qt::Key_Delete};
    m[vk::Left] = {105, Qt::Key_Left, Qt::Key_Left};
    m[vk::Right] = {106, Qt::Key_Right, Qt::Key_Right};
    m[vk::Up] = {103, Qt::Key_Up, Qt::Key_Up};
    m[vk::Down] = {108, Qt::Key_Down, Qt::Key_Down};
    m[0x0C] = {76, Qt::Key_Clear, Qt::Key_Clear, true};  // keypad 5, Num Lock off
    m[vk::Add] = {78, Qt::Key_Plus, Qt::Key_Plus, true};
    m[vk::Subtract] = {74, Qt::Key_Minus, Qt::Key_Minus, true};
    for (int f = 1; f <= 12; ++f)
      m[uint8_t(vk::F1 + f - 1)] = {uint16_t(f <= 10 ? 58 + f : 76 + f), Qt::Key_F1 + f - 1, Qt::Key_F1 + f - 1};
    return m;
  }();
  return keys;
}

// The key press X delivers for the key with the shift state (1 Shift, 2 Alt, 4 Ctrl).
std::unique_ptr<QKeyEvent> XKeyPress(uint8_t virtualKey, uint8_t shift) {
  const auto found = UsKeyboard().find(virtualKey);
  if (found == UsKeyboard().end()) return nullptr;
  const TUsKey& k = found->second;
  Qt::KeyboardModifiers mods;
  if (shift & 1) mods |= Qt::ShiftModifier;
  if (shift & 2) mods |= Qt::AltModifier;
  if (shift & 4) mods |= Qt::ControlModifier;
  if (k.Keypad) mods |= Qt::KeypadModifier;
  const int key = (shift & 1) ? k.Shifted : k.Plain;
  return std::make_unique<QKeyEvent>(QEvent::KeyPress, key, mods, quint32(k.Evdev ? k.Evdev + 8 : 0), 0, 0);
}

TEST(HotKeysOnAnXKeyboard, EveryKeyOfTheTableIsTheWordItsKeyPressGives) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  const THotKeyManager& table = GetHotKeyManager();
  ASSERT_GT(table.GetCount(), 0);
  for (int32_t i = 0; i < table.GetCount(); ++i) {
    const THotKeyCode word = table.GetHotKey(i);
    std::string text;
    THotKeyManager::HotKeyToText(word, text);
    const std::string name = std::to_string(table.GetCommand(i)) + " " + text;
    const uint8_t shift = uint8_t(word & 0xFF), key = uint8_t(word >> 8), second = uint8_t(word >> 16);
    const std::unique_ptr<QKeyEvent> press = XKeyPress(key, shift);
    ASSERT_TRUE(press) << name << ": no key types it";
    const TKeyInput in = KeyInputFromEvent(*press);
    EXPECT_EQ(MakeHotKey(in.Shift, in.VirtualKey), MakeHotKey(shift, key)) << name;
    EXPECT_FALSE(in.AltGr) << name;
    if (second) {
      // The user may still hold the prefix's modifiers; the second stroke is its key alone.
      const std::unique_ptr<QKeyEvent> then = XKeyPress(second, shift);
      ASSERT_TRUE(then) << name << ": no key types the second stroke";
      EXPECT_EQ(KeyInputFromEvent(*then).VirtualKey, second) << name;
    }
  }
}

// A key pressed in the document window, as the user does.
void PressIn(e2e::TAppHarness& app, uint8_t virtualKey, uint8_t shift) {
  TDocumentForm* form = app.MainWindow().Forms().back();
  const std::unique_ptr<QKeyEvent> press = XKeyPress(virtualKey, shift);
  QKeyEvent release(QEvent::KeyRelease, press->key(), press->modifiers(), press->nativeScanCode(), 0, 0);
  QCoreApplication::sendEvent(&form->TextView(), press.get());
  QCoreApplication::sendEvent(&form->TextView(), &release);
  app.ProcessEvents();
}

// A key where the toolkit delivers it: while a pop-up is open, to the pop-up's focus widget or,
// when it has none, to the pop-up itself; otherwise to the focus widget.
void PressRouted(e2e::TAppHarness& app, int key, const QString& text = {}) {
  QWidget* target = QApplication::focusWidget();
  if (QWidget* popup = QApplication::activePopupWidget()) target = popup->focusWidget() ? popup->focusWidget() : popup;
  ASSERT_NE(target, nullptr);
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(target, &press);
  QCoreApplication::sendEvent(target, &release);
  app.ProcessEvents();
}

// The keys pressed in the document window, as the user does, against the menu commands.
TEST(HotKeysOnAnXKeyboard, TheCalculatorsKeysDoWhatItsMenuItemsDo) {
  auto pressIn = PressIn;
  std::string byMenu, byKeys;
  for (bool keys : {false, true}) {
    e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
    ASSERT_EQ(app.DocumentCount(), 1);
    app.TypeText("2+3*4");
    for (int i = 0; i < 2; ++i) {
      if (keys) pressIn(app, 0xBB, 2);  // Alt+=
      else app.Execute(cmd::Calculate);
      // The first one selects the expression it found.
      if (i == 0) {
        EXPECT_TRUE(app.ActiveDocument()->HasSelection()) << (keys ? "keys" : "menu");
      }
    }
    (keys ? byKeys : byMenu) = app.DocumentText();
    EXPECT_EQ(app.Commands().LastCommand, cmd::Calculate);

    // Ctrl+Alt+= opens the function list at the caret.
    auto popup = [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::Popup) return w;
      return static_cast<QWidget*>(nullptr);
    };
    if (keys) pressIn(app, 0xBB, 6);
    else app.Execute(cmd::HotCalcIdentList);
    QWidget* list = popup();
    ASSERT_NE(list, nullptr) << (keys ? "keys" : "menu");
    list->close();
    app.ProcessEvents();
  }
  EXPECT_NE(byMenu, "2+3*4");
  EXPECT_EQ(byKeys, byMenu);
}

// The function list, opened by its key or from the Tools menu, takes the keys typed next: a
// prefix, the arrows and Enter pick a function and put it around the selection.
TEST(HotKeysOnAnXKeyboard, TheFunctionListTakesTheKeysTypedAsItOpens) {
  for (const bool keys : {true, false}) {
    SCOPED_TRACE(keys ? "Ctrl+Alt+=" : "Tools > Hot Calculator > Insert Function");
    e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
    app.TypeText("16");
    app.Select(0, 0, 0, 2);
    if (keys) {
      PressIn(app, 0xBB, 6);
    } else {
      QAction* item = FindActionByCommand(app.MainWindow().menuBar(), cmd::HotCalcIdentList);
      ASSERT_NE(item, nullptr);
      item->trigger();
      app.ProcessEvents();
    }
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    auto* list = popup->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), list);
    const auto current = [list] { return list->currentItem() ? list->currentItem()->text() : QString(); };
    PressRouted(app, Qt::Key_S, "s");
    PressRouted(app, Qt::Key_Q, "q");
    EXPECT_EQ(current(), "sqrt");
    PressRouted(app, Qt::Key_Down);
    EXPECT_NE(current(), "sqrt");
    PressRouted(app, Qt::Key_Up);
    EXPECT_EQ(current(), "sqrt");
    PressRouted(app, Qt::Key_Return);
    EXPECT_EQ(app.DocumentText(), "sqrt(16)");
    if (QWidget* left = QApplication::activePopupWidget()) {
      ADD_FAILURE() << "the list stayed open";
      left->close();
      app.ProcessEvents();
    }
  }
}

}  // namespace
