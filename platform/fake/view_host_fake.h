// A view host for tests: a window of a chosen size that records what the engine asks of it.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/canvas_fake.h"
#include "platform/view_host.h"

class TFakeViewHost : public IViewHost {
 public:
  struct TScrollBarState {
    int32_t Position = 0, Maximum = 0, LargeChange = 0;
  };
  struct TCaretState {
    bool Exists = false, Visible = false, FromBitmap = false;
    int32_t Width = 0, Height = 0, X = 0, Y = 0;
    TImageData Bitmap;
  };

  explicit TFakeViewHost(int32_t width = 800, int32_t height = 600, TViewPoint origin = {})
      : Width(width), Height(height), Origin(origin), Canvas(width + origin.X, height + origin.Y, 96, TCanvasKind::Screen) {}

  int32_t ClientWidth() const override { return Width; }
  int32_t ClientHeight() const override { return Height; }
  bool HasFocus() const override { return Focus; }
  TViewPoint TextAreaOrigin() const override { return Origin; }
  void SetScrollRange(int32_t extentWidth, int32_t extentHeight, int32_t pageX, int32_t pageY) override;
  void SetScrollPosition(TViewPoint pos) override;
  void SetScrollBar(TScrollAxis axis, int32_t position, int32_t maximum, int32_t largeChange) override;
  void InvalidateAll() override;
  void ScrollContent(int32_t dx, int32_t dy) override;
  void UpdateNow() override;
  void RepaintNow(const TRect& r) override;
  ICanvas* WindowCanvas() override { return &Canvas; }
  void CreateCaret(int32_t width, int32_t height) override;
  void CreateBitmapCaret(const TImageData& bitmap) override;
  void SetCaretPosition(int32_t x, int32_t y) override;
  void ShowCaret(bool visible) override;
  void DestroyCaret() override;
  void ToggleOverlay(const TRect& r) override;
  void ToggleFocusRect(const TRect& r) override;
  void InterfaceChanged() override { ++InterfaceChanges; }
  bool AcceptsInput() const override { return Live; }
  void TakeFocus() override;
  TViewPoint ClientToScreen(TViewPoint p) const override { return {p.X + ScreenOrigin.X, p.Y + ScreenOrigin.Y}; }
  void SetPointerCursor(int32_t cursor) override { Cursor = cursor; }
  std::optional<TViewPoint> PointerPosition() const override { return Pointer; }
  void ReleasePointer() override { Log.push_back("release pointer"); }
  void StartTimer(int32_t intervalMs, std::function<void()> tick) override;
  void StopTimer() override;
  // One timer period: runs the tick when the timer runs (what the clock would do).
  bool Tick();

  // The calls in order, one word each ("invalidate", "scroll 0 -10", "update", "repaint" ...).
  std::vector<std::string> Log;
  int Count(const std::string& prefix) const;

  int32_t Width, Height;
  TViewPoint Origin;
  bool Focus = false;
  TRecordingCanvas Canvas;
  TScrollBarState Bars[2];
  TCaretState Caret;
  std::vector<TRect> Overlay;
  std::vector<TRect> FocusRects;
  int InterfaceChanges = 0;
  bool Live = true;
  TViewPoint ScreenOrigin;  // where the text area's origin is on the screen
  int32_t Cursor = 0;
  std::optional<TViewPoint> Pointer;  // where the pointer rests over the text area, if it does
  int32_t TimerInterval = 0;  // 0: the timer stands
  std::function<void()> TimerTick;
  // Run by UpdateNow and RepaintNow while invalidations wait: the window's paint handler.
  std::function<void()> OnPaint;
  bool PaintPending = false;
  // What waits to be painted, in window coordinates: everything after InvalidateAll, the strip a
  // scroll uncovers. UpdateNow empties it after OnPaint.
  TRegion Dirty;
};
