// The options editor and the sound settings as the running program shows them: the dialog
// table's entries, which give the two dialogs the main window, the colour manager, the spell-check
// systems editor and the settings store they work with.
#pragma once

struct TDialogRequest;

bool RunOptionsEditorRequest(TDialogRequest& request);
bool RunSoundSettingsRequest(TDialogRequest& request);

// The two dialogs' views and the program's answers to the options editor, for the run
// (shell/dialog_adapters/dialog_table.h).
struct TDialogViews;
void InstallSettingsDialogViews(TDialogViews& views);
