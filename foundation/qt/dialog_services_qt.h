// The dialog services on Qt: numbered boxes through the Qt message boxes, the toolkit's file,
// colour and folder choosers. Without a display to answer them nothing is chosen.
#pragma once
#include <string>

#include "foundation/dialog_services.h"

TDialogServices QtDialogServices();

// "Name|pattern;pattern|..." as the toolkit's "Name (pattern pattern);;..." filter.
std::string QtFileFilter(const std::string& filter);
