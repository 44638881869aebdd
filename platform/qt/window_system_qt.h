// What the program's windows need from the window system beyond the toolkit.
#pragma once

class QWindow;

// On X11: a window of the screen's own visual draws through the screen's default colormap, not a
// private one of the same visual. Screen pictures (xwd) render such a private colormap's window
// black, so a box that took the focus could not be read. Elsewhere nothing is done.
void UseScreenColormap(QWindow& window);
