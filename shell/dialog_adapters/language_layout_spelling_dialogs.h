// The language dialogs in the running program: the dialog requests of the layout conversion, the
// default language coding and the language command, and the conversions' choosers.
#pragma once

struct TDialogRequest;
class TStartupRegistry;

// The entries of the language dialogs in the dialog table: the layout conversion, the default
// language coding of the document, the language command (dlg::TLanguage: the language in and out) and
// the list of spell-check systems.
bool ShowKeyboardLayoutConversionDialog(TDialogRequest& request);
bool ShowDefaultLanguageDialog(TDialogRequest& request);
bool ShowLanguageDialog(TDialogRequest& request);
bool ShowSpellCheckSystemsDialog(TDialogRequest& request);

// The language and spelling dialogs' views, for the run (shell/dialog_adapters/dialog_table.h).
struct TDialogViews;
void InstallLanguageDialogViews(TDialogViews& views);
// The conversions' choosers and the spell checker's dialogs and hooks.
void RegisterLanguageDialogSteps(TStartupRegistry& registry);
