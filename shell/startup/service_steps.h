// Start-up and shut-down steps of the shared services below the shell: code pages, default
// formats, fonts, kerning, colours, units, keyboard layouts, code-page table and system handlers.
#pragma once

class TStartupRegistry;

void RegisterServiceSteps(TStartupRegistry& registry);
// The encrypted format plugged in; at exit the encryption manager freed. The password dialogs come
// with the other dialog views (InstallFileDialogViews, shell/dialog_adapters/file_and_picture_dialogs.h).
void RegisterEncryptionSteps(TStartupRegistry& registry);
