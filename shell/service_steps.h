// Start-up and shut-down steps of the shared services below the shell: code pages, default
// formats, fonts, kerning, colours, units, keyboard layouts, code-page table and system handlers.
#pragma once

class TStartupRegistry;

void RegisterServiceSteps(TStartupRegistry& registry);
