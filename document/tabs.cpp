// Tab stops, tab tables and the tab manager.
#include "document/tabs.h"

#include <algorithm>

#include "document/paragraph.h"

// The position takes the low 24 bits, the kind bits 24-27 and the leader bits 28-31. Only the low
// nibble of kind and leader is kept, so a kind of 0x13 is stored as 3.
TTabStop MakeTabStop(int32_t position, int kind, int leader) {
  // A position too large for its 24 bits is clamped: wrapping would put the stop somewhere else.
  position = std::clamp(position, MinTabPosition, MaxTabPosition);
  return static_cast<TTabStop>(position) | (static_cast<TTabStop>(kind & 0xF) << 24) |
         (static_cast<TTabStop>(leader & 0xF) << 28);
}

void SplitTabStop(TTabStop stop, TTabStopInfo& info) {
  info.Position = TabStopPosition(stop);
  info.Kind = TabStopKind(stop);
  info.Leader = TabStopLeader(stop);
}

void TTabTable::AddStop(TTabStop stop) {
  if (GetCount() >= MaxTabStops) return;
  // Only the position bits are replaced; the mask keeps the kind and leader bits of the stop.
  if (TabStopPosition(stop) < MinTabPosition) stop = (stop & 0xFF000000u) | MinTabPosition;
  // Appended at the end with no ordering, so callers Sort afterwards.
  Stops_.push_back(stop);
}

int32_t TTabTable::FindPosition(int32_t position) const {
  // Scanning from the end returns the later of two stops that share a position.
  for (int32_t i = GetCount() - 1; i >= 0; --i)
    if (TabStopPosition(Stops_[i]) == position) return i;
  return -1;
}

void TTabTable::DeleteAtPosition(int32_t position) {
  int32_t i = FindPosition(position);
  if (i >= 0) DeleteStop(i);
}

void TTabTable::Sort() {
  // Stable, so stops of equal position keep the order they were added in, and FindPosition still
  // finds the later one.
  std::stable_sort(Stops_.begin(), Stops_.end(),
                   [](TTabStop a, TTabStop b) { return TabStopPosition(a) < TabStopPosition(b); });
}

// The first match is the nearest stop only when the table is sorted.
TTabStop TTabTable::FindNextStop(int32_t x, bool inclusive) const {
  for (TTabStop s : Stops_) {
    if (TabStopKind(s) == tabBar) continue;
    int32_t p = TabStopPosition(s);
    if (p > x || (inclusive && p == x)) return s;
  }
  return NoTabStop;
}

// Tables are compared whole with operator==, so the same stops in a different order make a
// distinct table. Only copies are stored, and indices never move because tables are only appended.
int32_t TTabManager::InternTable(const TTabTable& table) {
  if (table.GetCount() == 0) return -1;
  for (size_t i = 0; i < Tables_.size(); ++i)
    if (*Tables_[i] == table) return static_cast<int32_t>(i);
  auto copy = std::make_unique<TTabTable>();
  copy->Assign(table);
  Tables_.push_back(std::move(copy));
  return GetCount() - 1;
}

void TTabManager::SetDefaultTabInterval(int32_t twips) {
  DefaultTabInterval_ = twips >= 1 ? twips : 720;
  // Forgets the prepared stops so that the next PrepareEffectiveStops rebuilds them with the new
  // values.
  ResetEffectiveStops();
}

void TTabManager::SetPageGeometry(int32_t paperWidth, int32_t marginLeft) {
  PaperWidth_ = paperWidth;
  MarginLeft_ = marginLeft;
  ResetEffectiveStops();
}

const TTabTable& TTabManager::PrepareEffectiveStops(const TParagraph& paragraph) {
  return PrepareEffectiveStops(paragraph.Format);
}

const TTabTable& TTabManager::PrepareEffectiveStops(const TParFormatAttrs& format) {
  const int32_t rightIndent = format[paRightIndent] == ValueNotSet ? 0 : format[paRightIndent];
  // The width available to tabs: with the defaults and no right indent, 12240 - 1800 - 0 = 10440.
  // It is computed in 64 bits and clamped so that extreme values cannot overflow.
  const int64_t wideLimit = int64_t(PaperWidth_) - MarginLeft_ - rightIndent;
  const int32_t limit = static_cast<int32_t>(std::clamp<int64_t>(wideLimit, INT32_MIN + 1, INT32_MAX));
  int32_t tableIndex = format[paTabTable];
  // A stale or foreign index counts as no table rather than reading outside the list.
  if (tableIndex < 0 || tableIndex >= GetCount()) tableIndex = -1;
  // The cache key is only the table index and the limit.
  if (tableIndex == CachedTable_ && limit == CachedLimit_) return EffectiveStops_;
  EffectiveStops_.Clear();
  CachedTable_ = tableIndex;
  CachedLimit_ = limit;

  int64_t c = 0;
  if (tableIndex >= 0) {
    const TTabTable& own = *Tables_[tableIndex];
    for (int32_t i = 0; i < own.GetCount(); ++i) {
      TTabStop s = own.GetStop(i);
      if (TabStopKind(s) == tabBar) continue;
      c = TabStopPosition(s);
      // A stop at or past the limit ends the copy, except that the first non-bar stop is always
      // kept. C holds the last position read, so the default stops continue after it.
      if (c >= limit && EffectiveStops_.GetCount() > 0) break;
      EffectiveStops_.AddStop(s);
    }
  }
  const int64_t interval = DefaultTabInterval_;
  while (EffectiveStops_.GetCount() < MaxTabStops) {
    // The smallest multiple of the interval above C: with an interval of 720, C = 1000 gives 1440
    // and C = 0 gives 720. With no table and a limit of 10440, the stops run 720 .. 10080, and
    // 10800 ends the loop.
    int64_t next = interval * ((c + interval) / interval);
    // Past the limit only once at least one stop exists, so the table is never empty.
    if (next > limit && EffectiveStops_.GetCount() > 0) break;
    if (next > MaxTabPosition) break;
    EffectiveStops_.AddStop(MakeTabStop(static_cast<int32_t>(next), tabLeft, tldNone));
    c = next;
  }
  return EffectiveStops_;
}
