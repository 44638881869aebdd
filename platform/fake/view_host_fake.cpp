// The recording view host of the tests.
#include "platform/fake/view_host_fake.h"

#include <algorithm>
#include <charconv>

// Counts log entries that start with the prefix, so Count("caret") takes in create, at, show, hide
// and destroy alike.
int TFakeViewHost::Count(const std::string& prefix) const {
  return int(std::count_if(Log.begin(), Log.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
}

// Bars[0] is horizontal and Bars[1] vertical. The positions stay as they were, and the log entry
// carries no numbers.
void TFakeViewHost::SetScrollRange(int32_t extentWidth, int32_t extentHeight, int32_t pageX, int32_t pageY) {
  Bars[0].Maximum = extentWidth;
  Bars[1].Maximum = extentHeight;
  Bars[0].LargeChange = pageX;
  Bars[1].LargeChange = pageY;
  Log.push_back("range");
}

void TFakeViewHost::SetScrollPosition(TViewPoint pos) {
  Bars[0].Position = pos.X;
  Bars[1].Position = pos.Y;
  Log.push_back("position " + std::to_string(pos.X) + " " + std::to_string(pos.Y));
}

void TFakeViewHost::SetScrollBar(TScrollAxis axis, int32_t position, int32_t maximum, int32_t largeChange) {
  Bars[axis == TScrollAxis::Vertical ? 1 : 0] = {position, maximum, largeChange};
  Log.push_back(axis == TScrollAxis::Vertical ? "bar v" : "bar h");
}

void TFakeViewHost::InvalidateAll() {
  PaintPending = true;
  // The whole client area, shifted by Origin into window coordinates: at 800x600 with origin 0,0
  // it is the rect 0,0,800,600.
  Dirty = TRegion({Origin.X, Origin.Y, Origin.X + Width, Origin.Y + Height});
  Log.push_back("invalidate");
}

// Example at 800x600, origin 0: dy = -10 moves each waiting rect up 10, clipped to the window, and
// adds the bottom strip 590..600. A dy of -700 clamps that strip to the whole window.
void TFakeViewHost::ScrollContent(int32_t dx, int32_t dy) {
  PaintPending = true;
  // What waited moves with the pixels; the strips uncovered wait too.
  const TRect all{Origin.X, Origin.Y, Origin.X + Width, Origin.Y + Height};
  TRegion moved;
  for (const TRect& r : Dirty.Rects())
    moved.Add(IntersectRects({r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy}, all));
  if (dy > 0) moved.Add({all.Left, all.Top, all.Right, std::min(all.Bottom, all.Top + dy)});
  if (dy < 0) moved.Add({all.Left, std::max(all.Top, all.Bottom + dy), all.Right, all.Bottom});
  if (dx > 0) moved.Add({all.Left, all.Top, std::min(all.Right, all.Left + dx), all.Bottom});
  if (dx < 0) moved.Add({std::max(all.Left, all.Right + dx), all.Top, all.Right, all.Bottom});
  Dirty = moved;
  Log.push_back("scroll " + std::to_string(dx) + " " + std::to_string(dy));
}

void TFakeViewHost::UpdateNow() {
  Log.push_back("update");
  // The flag is cleared before the handler runs, so an invalidation made by the handler stays
  // pending for the next UpdateNow. Without OnPaint, Dirty keeps waiting.
  if (PaintPending && OnPaint) {
    PaintPending = false;
    OnPaint();
    Dirty = TRegion();
  }
}

void TFakeViewHost::RepaintNow(const TRect& r) {
  // Once per keystroke in the typing benchmarks: one buffer, not eight strings.
  char line[64] = "repaint";
  char* end = line + 7;
  for (const int32_t v : {r.Left, r.Top, r.Right, r.Bottom}) {
    *end++ = ' ';
    end = std::to_chars(end, line + sizeof line, v).ptr;
  }
  Log.emplace_back(line, end);
}

void TFakeViewHost::CreateCaret(int32_t width, int32_t height) {
  // Resetting the whole state drops the old position, bitmap and visibility, so a new caret starts
  // hidden at 0,0.
  Caret = {};
  Caret.Exists = true;
  Caret.Width = width;
  Caret.Height = height;
  Log.push_back("caret create");
}

void TFakeViewHost::CreateBitmapCaret(const TImageData& bitmap) {
  CreateCaret(bitmap.Width, bitmap.Height);
  Caret.FromBitmap = true;
  Caret.Bitmap = bitmap;
}

void TFakeViewHost::SetCaretPosition(int32_t x, int32_t y) {
  Caret.X = x;
  Caret.Y = y;
  Log.push_back("caret at");
}

void TFakeViewHost::ShowCaret(bool visible) {
  // Showing when no caret was created leaves it hidden, yet the call is still logged.
  Caret.Visible = visible && Caret.Exists;
  Log.push_back(visible ? "caret show" : "caret hide");
}

void TFakeViewHost::DestroyCaret() {
  Caret = {};
  Log.push_back("caret destroy");
}

void TFakeViewHost::ToggleOverlay(const TRect& r) {
  ToggleShownShape(Overlay, r);
}

void TFakeViewHost::ToggleFocusRect(const TRect& r) {
  ToggleShownShape(FocusRects, r);
}

void TFakeViewHost::TakeFocus() {
  Focus = true;
  Log.push_back("focus");
}

void TFakeViewHost::StartTimer(int32_t intervalMs, std::function<void()> tick) {
  // The interval is clamped to at least 1 because 0 marks a stopped timer.
  TimerInterval = std::max(1, intervalMs);
  TimerTick = std::move(tick);
}

void TFakeViewHost::StopTimer() { TimerInterval = 0; }

bool TFakeViewHost::Tick() {
  if (TimerInterval == 0 || !TimerTick) return false;
  // The tick may stop or restart the timer: it runs from a copy.
  const std::function<void()> tick = TimerTick;
  tick();
  return true;
}
