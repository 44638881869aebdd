#include "foundation/file_list.h"

#include <algorithm>
#include <sys/stat.h>

#include "platform/file_system.h"
#include "foundation/file_utils.h"
#include "foundation/settings_storage.h"

std::string TFileList::ValueName(int index) { return std::string(1, static_cast<char>(65 + index)); }

void TFileList::LoadFromStorage(TSettingsStorage& storage) {
  Items.clear();
  const int n = storage.ReadInteger("Count", 0, MaxCount, 0);
  for (int i = n - 1; i >= 0; --i) {
    std::string item = storage.ReadString(ValueName(i), std::string());
    if (!item.empty()) Items.insert(Items.begin(), std::move(item));
  }
}

void TFileList::SaveToStorage(TSettingsStorage& storage) const {
  // A list longer than the names allow is cut rather than written under names it cannot read.
  const int count = std::min<int>(static_cast<int>(Items.size()), MaxCount);
  storage.WriteInteger("Count", count);
  for (int i = 0; i < count; ++i) storage.WriteString(ValueName(i), Items[static_cast<size_t>(i)]);
}

void TFileList::AddRecent(const std::string& name, int docsToKeep) {
  auto it = std::find(Items.begin(), Items.end(), name);
  // A name already listed only moves to the top: a list longer than DocsToKeep (as stored, or
  // kept from a higher setting) loses nothing by it.
  if (it != Items.end())
    Items.erase(it);
  else
    Truncate(std::max(docsToKeep, 0) - 1);
  if (docsToKeep > 0) Items.insert(Items.begin(), name);
}

void TFileList::Truncate(int maxCount) {
  if (maxCount < 0) maxCount = 0;
  if (Items.size() > static_cast<size_t>(maxCount)) Items.resize(static_cast<size_t>(maxCount));
}

void TFileList::RemoveUnavailable() {
  for (size_t i = Items.size(); i-- > 0;) {
    const std::string& item = Items[i];
    bool keep;
    if (IsFolderList) {
      keep = IsRemovableOrCdDrive(item) || CanEnterFolder(item);
    } else {
      sysfiles::TFileInfo info;
      keep = sysfiles::FileSystem().Info(item, info, true) == 0 && info.Kind != sysfiles::TFileKind::Missing;
    }
    if (!keep) Items.erase(Items.begin() + static_cast<long>(i));
  }
}
