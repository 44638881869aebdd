/*
 * Folder choices come from a queue a test fills, one answer taken per request.
 */
#include "platform/fake/shell_services_fake.h"

std::optional<std::string> TFakeShellServices::ChooseFolder(const std::string& title, const std::string& startFolder) {
  LastTitle = title;
  LastStartFolder = startFolder;
  // An empty queue gives no folder.
  if (FolderAnswers.empty()) return std::nullopt;
  std::optional<std::string> answer = FolderAnswers.front();
  FolderAnswers.pop_front();
  return answer;
}
