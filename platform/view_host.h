// The window side of a document's view: what the engine asks of the window that shows it.
// The document window implements it; tests use a scripted fake.
#pragma once
#include <cstdint>

struct TViewPoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TViewPoint&) const = default;
};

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
};
