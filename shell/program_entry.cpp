#include "shell/program_entry.h"

#include "shell/clipboard_steps.h"
#include "shell/password_dialog.h"
#include "shell/plain_main_window.h"
#include "shell/service_steps.h"
#include "shell/shell_steps.h"

void RegisterProgramSteps(TStartupRegistry& registry, std::vector<std::string> params, const std::string& startDir) {
  RegisterShellStartupSteps(registry, std::move(params), startDir);
  RegisterServiceSteps(registry);
  RegisterEncryptionSteps(registry);
  RegisterClipboardSteps(registry);
  RegisterPlainProgramSteps(registry);
}
