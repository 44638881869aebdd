// The entries of the paragraph, tabs and font dialogs in the dialog table, and the start-up step's
// part that puts their Qt forms and the paragraph-format clipboard behind the dialogs.
#pragma once

struct TDialogRequest;

// Each edits its request's fields (dlg::TParFormat, dlg::TFontFormat, dlg::TEditTabs) and
// answers true on OK; the command handler then applies the record as one operation.
bool ShowParFormatRequest(TDialogRequest& request);
bool ShowFontFormatRequest(TDialogRequest& request);
bool ShowEditTabsRequest(TDialogRequest& request);

struct TDialogViews;
// Their views and the paragraph-format clipboard, for the run (shell/dialog_adapters/dialog_table.h).
void InstallFormatDialogViews(TDialogViews& views);
