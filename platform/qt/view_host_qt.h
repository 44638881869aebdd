// The view host on Qt: a scroll area whose viewport is the text area. The engine paints into a
// backing image (the window canvas) outside paint events too; the viewport shows that image,
// then our own blinking caret and the inverted overlay on top.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include <QAbstractScrollArea>
#include <QRegion>
#include <QTimer>

#include "platform/qt/canvas_qt.h"
#include "platform/view_host.h"

class TQtViewHost : public QAbstractScrollArea, public IViewHost {
 public:
  explicit TQtViewHost(QWidget* parent = nullptr);
  ~TQtViewHost() override;

  // The engine paints the region (window coordinates) into the canvas: the document window sets
  // the view's update region to it and calls its paint entry.
  std::function<void(ICanvas& canvas, const TRegion& region)> PaintHandler;
  // The user moved a scroll bar to a new position (a click beside the thumb moves by the large
  // change); the window scrolls its view there.
  std::function<void(TScrollAxis axis, int32_t position)> UserScroll;
  // The text area changed its size.
  std::function<void()> Resized;
  std::function<void()> OnInterfaceChanged;

  int32_t ClientWidth() const override;
  int32_t ClientHeight() const override;
  bool HasFocus() const override;
  void SetScrollRange(int32_t extentWidth, int32_t extentHeight, int32_t pageX, int32_t pageY) override;
  void SetScrollPosition(TViewPoint pos) override;
  void SetScrollBar(TScrollAxis axis, int32_t position, int32_t maximum, int32_t largeChange) override;
  void InvalidateAll() override;
  void ScrollContent(int32_t dx, int32_t dy) override;
  void UpdateNow() override;
  void RepaintNow(const TRect& r) override;
  ICanvas* WindowCanvas() override { return Canvas_.get(); }
  void CreateCaret(int32_t width, int32_t height) override;
  void CreateBitmapCaret(const TImageData& bitmap) override;
  void SetCaretPosition(int32_t x, int32_t y) override;
  void ShowCaret(bool visible) override;
  void DestroyCaret() override;
  void ToggleOverlay(const TRect& r) override;
  void ToggleFocusRect(const TRect& r) override;
  void InterfaceChanged() override {
    if (OnInterfaceChanged) OnInterfaceChanged();
  }
  void TakeFocus() override;
  TViewPoint ClientToScreen(TViewPoint p) const override;
  std::optional<TViewPoint> PointerPosition() const override;
  void ReleasePointer() override;
  void StartTimer(int32_t intervalMs, std::function<void()> tick) override;
  void StopTimer() override;

  // What the viewport shows now, caret and overlay included (for tests).
  QImage Shown() const;
  // The caret is drawn in this blink phase (tests step it by hand).
  bool CaretDrawn() const { return CaretOn_ && CaretVisible_ && CaretExists_; }
  void BlinkStep();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void EnsureCanvas();
  // The window shows this part of the canvas again (at the next paint, or at UpdateNow).
  void Show(const QRegion& r);
  void PaintPending();
  void DrawOnTop(QImage& image, const QRect& area) const;
  QRect CaretRect() const;
  void OnBarAction(TScrollAxis axis, int action);

  std::unique_ptr<TQtImageCanvas> Canvas_;
  QRegion EngineDirty_;  // waits for the engine to paint it into the canvas
  QRegion ScreenDirty_;  // waits to be shown
  int32_t LargeChange_[2] = {0, 0};
  bool SettingBars_ = false;
  // Our caret: a solid block or the inverted white of a bitmap, blinking.
  bool CaretExists_ = false, CaretVisible_ = false, CaretOn_ = true;
  QRect Caret_;
  QImage CaretMask_;
  QTimer Blink_;
  QTimer Repeat_;
  std::function<void()> RepeatTick_;
  std::vector<QRect> Overlay_;
  std::vector<QRect> FocusRects_;
};
