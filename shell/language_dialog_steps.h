// The language dialogs in the running program: the dialog requests of the layout conversion, the
// default language coding and the language command, and the conversions' choosers.
#pragma once

struct TDialogRequest;
class TStartupRegistry;

// Handles the request when it names one of the language dialogs; false for every other form.
bool HandleLanguageDialogRequest(TDialogRequest& request);

void RegisterLanguageDialogSteps(TStartupRegistry& registry);
