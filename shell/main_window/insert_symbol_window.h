// The program's one "Symbols" window: made on the first Insert Symbol command, placed over the
// main window, hidden when closed and when the last document closes, its state handed to the
// options before they are saved, freed at exit.
#pragma once

class TInsertSymbolForm;
class TStartupRegistry;

// Null until the window was first asked for in this run.
TInsertSymbolForm* InsertSymbolForm();
// Makes the window on first use, then shows it, or brings it to the front when it is visible.
void ShowInsertSymbolForm();
// Closes the window when it is open (the program goes to the tray).
void CloseInsertSymbolForm();

void RegisterInsertSymbolSteps(TStartupRegistry& registry);
