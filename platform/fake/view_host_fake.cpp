// The recording view host of the tests.
#include "platform/fake/view_host_fake.h"

#include <algorithm>

int TFakeViewHost::Count(const std::string& prefix) const {
  return int(std::count_if(Log.begin(), Log.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
}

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
  Log.push_back("invalidate");
}

void TFakeViewHost::ScrollContent(int32_t dx, int32_t dy) {
  PaintPending = true;
  Log.push_back("scroll " + std::to_string(dx) + " " + std::to_string(dy));
}

void TFakeViewHost::UpdateNow() {
  Log.push_back("update");
  if (PaintPending && OnPaint) {
    PaintPending = false;
    OnPaint();
  }
}

void TFakeViewHost::RepaintNow(const TRect& r) {
  Log.push_back("repaint " + std::to_string(r.Left) + " " + std::to_string(r.Top) + " " + std::to_string(r.Right) +
                " " + std::to_string(r.Bottom));
}

void TFakeViewHost::CreateCaret(int32_t width, int32_t height) {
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
  Caret.Visible = visible && Caret.Exists;
  Log.push_back(visible ? "caret show" : "caret hide");
}

void TFakeViewHost::DestroyCaret() {
  Caret = {};
  Log.push_back("caret destroy");
}

void TFakeViewHost::ToggleOverlay(const TRect& r) {
  auto it = std::find(Overlay.begin(), Overlay.end(), r);
  if (it != Overlay.end())
    Overlay.erase(it);
  else
    Overlay.push_back(r);
}
