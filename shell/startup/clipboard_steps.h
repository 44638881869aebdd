// The clipboard manager's start-up and shut-down steps, and the clipboard commands over it.
#pragma once
#include "shell/commands/command_manager.h"
#include "shell/startup/startup.h"

class TClipboardManager;

// The copy, Zevara Vido and clear commands over a clipboard manager.
class TClipboardCommands : public IClipboardCommands {
 public:
  explicit TClipboardCommands(TClipboardManager& manager) : Manager_(manager) {}
  bool Copy(TDocument& doc, const TTextRange& range, uint32_t flags) override;
  bool AppendToClippyBank(TDocument& doc, const TTextRange& range) override;
  bool ClippyBankExists() override;
  void ClearClippyBank() override;

 private:
  TClipboardManager& Manager_;
};

// Creates the program's clipboard manager over the system clipboard (early in start-up) and frees
// it at the end, with the hooks of the engine and the commands.
void RegisterClipboardSteps(TStartupRegistry& registry);
