// The entries of the code-page dialogs in the dialog table: converting the selection between
// codings, and confirming the format of a file being opened ("Open Document As...").
#pragma once

struct TDialogRequest;
struct TFormatConfirmation;

// The document's selection converted; true for OK.
bool ShowConvertCodingDialog(TDialogRequest& request);
// The request's confirmation (dlg::TConfirmAutodetecting); its Format the chosen one, true for OK.
bool ShowOpenDocumentAsDialog(TDialogRequest& request);
// What loading asks for a detected format: the dialog through the table; -1 for Cancel.
int ConfirmDetectedFormat(const TFormatConfirmation& confirmation);

// The two dialogs' views, for the run (shell/dialog_adapters/dialog_table.h).
struct TDialogViews;
void InstallCodingDialogViews(TDialogViews& views);
