// The main window's menus and the enabling context of its commands.
#pragma once
#include <string>
#include <vector>

#include <QPoint>

class TCodingManager;
class TMainForm;
class TBoundMenu;
class TProgramCommandContext;

// What BuildMainMenus made for Form; null before.
TProgramCommandContext* MainCommandContext(TMainForm& form);
TBoundMenu* MainMenuBinding(TMainForm& form);
// A popup of the named menu resources, merged in that order, at a screen point; nothing before
// BuildMainMenus.
void PopupMainMenus(TMainForm& form, const std::vector<std::string>& menuNames, QPoint screenPoint);
// One item per saveable format in File > New, before its closing separator, in code order: the
// format's description, running the command that starts a new document in that format.
void InsertNewDocumentMenuItems(TMainForm& form, const TCodingManager& codings);
