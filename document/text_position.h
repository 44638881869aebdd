// Places in the text: a position, a range between two positions and a span of characters inside
// one paragraph. Plain values, copied freely.
#pragma once
#include <cstdint>

// A place in the text: paragraph and character offset, the line to prefer at a soft wrap, and a
// cache of the page, line and x (eighths of a layout pixel) that LocatePosition fills.
// Pos = the paragraph's length is the place after its paragraph mark.
struct TTextPosition {
  int32_t Par = 0;
  int32_t Pos = 0;
  int32_t LineHint = 0;  // INT32_MAX prefers the later line at a wrap, ValueNotSet the earlier
  int32_t Page = -1;
  int32_t Line = -1;
  int32_t X = 0;
};

// Positions are ordered by paragraph and offset only.
inline int ComparePositions(const TTextPosition& a, const TTextPosition& b) {
  if (a.Par != b.Par) return a.Par < b.Par ? -1 : 1;
  if (a.Pos != b.Pos) return a.Pos < b.Pos ? -1 : 1;
  return 0;
}
inline bool SamePlace(const TTextPosition& a, const TTextPosition& b) { return a.Par == b.Par && a.Pos == b.Pos; }

// The text between two positions, Start before End; empty when they meet.
struct TTextRange {
  TTextPosition Start, End;
  bool IsEmpty() const { return SamePlace(Start, End); }
};

// Length characters from Start, all in Start's paragraph; Length 0: nothing found.
struct TTextSpan {
  TTextPosition Start;
  int32_t Length = 0;
};
