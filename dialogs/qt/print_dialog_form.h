// The print dialog's Qt form over TPrintDialogModel (dialogs/print_dialog.h).
#pragma once

struct TPrintDialogModel;

// Shows the dialog modally over the active window; on OK the model holds the normalized choices.
bool ShowPrintDialog(TPrintDialogModel& model);
