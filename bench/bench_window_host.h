// What the document-window benchmarks give the window in place of the program around it: a host
// that runs no command.
#pragma once
#include <string>
#include <vector>

#include "editor/editor_host.h"

// Answers every IEditorHost call with nothing: each command call reports false, the lookups give 0
// or an empty value, and the status, menu, UI and event calls do nothing, so a window under
// benchmark runs no command of the program around it.
class TQuietHost : public IEditorHost {
 public:
  bool ExecuteCommand(int32_t) override { return false; }
  bool ExecuteCommandWithArg(int32_t, int32_t) override { return false; }
  void StampCommandTime() override {}
  int32_t FindHotKeyCommand(uint32_t) override { return 0; }
  bool IsChordPrefix(uint32_t) override { return false; }
  TImageData CommandImage(int32_t) override { return {}; }
  std::string CommandHint(int32_t) override { return {}; }
  uint8_t MouseTool() override { return 0; }
  void InvalidateUI() override {}
  void ShowStatusMessage(const std::string&) override {}
  void StatusBarNormal() override {}
  void SaveStatusBar() override {}
  void RestoreStatusBar() override {}
  void PopupMenu(const std::vector<std::string>&, TPoint) override {}
  bool IsTerminating() override { return false; }
  TViewFlags ViewFlags() override { return {}; }
  bool HideAll() override { return false; }
  // Reports false and writes nothing; the document is left as it is.
  bool SaveDocument(TDocument&) override { return false; }
  void CloseDocument(TDocument&, bool) override {}
  void FireEvent(int32_t) override {}
};

