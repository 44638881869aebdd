// The spell checker's start-up and shut-down steps: the list of systems made early and kept in
// step with the settings, the spelling command's request, the idle unloading of drivers and the
// freeing at the end.
#pragma once
#include "shell/startup/startup.h"

struct TDialogRequest;

// The spelling command's entry in the dialog table: checks the request's document.
bool CheckDocumentSpelling(TDialogRequest& request);

void RegisterSpellCheckSteps(TStartupRegistry& registry);
