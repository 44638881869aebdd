/*
 * Small helpers over Qt for mapping points between widgets and the cursor, centring a window on
 * its screen, and focusing a control with its text selected.
 */
#include "foundation/qt/window_utils.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

#include "foundation/drawing_utils.h"

QPoint MapPointBetweenControls(const QWidget& from, const QWidget& to, QPoint p) {
  // Through screen coordinates, so the two widgets need not share a parent.
  return to.mapFromGlobal(from.mapToGlobal(p));
}

QPoint GetCursorScreenPos() { return QCursor::pos(); }

QPoint GetCursorClientPos(const QWidget& window) { return window.mapFromGlobal(QCursor::pos()); }

void CenterWindowOnScreen(QWidget& window) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect g = screen->availableGeometry();
  const QSize size = window.frameGeometry().size();
  // The free area excludes panels. QRect's right and bottom are inclusive, hence +1: left 0 and
  // width 1920 give 1919, passed as 1920.
  const TPoint p = CenteredWindowPos(size.width(), size.height(), {g.left(), g.top(), g.right() + 1, g.bottom() + 1});
  window.move(p.X, p.Y);
}

void FocusWithTextSelected(QWidget& control, Qt::FocusReason reason) {
  control.setFocus(reason);
  QWidget* w = &control;
  while (w->focusProxy()) w = w->focusProxy();
  if (auto* line = qobject_cast<QLineEdit*>(w)) line->selectAll();
  else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) spin->selectAll();
  else if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit()) combo->lineEdit()->selectAll();
}
