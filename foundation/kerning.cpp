// The kerning-pair cache.
#include "foundation/kerning.h"

#include <algorithm>

// Null until the program creates the manager.
TKerningPairsManager* KerningPairsManager = nullptr;

void TSharedKerningPairs::Load(const IFont& font) {
  Pairs = font.KerningPairs();
  // The lookup scans one first character's pairs as a block, so they must lie together even
  // when a backend delivers them unordered.
  std::stable_sort(Pairs.begin(), Pairs.end(), [](const TKerningPair& a, const TKerningPair& b) {
    return a.First != b.First ? a.First < b.First : a.Second < b.Second;
  });
  Count = int32_t(Pairs.size());
  Index.fill({});
  for (int32_t i = 0; i < Count; ++i) {
    const uint16_t first = Pairs[size_t(i)].First;
    // Pairs above 255 stay in Pairs but get no index entry, and GetKernAmount takes only bytes, so
    // they are never found.
    if (first > 255) continue;
    TKernIndexEntry& e = Index[first];
    // Sorting makes each first character's pairs contiguous. If the pairs for 65 sit at positions
    // 3 to 5, Index[65] becomes First 3, Count 3.
    if (e.First < 0) e.First = i;
    ++e.Count;
  }
}

int32_t GetKernAmount(const TSharedKerningPairs* set, uint8_t first, uint8_t second) {
  if (!set) return 0;
  const TKernIndexEntry& e = set->Index[first];
  if (e.Count == 0) return 0;
  // Scans the block from its highest second character downwards. With seconds 86, 89 and 121 and a
  // search for 87, the scan passes 121, then meets 89, which is not below 87, then 86, which is,
  // and stops with 0.
  for (int32_t i = e.First + e.Count - 1; i >= e.First; --i) {
    const TKerningPair& p = set->Pairs[size_t(i)];
    if (p.Second < second) return 0;
    if (p.Second == second) return p.Amount;
  }
  return 0;
}

TKerningPairsManager::~TKerningPairsManager() { Clear(); }

const TSharedKerningPairs& TKerningPairsManager::SelectKerningPairs(const TFontFormat& format, int32_t height,
                                                                    const IFont& font) {
  TFontFormat key = format;
  key.Size = height;
  // A hit on the current set returns without raising UseCount. Only a hit found by the scan counts
  // as a use.
  if (CurrentKerningPairs_ && SameFontKey(CurrentKerningPairs_->Key, key)) return *CurrentKerningPairs_;
  for (auto& set : Sets_) {
    if (SameFontKey(set->Key, key)) {
      CurrentKerningPairs_ = set.get();
      ++set->UseCount;
      return *set;
    }
  }
  if (Sets_.size() >= MaxSets) {
    // At MaxSets the set with the fewest uses is dropped, the first such on ties, and references
    // to it become invalid.
    auto lowest = std::min_element(Sets_.begin(), Sets_.end(),
                                   [](const auto& a, const auto& b) { return a->UseCount < b->UseCount; });
    if (lowest->get() == CurrentKerningPairs_) CurrentKerningPairs_ = nullptr;
    Sets_.erase(lowest);
  }
  auto set = std::make_unique<TSharedKerningPairs>();
  set->Key = key;
  set->Load(font);
  set->UseCount = 1;
  CurrentKerningPairs_ = set.get();
  Sets_.push_back(std::move(set));
  return *CurrentKerningPairs_;
}

void TKerningPairsManager::SortByUsage() {
  // Most-used sets come first, and equal counts keep their order.
  std::stable_sort(Sets_.begin(), Sets_.end(), [](const auto& a, const auto& b) { return a->UseCount > b->UseCount; });
}

void TKerningPairsManager::Clear() {
  Sets_.clear();
  CurrentKerningPairs_ = nullptr;
}
