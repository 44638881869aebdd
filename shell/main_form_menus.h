// The main window's menus and the enabling context of its commands.
#pragma once

class TMainForm;
class TBoundMenu;
class TProgramCommandContext;

// What BuildMainMenus made for Form; null before.
TProgramCommandContext* MainCommandContext(TMainForm& form);
TBoundMenu* MainMenuBinding(TMainForm& form);
