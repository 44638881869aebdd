/*
 * Adds every step of the program to one registry by calling each module's register function. Only
 * the shell's steps receive the parameters and start folder. Each module's function decides the
 * phase and order of its own steps, so this list controls registration only.
 */
#include "shell/startup/program_entry.h"

#include "shell/commands/hot_keys_filter.h"
#include "shell/dialog_adapters/dialog_table.h"
#include "shell/dialog_adapters/file_and_picture_dialogs.h"
#include "shell/dialog_adapters/help_windows.h"
#include "shell/dialog_adapters/language_layout_spelling_dialogs.h"
#include "shell/dialog_adapters/style_list_template_dialogs.h"
#include "shell/main_window/find_replace_window.h"
#include "shell/main_window/insert_symbol_window.h"
#include "shell/main_window/main_form.h"
#include "shell/main_window/screen_fit.h"
#include "shell/startup/clipboard_steps.h"
#include "shell/startup/event_steps.h"
#include "shell/startup/service_steps.h"
#include "shell/startup/shell_steps.h"
#include "shell/startup/spell_check_steps.h"

void RegisterProgramSteps(TStartupRegistry& registry, std::vector<std::string> params, const std::string& startDir) {
  // Params is moved in here, so the vector is empty for any later use.
  RegisterShellStartupSteps(registry, std::move(params), startDir);
  RegisterEventSteps(registry);
  RegisterServiceSteps(registry);
  RegisterEncryptionSteps(registry);
  RegisterClipboardSteps(registry);
  RegisterFindReplaceSteps(registry);
  RegisterDialogTableSteps(registry);
  RegisterFileDialogSteps(registry);
  RegisterLanguageDialogSteps(registry);
  RegisterHelpWindowSteps(registry);
  RegisterSpellCheckSteps(registry);
  RegisterStyleDialogSteps(registry);
  RegisterInsertSymbolSteps(registry);
  RegisterMainFormSteps(registry);
  RegisterHotKeySteps(registry);
  RegisterScreenFitSteps(registry);
}
