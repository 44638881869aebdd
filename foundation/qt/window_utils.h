// Window placement and mouse-position helpers over Qt.
#pragma once
#include <QPoint>
#include <Qt>

class QWidget;

// P in From's client coordinates expressed in To's.
QPoint MapPointBetweenControls(const QWidget& from, const QWidget& to, QPoint p);
QPoint GetCursorScreenPos();
QPoint GetCursorClientPos(const QWidget& window);
// Moves the window, size unchanged, so that it is centred horizontally on its screen and its top
// lies at a third of the free height.
void CenterWindowOnScreen(QWidget& window);

// Gives Control (or the widget it hands its focus to) the keyboard with its text selected, so
// that typing replaces it: a line edit, a spin box or the edit of an editable combo box.
void FocusWithTextSelected(QWidget& control, Qt::FocusReason reason = Qt::OtherFocusReason);
