// Recent files and recent folders, stored as "Count" and one value per entry named "A", "B", ...
#pragma once
#include <string>
#include <vector>

class TSettingsStorage;

class TFileList {
 public:
  static constexpr int MaxCount = 30;

  explicit TFileList(bool isFolderList = false) : IsFolderList(isFolderList) {}

  // The name of entry Index: the single character of code 65 + Index ("A" ... "Z", "[", "\" ...).
  static std::string ValueName(int index);

  // Reads the list from the key already open in Storage; empty values are skipped.
  void LoadFromStorage(TSettingsStorage& storage);
  void SaveToStorage(TSettingsStorage& storage) const;
  // Moves Name to the top (paths compare exactly), keeping at most DocsToKeep entries.
  void AddRecent(const std::string& name, int docsToKeep);
  void Truncate(int maxCount);
  // Drops files that no longer exist, or folders that cannot be entered unless they lie on a
  // removable or CD drive (which may simply be out of the drive now).
  void RemoveUnavailable();

  bool IsFolderList;
  std::vector<std::string> Items;  // most recent first
};
