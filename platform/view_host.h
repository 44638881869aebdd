// The window side of a document's view: what the engine asks of the window that shows it.
// The document window implements it; tests use a scripted fake.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/canvas.h"

struct TViewPoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TViewPoint&) const = default;
};

enum class TScrollAxis : uint8_t { Horizontal, Vertical };

// The shapes drawn by inversion: showing one again takes it away, so a list of those on screen
// gains it or loses it.
template <class TShape>
void ToggleShownShape(std::vector<TShape>& shown, const TShape& shape) {
  if (auto it = std::find(shown.begin(), shown.end(), shape); it != shown.end()) shown.erase(it);
  else shown.push_back(shape);
}

class IViewHost {
 public:
  virtual ~IViewHost() = default;
  // The text area's client size in device pixels.
  virtual int32_t ClientWidth() const = 0;
  virtual int32_t ClientHeight() const = 0;
  virtual bool HasFocus() const = 0;
  // Scroll bars: the program sets range and page size; the position is the view's scroll position.
  virtual void SetScrollRange(int32_t extentWidth, int32_t extentHeight, int32_t pageX, int32_t pageY) = 0;
  virtual void SetScrollPosition(TViewPoint pos) = 0;
  virtual void InvalidateAll() = 0;
  // The system caret.
  virtual void CreateCaret(int32_t width, int32_t height) = 0;
  virtual void SetCaretPosition(int32_t x, int32_t y) = 0;
  virtual void ShowCaret(bool visible) = 0;
  virtual void DestroyCaret() = 0;

  // Where the text area starts in the window's canvas (the ruler may stand above it).
  virtual TViewPoint TextAreaOrigin() const { return {}; }
  // One scroll bar whole: its maximum (the extent), position and the step of a click beside the
  // thumb, which is not the thumb's size. The window does not report these changes back.
  virtual void SetScrollBar(TScrollAxis axis, int32_t position, int32_t maximum, int32_t largeChange) {
    (void)axis, (void)position, (void)maximum, (void)largeChange;
  }
  // Moves the text area's pixels by (Dx, Dy); the strip uncovered is left for the next paint,
  // which the window asks for itself.
  virtual void ScrollContent(int32_t dx, int32_t dy) { (void)dx, (void)dy, InvalidateAll(); }
  // Paints what is waiting to be painted now, before returning.
  virtual void UpdateNow() {}
  // Paints this rectangle of the window now (window coordinates).
  virtual void RepaintNow(const TRect& r) { (void)r, InvalidateAll(); }
  // The canvas the window shows; the engine may paint into it outside a paint request (a line
  // repainted after a keystroke). None: the window has no canvas yet.
  virtual ICanvas* WindowCanvas() { return nullptr; }
  // A caret of the given bitmap: where it is white the window's pixels are inverted.
  virtual void CreateBitmapCaret(const TImageData& bitmap) { CreateCaret(bitmap.Width, bitmap.Height); }
  // Feedback drawn by inversion over the content (drop caret, guide line, rubber band): showing
  // the same rectangle again takes it away.
  virtual void ToggleOverlay(const TRect& r) { (void)r; }
  // A focus rectangle (every other pixel of a frame one pixel wide) drawn by inversion over the
  // content, as the overlay is (a picture's rubber band).
  virtual void ToggleFocusRect(const TRect& r) { (void)r; }
  // The main window refreshes its commands and status bar.
  virtual void InterfaceChanged() {}

  // The input side. Whether the window takes input now: not while it is being taken down or the
  // program is closing.
  virtual bool AcceptsInput() const { return true; }
  // The text area takes the keyboard focus (a click in it).
  virtual void TakeFocus() {}
  // A text-area point on the screen (where a popup menu opens).
  virtual TViewPoint ClientToScreen(TViewPoint p) const { return p; }
  // The pointer's shape over the text area: a cursor number of the program's cursor manager, or a
  // negative number for one of the platform's own (arrow, sizing).
  virtual void SetPointerCursor(int32_t cursor) { (void)cursor; }
  // Where the pointer is over the text area (text-area coordinates); none when it is elsewhere.
  virtual std::optional<TViewPoint> PointerPosition() const { return std::nullopt; }
  // A drag has ended: the window no longer holds the pointer.
  virtual void ReleasePointer() {}
  // One repeating timer per window (auto-scroll): Tick runs every Interval milliseconds until
  // StopTimer; starting it again replaces the tick.
  virtual void StartTimer(int32_t intervalMs, std::function<void()> tick) { (void)intervalMs, (void)tick; }
  virtual void StopTimer() {}
};
