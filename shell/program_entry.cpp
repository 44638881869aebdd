/*
 * Gathers into one call the registration of every start-up and shut-down step of the program. The
 * shell's own steps come first and receive the parameters and start directory; the others follow:
 * events, services, encryption, clipboard, dialogs, help, spelling, symbols, main form, hot keys
 * and screen fitting.
 */
#include "shell/program_entry.h"

#include "shell/clipboard_steps.h"
#include "shell/dialog_table.h"
#include "shell/event_steps.h"
#include "shell/file_and_picture_dialogs.h"
#include "shell/find_replace_window.h"
#include "shell/help_windows.h"
#include "shell/hot_keys_filter.h"
#include "shell/insert_symbol_window.h"
#include "shell/language_layout_spelling_dialogs.h"
#include "shell/main_form.h"
#include "shell/screen_fit.h"
#include "shell/service_steps.h"
#include "shell/shell_steps.h"
#include "shell/spell_check_steps.h"
#include "shell/style_list_template_dialogs.h"

void RegisterProgramSteps(TStartupRegistry& registry, std::vector<std::string> params, const std::string& startDir) {
  // Only the shell steps take the command line; params is moved into them and is not used again
  // here.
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
