// The tips window, the update check and the about box in the running program: their dialog
// requests, the automatic update check at closing and the splash window of start-up.
#pragma once

struct TDialogViews;
struct TDialogRequest;
class TStartupRegistry;

bool ShowTipsRequest(TDialogRequest& request);
bool ShowUpdateCheckRequest(TDialogRequest& request);
bool ShowAboutRequest(TDialogRequest& request);
// Their Qt views, into their services records for the run (shell/dialog_adapters/dialog_table.h).
void InstallHelpDialogViews(TDialogViews& views);

void RegisterHelpWindowSteps(TStartupRegistry& registry);
