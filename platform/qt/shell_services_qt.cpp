/*
 * Tells whether a key or mouse button is held, using Windows-style virtual-key codes. The
 * constructor hooks an event filter on the application that keeps Down_ up to date from key and
 * button presses and releases, mapping Qt keys through VirtualKeyOfQtKey. KeyDown asks Qt's live
 * state first for Shift, Control, Alt and the three mouse buttons, and falls back to Down_ for
 * every other key.
 */
#include "platform/qt/shell_services_qt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

int VirtualKeyOfQtKey(int key) {
  // Letters and digits map to their upper-case ASCII codes, and F1 to F24 run from 0x70, so F5
  // gives 0x74.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    default: return 0;
  }
}

namespace {
int VirtualKeyOfButton(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return VK_LBUTTON;
    case Qt::RightButton: return VK_RBUTTON;
    case Qt::MiddleButton: return VK_MBUTTON;
    default: return 0;
  }
}
}  // namespace

TQtShellServices::TQtShellServices() {
  // Without an application object no filter is installed, and only the modifiers and mouse buttons
  // can be reported.
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

TQtShellServices::~TQtShellServices() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool TQtShellServices::KeyDown(int virtualKey) {
  // Modifiers pressed before the program had the focus show only in the system's own state.
  const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
  const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
  // A modifier or button that Qt's live state shows as not down still falls through to Down_.
  switch (virtualKey) {
    case VK_SHIFT:
      if (mods & Qt::ShiftModifier) return true;
      break;
    case VK_CONTROL:
      if (mods & Qt::ControlModifier) return true;
      break;
    case VK_MENU:
      if (mods & Qt::AltModifier) return true;
      break;
    case VK_LBUTTON:
      if (buttons & Qt::LeftButton) return true;
      break;
    case VK_RBUTTON:
      if (buttons & Qt::RightButton) return true;
      break;
    case VK_MBUTTON:
      if (buttons & Qt::MiddleButton) return true;
      break;
    default: break;
  }
  return Down_.count(virtualKey) != 0;
}

bool TQtShellServices::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* k = static_cast<QKeyEvent*>(event);
      if (const int vk = VirtualKeyOfQtKey(k->key())) {
        // Auto-repeat releases are ignored, so a key held down stays in Down_ between its repeats.
        if (event->type() == QEvent::KeyPress) Down_.insert(vk);
        else if (!k->isAutoRepeat()) Down_.erase(vk);
      }
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
      if (const int vk = VirtualKeyOfButton(static_cast<QMouseEvent*>(event)->button())) {
        if (event->type() == QEvent::MouseButtonPress) Down_.insert(vk);
        else Down_.erase(vk);
      }
      break;
    case QEvent::ApplicationDeactivate:
      // Keys released while another program has the focus never reach us.
      Down_.clear();
      break;
    default: break;
  }
  // Events are passed on to the base filter and never consumed, so the application still receives
  // every one of them.
  return QObject::eventFilter(watched, event);
}
