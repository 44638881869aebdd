/*
 * Builds the program's clipboard manager over the Qt clipboard backend during early set-up and
 * publishes it through three routes: the global ClipboardManager pointer, the engine's hooks and
 * the command services. Final freeing takes all three away again. The clipboard commands delegate
 * every action to that manager.
 */
#include "shell/startup/clipboard_steps.h"

#include <exception>
#include <memory>

#include "platform/qt/clipboard_qt.h"
#include "document/document.h"
#include "editor/clipboard_manager.h"
#include "editor/clippy_bank.h"

namespace {

// Backend is declared first, so it is built before and destroyed after the manager that refers to
// it; Commands, declared last, is destroyed first.
struct TClipboardParts {
  TQtClipboard Backend;
  std::unique_ptr<TClipboardManager> Manager;
  std::unique_ptr<TClipboardCommands> Commands;
};
std::unique_ptr<TClipboardParts> Parts;

}  // namespace

bool TClipboardCommands::Copy(TDocument& doc, const TTextRange& range, uint32_t flags) {
  // Open and Close bracket the copy; a std::exception from the copy closes the manager and reports
  // false instead of propagating.
  Manager_.Open();
  try {
    Manager_.CopyRange(doc, range, flags);
  } catch (const std::exception&) {
    Manager_.Close();
    return false;
  }
  Manager_.Close();
  return true;
}

bool TClipboardCommands::AppendToClippyBank(TDocument& doc, const TTextRange& range) {
  TPiggyBank& bank = Manager_.GetClippyBank();
  // Document addresses are compared, so appending the bank to itself returns false without
  // touching the bank.
  if (&bank.Document() == &doc) return false;  // never into itself
  return bank.Append(doc, range);
}

bool TClipboardCommands::ClippyBankExists() { return Manager_.HasClippyBank(); }

void TClipboardCommands::ClearClippyBank() {
  // Does nothing when there is no bank.
  if (Manager_.HasClippyBank()) Manager_.GetClippyBank().Clear();
}

void RegisterClipboardSteps(TStartupRegistry& registry) {
  registry.Add(TStartupPhase::EarlySetUp, startup_order::ClipboardManager, "ClipboardManager", [] {
    Parts = std::make_unique<TClipboardParts>();
    Parts->Manager = std::make_unique<TClipboardManager>(Parts->Backend);
    Parts->Commands = std::make_unique<TClipboardCommands>(*Parts->Manager);
    ClipboardManager = Parts->Manager.get();
    InstallClipboardHooks(ClipboardManager);
    CommandServices().Clipboard = Parts->Commands.get();
  });
  // After the main window is gone, before the document defaults its Zevara Vido uses.
  registry.Add(TStartupPhase::FinalFreeing, startup_order::FreeDocumentDefaults - 10, "FreeClipboardManager", [] {
    // There is nothing to undo when the early step never ran.
    if (!Parts) return;
    // Every published pointer is withdrawn before the parts are freed, so nothing can reach a
    // destroyed manager through them.
    CommandServices().Clipboard = nullptr;
    InstallClipboardHooks(nullptr);
    ClipboardManager = nullptr;
    Parts.reset();
  });
}
