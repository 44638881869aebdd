// The spell checker's start-up and shut-down steps: the list of systems made early and kept in
// step with the settings, the spelling command's request, the idle unloading of drivers and the
// freeing at the end.
#pragma once
#include "shell/startup.h"

struct TDialogRequest;

// Runs the document check for the spelling command's request; false for any other form.
bool HandleSpellCheckRequest(TDialogRequest& request);

void RegisterSpellCheckSteps(TStartupRegistry& registry);
