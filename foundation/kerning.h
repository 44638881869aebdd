// The kerning pairs of cached fonts, indexed by first character for the line breaker's lookups.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/font_backend.h"
#include "foundation/font_manager.h"

struct TKernIndexEntry {
  int32_t First = -1;  // index of the first pair of that first character; -1 for none
  int32_t Count = 0;
};

struct TSharedKerningPairs {
  int32_t Count = 0;
  std::vector<TKerningPair> Pairs;  // sorted by first, then second character
  std::array<TKernIndexEntry, 256> Index{};
  TFontFormat Key;  // Size holds the device height
  int32_t UseCount = 0;

  // Takes the font's pairs and indexes them by their whole first character, so a character
  // above 255 never lands among the pairs of its low byte.
  void Load(const IFont& font);
};

// The amount by which Second moves after First; 0 without a set or a pair.
int32_t GetKernAmount(const TSharedKerningPairs* set, uint8_t first, uint8_t second);

class TKerningPairsManager {
 public:
  static constexpr size_t MaxSets = 40;

  // The set of the format at Height, read from Font (the one SelectFont chose for that format and
  // height) when it is new; it becomes the current set. It stays valid until a later call makes a
  // new set (the cache may drop old ones) or Clear.
  const TSharedKerningPairs& SelectKerningPairs(const TFontFormat& format, int32_t height, const IFont& font);
  // The set the last SelectKerningPairs chose; none before the first or after Clear.
  const TSharedKerningPairs* GetCurrentKerningPairs() const { return CurrentKerningPairs_; }
  void SortByUsage();
  // Every set destroyed (a change of the installed fonts).
  void Clear();

  int32_t GetSetCount() const { return int32_t(Sets_.size()); }
  const TSharedKerningPairs& GetSet(int32_t index) const { return *Sets_.at(size_t(index)); }
  TSharedKerningPairs& GetSet(int32_t index) { return *Sets_.at(size_t(index)); }

  ~TKerningPairsManager();

 private:
  std::vector<std::unique_ptr<TSharedKerningPairs>> Sets_;
  TSharedKerningPairs* CurrentKerningPairs_ = nullptr;
};

extern TKerningPairsManager* KerningPairsManager;
