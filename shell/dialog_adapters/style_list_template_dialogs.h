// The style dialogs in the running program: the requests of the style-list and apply-template
// commands, the documents the dialogs read styles from, and their windows.
#pragma once

struct TDialogRequest;
class TStartupRegistry;

// The style list on the request's document (dlg::TEditStyleList); on OK or Apply, Change holds
// the change to run, none when nothing is to be done.
bool ShowStyleListRequest(TDialogRequest& request);
// Apply Template on the request's document; true when closed with OK.
bool ShowApplyTemplateRequest(TDialogRequest& request);

// Their windows, for the run (shell/dialog_adapters/dialog_table.h).
struct TDialogViews;
void InstallStyleDialogViews(TDialogViews& views);
// The documents the dialogs read styles from.
void RegisterStyleDialogSteps(TStartupRegistry& registry);
