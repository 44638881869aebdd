// The pop-up list of the hot calculator's functions that opens below the caret: typing the start
// of a name, the arrow keys or the mouse pick one, which goes into the document around the
// selection. The list is a window of its own and releases itself when it closes.
#pragma once
#include <cstdint>

class TDocument;
class QWidget;

// Opens the list at screen point (X, Y), kept on the screen, over Document. The choice is stored
// in the calculator's SelectedFunc setting when the list closes. Returns the list's window.
QWidget* ShowInsertIdentifierForm(int x, int y, TDocument& document);
