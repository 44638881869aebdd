/*
 * Implements the mouse arithmetic declared in the header, with no window state: each call works
 * only from its arguments and, for the wheel, its kept rest. StartPictureResize fills the
 * TPictureResize that ResizedBox then reads for each pointer position, and ResizeScale turns a
 * size into percent.
 */
#include "editor/input/mouse_input.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/int_math.h"

int32_t HandleCursor(uint8_t handle) {
  switch (handle) {
    case 1:
    case 8: return crSizeNWSE;
    case 2:
    case 7: return crSizeNS;
    case 3:
    case 6: return crSizeNESW;
    case 4:
    case 5: return crSizeWE;
    default: return crArrow;
  }
}

int32_t TWheelAccumulator::Add(int32_t delta) {
  // A turn against the kept rest drops it, so rest 60 then delta -120 gives -1 notch, not 0.
  if ((delta > 0 && Rest_ < 0) || (delta < 0 && Rest_ > 0)) Rest_ = 0;
  const int64_t sum = int64_t(Rest_) + delta;
  // Division truncates toward zero, so the rest keeps the sum's sign: sum -200 gives -1 notch and
  // rest -80.
  const int64_t notches = sum / 120;
  Rest_ = int32_t(sum - notches * 120);
  return int32_t(std::clamp<int64_t>(notches, INT32_MIN / 2, INT32_MAX / 2));
}

int32_t AutoScrollStep(int32_t overshoot) {
  // 10 pixels beyond the text area gives a step of 18.
  return int32_t(RoundTiesToEven(1.8L * std::clamp(overshoot, -(1 << 24), 1 << 24)));
}

void StartPictureResize(TPictureResize& r, const TRect& rect, uint8_t handle, TPoint p, int32_t minWidth,
                        int32_t maxWidth, int32_t minHeight, int32_t maxHeight) {
  r.Handle = handle;
  r.Start = r.Current = rect;
  // Each minimum is at least 1 and each maximum at least its minimum, so std::clamp in ResizedBox
  // always gets a valid range.
  r.MinWidth = std::max(1, minWidth);
  r.MaxWidth = std::max(r.MinWidth, maxWidth);
  r.MinHeight = std::max(1, minHeight);
  r.MaxHeight = std::max(r.MinHeight, maxHeight);
  r.GrabX = r.GrabY = 0;
  // The offset from pointer to dragged edge keeps the edge from jumping to the pointer; handles 2
  // and 7 leave GrabX at 0.
  if (handle == 1 || handle == 4 || handle == 6) r.GrabX = rect.Left - p.X;
  if (handle == 3 || handle == 5 || handle == 8) r.GrabX = rect.Right - p.X;
  if (handle >= 1 && handle <= 3) r.GrabY = rect.Top - p.Y;
  if (handle >= 6 && handle <= 8) r.GrabY = rect.Bottom - p.Y;
  r.RubberBandShown = false;
}

TRect ResizedBox(const TPictureResize& r, TPoint p) {
  const TRect s = r.Start;
  const int32_t x = p.X + r.GrabX, y = p.Y + r.GrabY;
  const uint8_t h = r.Handle;
  const bool left = h == 1 || h == 4 || h == 6, right = h == 3 || h == 5 || h == 8;
  const bool top = h >= 1 && h <= 3, bottom = h >= 6 && h <= 8;
  int32_t w = s.Width(), ht = s.Height();
  // Sizes run from the fixed opposite edge: Start 0..100 with the left handle at x 30 gives w 70.
  if (left) w = s.Right - x;
  if (right) w = x - s.Left;
  if (top) ht = s.Bottom - y;
  if (bottom) ht = y - s.Top;
  w = std::clamp(w, r.MinWidth, r.MaxWidth);
  ht = std::clamp(ht, r.MinHeight, r.MaxHeight);
  const bool corner = (left || right) && (top || bottom);
  if (corner) {
    const double bw = double(r.BaseWidth) * r.ScaleX, bh = double(r.BaseHeight) * r.ScaleY;
    // The proportion comes from the scaled base size, else from the start box, else 1.
    const double ratio = (bw > 0 && bh > 0) ? bw / bh : (s.Height() > 0 ? double(s.Width()) / s.Height() : 1.0);
    // The relatively smaller side is recomputed from the other: ratio 2, w 200, ht 50 makes ht
    // 100. The later clamp can still break the ratio.
    if (double(w) / ht > ratio)
      ht = std::clamp(int32_t(std::lround(w / ratio)), r.MinHeight, r.MaxHeight);
    else
      w = std::clamp(int32_t(std::lround(ratio * ht)), r.MinWidth, r.MaxWidth);
  }
  TRect n = s;
  if (left) n.Left = s.Right - w;
  if (right) n.Right = s.Left + w;
  if (top) n.Top = s.Bottom - ht;
  if (bottom) n.Bottom = s.Top + ht;
  return n;
}

int32_t ResizeScale(int32_t size, int32_t base) {
  // A negative size counts as 0 before scaling.
  if (base <= 0) return 100;
  return std::clamp(MulDiv(std::max(size, 0), 100, base), 5, 1000);
}
