// Headless shell services: keys held as a test says, folder-chooser answers from a script.
#pragma once
#include <deque>
#include <set>

#include "platform/shell_utils.h"

class TFakeShellServices : public IShellServices {
 public:
  std::set<int> DownKeys;
  // The chooser's answers in turn; nothing (a cancel) once they run out.
  std::deque<std::optional<std::string>> FolderAnswers;
  // What the chooser was last shown.
  std::string LastTitle, LastStartFolder;

  std::optional<std::string> ChooseFolder(const std::string& title, const std::string& startFolder) override;
  bool KeyDown(int virtualKey) override { return DownKeys.count(virtualKey) != 0; }
};
