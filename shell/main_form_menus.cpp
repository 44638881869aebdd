#include "shell/main_form.h"

// The menu bar is filled from the menu resources once they are bound to commands.
void BuildMainMenus(TMainForm&) {}
