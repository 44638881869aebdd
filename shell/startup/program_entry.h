// The program's run as a library: main, the end-to-end harness and anything else that starts
// the program registers the same steps in the same order.
#pragma once
#include <string>
#include <vector>

#include "shell/startup/startup.h"

// Every step of the program: the shell's own, the shared services and the main window's.
// Params excludes the program name; StartDir makes relative file names absolute.
void RegisterProgramSteps(TStartupRegistry& registry, std::vector<std::string> params, const std::string& startDir);
