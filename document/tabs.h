// Tab stops packed into 32 bits, tables of stops, and the per-document manager that keeps every
// distinct table once and prepares the effective stops of the paragraph being laid out.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "document/formats.h"

class TDocument;
class TParagraph;

// Bits 0-23 position in twips from the left page margin (at least 15), 24-27 kind, 28-31 leader.
using TTabStop = uint32_t;

enum TTabKind : uint8_t { tabLeft = 0, tabCenter = 1, tabRight = 2, tabDecimal = 3, tabBar = 4 };
enum TTabLeader : uint8_t { tldNone = 0, tldDot = 1, tldHyphen = 2, tldUnderline = 3 };

inline constexpr int32_t MinTabPosition = 15;
inline constexpr int32_t MaxTabPosition = 0xFFFFFF;
inline constexpr int MaxTabStops = 50;
// FindNextStop's answer when no stop follows.
inline constexpr TTabStop NoTabStop = 0x7FFFFFFF;

struct TTabStopInfo {
  int32_t Position;
  uint8_t Kind;
  uint8_t Leader;
};

// Positions outside 15 .. 16777215 are clamped to the nearer end.
TTabStop MakeTabStop(int32_t position, int kind, int leader);
void SplitTabStop(TTabStop stop, TTabStopInfo& info);
inline int32_t TabStopPosition(TTabStop stop) { return static_cast<int32_t>(stop & 0xFFFFFF); }
inline uint8_t TabStopKind(TTabStop stop) { return static_cast<uint8_t>((stop >> 24) & 0xF); }
inline uint8_t TabStopLeader(TTabStop stop) { return static_cast<uint8_t>(stop >> 28); }

// At most MaxTabStops stops; its users keep it sorted by position (Sort after adding).
class TTabTable {
 public:
  int32_t GetCount() const { return static_cast<int32_t>(Stops_.size()); }
  TTabStop GetStop(int32_t i) const { return Stops_[i]; }
  void SetStop(int32_t i, TTabStop stop) { Stops_[i] = stop; }
  // Ignored when the table is full; a position below 15 is stored as 15.
  void AddStop(TTabStop stop);
  void DeleteStop(int32_t i) { Stops_.erase(Stops_.begin() + i); }
  void Clear() { Stops_.clear(); }
  // Index of the last stop at Position, or -1.
  int32_t FindPosition(int32_t position) const;
  bool HasPosition(int32_t position) const { return FindPosition(position) != -1; }
  void DeleteAtPosition(int32_t position);
  void Assign(const TTabTable& source) { Stops_ = source.Stops_; }
  void Sort();
  // The first stop in table order that is not a bar stop and lies right of X (or at X when
  // Inclusive); NoTabStop when there is none.
  TTabStop FindNextStop(int32_t x, bool inclusive) const;

  friend bool operator==(const TTabTable&, const TTabTable&) = default;

 private:
  std::vector<TTabStop> Stops_;
};

class TTabManager {
 public:
  explicit TTabManager(TDocument* document = nullptr) : Document(document) {}

  int32_t GetCount() const { return static_cast<int32_t>(Tables_.size()); }
  const TTabTable& GetTable(int32_t i) const { return *Tables_[i]; }
  // Index of the equal table, a new copy's index when there is none, -1 for an empty table.
  int32_t InternTable(const TTabTable& table);

  int32_t GetDefaultTabInterval() const { return DefaultTabInterval_; }
  // Values below 1 (from a file) become 720: the default stops divide by the interval.
  void SetDefaultTabInterval(int32_t twips);

  // The page values the limit of the effective stops depends on; the document sets them with its
  // page setup.
  void SetPageGeometry(int32_t paperWidth, int32_t marginLeft);
  // Forgets the prepared stops (after the interval or the page setup changed).
  void ResetEffectiveStops() { CachedTable_ = CachedLimit_ = ValueNotSet; }

  // Builds the stops a paragraph's tabs use: its own stops below the limit, then default stops.
  const TTabTable& PrepareEffectiveStops(const TParagraph& paragraph);
  const TTabTable& PrepareEffectiveStops(const TParFormatAttrs& format);
  const TTabTable& GetEffectiveStops() const { return EffectiveStops_; }

  TDocument* Document;

 private:
  std::vector<std::unique_ptr<TTabTable>> Tables_;
  int32_t DefaultTabInterval_ = 720;
  int32_t PaperWidth_ = 12240;
  int32_t MarginLeft_ = 1800;
  TTabTable EffectiveStops_;
  int32_t CachedTable_ = ValueNotSet;
  int32_t CachedLimit_ = ValueNotSet;
};
