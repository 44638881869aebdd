/*
 * An in-memory clipboard in which Set, Clear and Offer each replace or empty the stored items,
 * record whether the program owns them and then call the change handler. A refused Set leaves
 * content and handler untouched but still counts in SetCount.
 */
#include "platform/fake/clipboard_fake.h"

std::vector<std::string> TFakeMimeSource::Formats() const {
  std::vector<std::string> types;
  for (const TMimeItem& item : Items) types.push_back(item.Type);
  return types;
}

std::optional<std::string> TFakeMimeSource::Data(const std::string& type) const {
  for (const TMimeItem& item : Items)
    if (item.Type == type) return item.Data;
  return std::nullopt;
}

bool TFakeClipboard::Set(const std::vector<TMimeItem>& items) {
  ++SetCount;
  if (RefuseNextSet) {
    RefuseNextSet = false;
    return false;
  }
  Content_.Items = items;
  Own_ = true;
  Changed();
  return true;
}

void TFakeClipboard::Clear() {
  Content_.Items.clear();
  Own_ = false;
  Changed();
}

void TFakeClipboard::Offer(std::vector<TMimeItem> items) {
  Content_.Items = std::move(items);
  Own_ = false;
  Changed();
}
