// The program's one find and replace window: made after the main window, its histories and flags
// taken from the options and given back before they are saved, freed before the main window.
#pragma once
#include <cstdint>

class TFindReplaceForm;
class TStartupRegistry;

// Null outside the program's run (tests of the commands without the window).
TFindReplaceForm* FindReplaceForm();

// Commands 3640 and 3641 show the window on its page; 3645..3648 run a search command; 3660 and
// 3665 (Remove All) empty the find, resp. the replace history.
void RunFindReplaceCommand(TFindReplaceForm& form, int32_t command);

// Closes the window when it is open (the program goes to the tray).
void CloseFindReplaceForm();

// The toolbar image set changed: the window's special-symbol buttons take their image anew.
void UpdateFindReplaceGlyphs();

void RegisterFindReplaceSteps(TStartupRegistry& registry);
