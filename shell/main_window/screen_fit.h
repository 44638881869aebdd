// Keeps the program's windows inside the screen's available area: a window that comes up partly
// below the bottom edge (a Find window placed over a maximised main window, whose frame the
// window manager adds only once it is shown) is moved back in. Windows the user moves later are
// left where they are put.
#pragma once
#include <QMargins>
#include <QRect>

class QWidget;
class TStartupRegistry;

// Where a window's frame goes so that it lies inside Area: moved the least; a frame larger than
// the area starts at its top-left corner.
QRect FitFrameInside(const QRect& frame, const QRect& area);

// The frame a window will have on the screen. Frame and Geometry are the toolkit's (equal while
// the window manager has not framed the window yet, when its frame starts where the window was
// placed); Usual is the decoration the program's framed windows have, which the same window
// manager gives this one too.
QRect ExpectedFrame(const QRect& frame, const QRect& geometry, const QMargins& usual);

// Moves the window (when shown and not maximised, minimised or full screen) inside its screen's
// available area, with the decoration it has or, until it has one, the one it will get.
void KeepInsideScreen(QWidget& window);

void RegisterScreenFitSteps(TStartupRegistry& registry);
