// The backend-neutral parts of the canvas types.
#include "platform/canvas.h"

#include <algorithm>

TRect IntersectRects(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  // Disjoint rectangles give the all-zero rectangle instead of an inverted one: {0,0,5,5} with
  // {10,10,20,20} would otherwise be {10,10,5,5}.
  if (r.IsEmpty()) return {};
  return r;
}

void TRegion::IntersectWith(const TRect& r) {
  std::vector<TRect> own;
  // Rects_ is emptied first so that Add refills it, and Add drops the empty pieces.
  own.swap(Rects_);
  for (const TRect& part : own) Add(IntersectRects(part, r));
}

bool TRegion::Intersects(const TRect& r) const {
  for (const TRect& own : Rects_)
    if (!IntersectRects(own, r).IsEmpty()) return true;
  return false;
}

bool TRegion::Contains(TPoint p) const {
  for (const TRect& r : Rects_)
    if (p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom) return true;
  return false;
}

TRect TRegion::Bounds() const {
  if (Rects_.empty()) return {};
  TRect b = Rects_.front();
  for (const TRect& r : Rects_) {
    b.Left = std::min(b.Left, r.Left);
    b.Top = std::min(b.Top, r.Top);
    b.Right = std::max(b.Right, r.Right);
    b.Bottom = std::max(b.Bottom, r.Bottom);
  }
  return b;
}

bool TDotPattern::IsSet(int32_t offset) const {
  // A period of zero or less means a solid line.
  if (Period <= 0) return true;
  int32_t k = (offset + Phase) % Period;
  // This keeps k in 0..Period-1 for negative offsets: offset -3 with period 4 gives 1. Offsets
  // beyond bit 31 are never set.
  if (k < 0) k += Period;
  return k < 32 && ((Mask >> k) & 1u) != 0;
}
