// The Qt view host.
#include "platform/qt/view_host_qt.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>

namespace {
QRect ViewQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// XOR with 0x00FFFFFF flips the colour bits and leaves alpha untouched, so inverting twice
// restores the pixel. The area is first clipped to the image.
void InvertInImage(QImage& image, const QRect& r, const QImage* mask, const QPoint& maskOrigin) {
  const QRect area = r & image.rect();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) {
      // With a mask, only pixels where the mask is white (all colour bits set) are inverted. Mask
      // coordinates are taken relative to maskOrigin.
      if (mask && (mask->pixel(x - maskOrigin.x(), y - maskOrigin.y()) & 0x00FFFFFFu) != 0x00FFFFFFu) continue;
      line[x] ^= 0x00FFFFFFu;
    }
  }
}

// A focus rectangle in Image, which shows the window from Shift on: every other pixel of the
// frame's edges, counted in window coordinates so that each repaint picks the same ones.
void InvertFocusRectInImage(QImage& image, const QRect& frame, const QPoint& shift) {
  auto invert = [&](int x, int y) {
    // Only pixels with an even x + y are inverted, in window coordinates, so the dotted pattern
    // does not crawl when the image's offset changes.
    if (((x + y) & 1) != 0) return;
    const QPoint p(x + shift.x(), y + shift.y());
    if (!image.rect().contains(p)) return;
    reinterpret_cast<uint32_t*>(image.scanLine(p.y()))[p.x()] ^= 0x00FFFFFFu;
  };
  for (int x = frame.left(); x <= frame.right(); ++x) {
    invert(x, frame.top());
    // A one-row frame draws its row once, so no pixel is inverted twice and turned back.
    if (frame.bottom() != frame.top()) invert(x, frame.bottom());
  }
  // The sides skip the top and bottom rows, which the first loop already covered; for example, a
  // frame from (0, 0) to (3, 2) gets sides only at y 1.
  for (int y = frame.top() + 1; y < frame.bottom(); ++y) {
    invert(frame.left(), y);
    if (frame.right() != frame.left()) invert(frame.right(), y);
  }
}
}  // namespace

TQtViewHost::TQtViewHost(QWidget* parent) : QAbstractScrollArea(parent) {
  // paintEvent covers every pixel of its region from the canvas, so Qt need not erase first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  // The caret toggles every half of the flash time; a flash time of 0 or below means a 500 ms
  // step.
  Blink_.setInterval(flash > 0 ? flash / 2 : 500);
  connect(&Blink_, &QTimer::timeout, this, [this] { BlinkStep(); });
  connect(&Repeat_, &QTimer::timeout, this, [this] {
    // The tick may stop or restart the timer: it runs from a copy.
    if (const std::function<void()> tick = RepeatTick_) tick();
  });
  connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
          [this](int action) { OnBarAction(TScrollAxis::Horizontal, action); });
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
          [this](int action) { OnBarAction(TScrollAxis::Vertical, action); });
}

TQtViewHost::~TQtViewHost() = default;

int32_t TQtViewHost::ClientWidth() const { return viewport()->width(); }
int32_t TQtViewHost::ClientHeight() const { return viewport()->height(); }
// Focus may sit on the scroll area or on its viewport, and either one counts.
bool TQtViewHost::HasFocus() const { return hasFocus() || viewport()->hasFocus(); }

void TQtViewHost::TakeFocus() {
  // A widget set to accept no focus is left alone.
  if (focusPolicy() != Qt::NoFocus) setFocus();
}

TViewPoint TQtViewHost::ClientToScreen(TViewPoint p) const {
  const QPoint g = viewport()->mapToGlobal(QPoint(p.X, p.Y));
  return {g.x(), g.y()};
}

std::optional<TViewPoint> TQtViewHost::PointerPosition() const {
  const QPoint global = QCursor::pos();
  const QWidget* under = QApplication::widgetAt(global);
  // The result is nullopt when the pointer is over another widget or outside the window; widgets
  // inside the viewport still count.
  if (!under || (under != viewport() && !viewport()->isAncestorOf(under))) return std::nullopt;
  const QPoint p = viewport()->mapFromGlobal(global);
  return TViewPoint{p.x(), p.y()};
}

void TQtViewHost::ReleasePointer() {
  // Releases the grab only when the viewport holds it, so another widget's grab is not disturbed.
  if (viewport() == QWidget::mouseGrabber()) viewport()->releaseMouse();
}

// Replaces any earlier tick and restarts the timer, with an interval of at least 1 ms.
void TQtViewHost::StartTimer(int32_t intervalMs, std::function<void()> tick) {
  RepeatTick_ = std::move(tick);
  Repeat_.setInterval(std::max(1, intervalMs));
  Repeat_.start();
}

void TQtViewHost::StopTimer() { Repeat_.stop(); }

void TQtViewHost::SetScrollRange(int32_t extentWidth, int32_t extentHeight, int32_t pageX, int32_t pageY) {
  // Each bar keeps its current position while its range changes.
  SetScrollBar(TScrollAxis::Horizontal, horizontalScrollBar()->value(), extentWidth, pageX);
  SetScrollBar(TScrollAxis::Vertical, verticalScrollBar()->value(), extentHeight, pageY);
}

void TQtViewHost::SetScrollPosition(TViewPoint pos) {
  // SettingBars_ marks these moves as the program's own, so scrollContentsBy does not report them
  // back through UserScroll.
  SettingBars_ = true;
  horizontalScrollBar()->setValue(pos.X);
  verticalScrollBar()->setValue(pos.Y);
  SettingBars_ = false;
}

void TQtViewHost::SetScrollBar(TScrollAxis axis, int32_t position, int32_t maximum, int32_t largeChange) {
  const bool vertical = axis == TScrollAxis::Vertical;
  QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
  const int32_t page = vertical ? ClientHeight() : ClientWidth();
  // Qt's range ends where the thumb's left edge can go; the thumb is the client's size.
  SettingBars_ = true;
  // Example: an extent of 1000 with a 300-pixel client gives the range 0–700, a page step of 300
  // and a single step of 15. Qt clamps the position into that range.
  bar->setRange(0, std::max(0, maximum - page));
  bar->setPageStep(std::max(1, page));
  bar->setSingleStep(std::max(1, page / 20));
  bar->setValue(position);
  SettingBars_ = false;
  // Kept for OnBarAction, which pages by this amount rather than by the page step.
  LargeChange_[vertical ? 1 : 0] = largeChange;
}

void TQtViewHost::OnBarAction(TScrollAxis axis, int action) {
  QScrollBar* bar = axis == TScrollAxis::Vertical ? verticalScrollBar() : horizontalScrollBar();
  const int32_t large = LargeChange_[axis == TScrollAxis::Vertical ? 1 : 0];
  // Qt pages by the thumb's size; ours pages by the large change.
  if (action == QAbstractSlider::SliderPageStepAdd)
    bar->setSliderPosition(std::min(bar->maximum(), bar->value() + large));
  else if (action == QAbstractSlider::SliderPageStepSub)
    bar->setSliderPosition(std::max(bar->minimum(), bar->value() - large));
}

void TQtViewHost::scrollContentsBy(int dx, int dy) {
  // The bars moved: by the user (the window scrolls the view) or by the program (nothing to do).
  if (SettingBars_ || !UserScroll) return;
  // Each axis that moved reports its bar's new value.
  if (dx) UserScroll(TScrollAxis::Horizontal, horizontalScrollBar()->value());
  if (dy) UserScroll(TScrollAxis::Vertical, verticalScrollBar()->value());
}

// The canvas is replaced only when the viewport's size changes; the new one starts without content
// and is marked dirty as a whole, so PaintHandler redraws it.
void TQtViewHost::EnsureCanvas() {
  const int w = std::max(1, viewport()->width()), h = std::max(1, viewport()->height());
  if (Canvas_ && Canvas_->Width() == w && Canvas_->Height() == h) return;
  Canvas_ = std::make_unique<TQtImageCanvas>(w, h, TCanvasKind::Screen, logicalDpiY());
  EngineDirty_ = QRegion(0, 0, w, h);
}

void TQtViewHost::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The canvas is rebuilt before Resized runs, so the handler sees the new size.
  EnsureCanvas();
  if (Resized) Resized();
}

void TQtViewHost::InvalidateAll() {
  EnsureCanvas();
  EngineDirty_ = QRegion(0, 0, Canvas_->Width(), Canvas_->Height());
  Show(EngineDirty_);
}

void TQtViewHost::ScrollContent(int32_t dx, int32_t dy) {
  EnsureCanvas();
  QImage& image = Canvas_->Image();
  const QRect all = image.rect();
  // In place, row by row: a scroll by a few lines must not copy the whole image.
  const int w = image.width(), h = image.height();
  // A scroll as large as the image in either direction skips the copy, since every pixel is then
  // uncovered.
  if (std::abs(dx) < w && std::abs(dy) < h) {
    const int rows = h - std::abs(dy), cols = w - std::abs(dx);
    const size_t bytes = size_t(cols) * 4;
    auto moveRow = [&](int to, int from) {
      uchar* d = image.scanLine(to) + (dx > 0 ? dx * 4 : 0);
      const uchar* s = image.constScanLine(from) + (dx < 0 ? -dx * 4 : 0);
      // memmove allows the source and destination to overlap within a row.
      std::memmove(d, s, bytes);
    };
    // The loop's direction keeps source rows from being overwritten before they are read:
    // scrolling down goes from the bottom up. For example, with dy 3 and h 10, row 6 moves to row
    // 9 first.
    if (dy <= 0)
      for (int y = 0; y < rows; ++y) moveRow(y, y - dy);
    else
      for (int y = rows - 1; y >= 0; --y) moveRow(y + dy, y);
  }
  const QRect kept = all.translated(dx, dy) & all;
  // Areas still waiting for the engine move with the content, and the uncovered strip is added to
  // them.
  EngineDirty_ = EngineDirty_.translated(dx, dy) & all;
  const QRegion uncovered = QRegion(all) - QRegion(kept);
  EngineDirty_ += uncovered;
  // The window's own pixels move too; only the strip uncovered is shown again (and the overlay,
  // which stays where it is).
  viewport()->scroll(dx, dy);
  // Pending screen areas shift too, because viewport()->scroll moved the window's pixels.
  ScreenDirty_ = ScreenDirty_.translated(dx, dy) & all;
  QRegion again = uncovered;
  // Overlay and focus rectangles stay in window coordinates, so the bounding box of their old and
  // shifted spots is shown again.
  for (const QRect& r : Overlay_) again += r.translated(dx, dy) | r;
  for (const QRect& r : FocusRects_) again += r.translated(dx, dy) | r;
  Show(again);
}

// Pending engine areas are painted into the canvas first, then every area marked for the screen is
// repainted synchronously.
void TQtViewHost::UpdateNow() {
  PaintPending();
  if (ScreenDirty_.isEmpty()) return;
  const QRegion r = ScreenDirty_;
  ScreenDirty_ = QRegion();
  viewport()->repaint(r);
}

// Records the area for UpdateNow and asks Qt for an asynchronous paint.
void TQtViewHost::Show(const QRegion& r) {
  ScreenDirty_ += r;
  viewport()->update(r);
}

// Repaints at once without touching either dirty region.
void TQtViewHost::RepaintNow(const TRect& r) { viewport()->repaint(ViewQRect(r)); }

void TQtViewHost::PaintPending() {
  EnsureCanvas();
  // Without a handler, the dirty region stays and is painted once one is set.
  if (EngineDirty_.isEmpty() || !PaintHandler) return;
  TRegion region;
  // QRect's right and bottom are inclusive, hence + 1; for example, QRect(0, 0, 10, 5) becomes {0,
  // 0, 10, 5}.
  for (const QRect& r : EngineDirty_) region.Add({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
  // Cleared before the handler runs, so areas the handler marks dirty while it runs wait for the
  // next pass.
  EngineDirty_ = QRegion();
  PaintHandler(*Canvas_, region);
}

QRect TQtViewHost::CaretRect() const { return Caret_; }

void TQtViewHost::DrawOnTop(QImage& image, const QRect& area) const {
  // Image holds the canvas's Area; the overlay and the caret are inverted in it.
  const QPoint shift = -area.topLeft();
  // Overlay rectangles are clipped to the area, while focus frames are bounds-checked per pixel
  // instead.
  for (const QRect& r : Overlay_) InvertInImage(image, (r & area).translated(shift), nullptr, {});
  for (const QRect& r : FocusRects_) InvertFocusRectInImage(image, r, shift);
  // The caret mask's origin is the caret's top-left corner, shifted into the image.
  if (CaretDrawn())
    InvertInImage(image, (Caret_ & area).translated(shift), CaretMask_.isNull() ? nullptr : &CaretMask_,
                  Caret_.topLeft() + shift);
}

void TQtViewHost::paintEvent(QPaintEvent* event) {
  // The canvas is brought up to date before it is copied to the window.
  PaintPending();
  // What this event paints no longer needs an UpdateNow.
  ScreenDirty_ -= event->region();
  QPainter p(viewport());
  const QImage& canvas = Canvas_->Image();
  for (const QRect& r : event->region()) {
    const QRect area = r & canvas.rect();
    if (area.isEmpty()) continue;
    p.drawImage(area.topLeft(), canvas, area);
    // Caret and overlay are inverted in a copy of just the part they cover: the canvas keeps the
    // plain content, and a whole-window copy on every paint would cost more than the paint.
    QRect onTop;
    for (const QRect& o : Overlay_) onTop |= o & area;
    for (const QRect& o : FocusRects_) onTop |= o & area;
    if (CaretDrawn()) onTop |= Caret_ & area;
    if (onTop.isEmpty()) continue;
    QImage part = canvas.copy(onTop);
    DrawOnTop(part, onTop);
    p.drawImage(onTop.topLeft(), part);
  }
}

// Returns what the window shows, overlay and caret included, or an empty image before any canvas
// exists.
QImage TQtViewHost::Shown() const {
  if (!Canvas_) return {};
  QImage whole = Canvas_->Image().copy();
  DrawOnTop(whole, whole.rect());
  return whole;
}

// A new caret stays hidden until ShowCaret(true) and keeps its old position. It is at least 1×1,
// and any earlier bitmap mask is dropped.
void TQtViewHost::CreateCaret(int32_t width, int32_t height) {
  CaretExists_ = true;
  CaretVisible_ = false;
  CaretMask_ = QImage();
  Caret_.setSize(QSize(std::max(1, width), std::max(1, height)));
}

void TQtViewHost::CreateBitmapCaret(const TImageData& bitmap) {
  CreateCaret(bitmap.Width, bitmap.Height);
  // The mask replaces the plain block, so only the bitmap's white pixels invert.
  CaretMask_ = ToQImage(bitmap);
}

void TQtViewHost::SetCaretPosition(int32_t x, int32_t y) {
  const QRect old = Caret_;
  Caret_.moveTo(x, y);
  // Both the old and the new spot are shown again, but only while the caret is drawn.
  if (CaretDrawn()) Show(QRegion(old) + Caret_);
}

void TQtViewHost::ShowCaret(bool visible) {
  // Asking for the current state again does nothing.
  if (!CaretExists_ || visible == CaretVisible_) return;
  CaretVisible_ = visible;
  // The caret starts in its on phase, so it appears at once when shown; the blink timer runs only
  // while the caret is visible.
  CaretOn_ = true;
  if (visible)
    Blink_.start();
  else
    Blink_.stop();
  Show(Caret_);
}

void TQtViewHost::DestroyCaret() {
  // The caret's spot is queued for repaint before the flags clear.
  if (CaretDrawn()) Show(Caret_);
  CaretExists_ = CaretVisible_ = false;
  Blink_.stop();
}

void TQtViewHost::BlinkStep() {
  // Each timer step flips the phase and repaints just the caret's rectangle.
  CaretOn_ = !CaretOn_;
  Show(Caret_);
}

void TQtViewHost::ToggleOverlay(const TRect& r) {
  const QRect q = ViewQRect(r);
  ToggleShownShape(Overlay_, q);
  // The rectangle is queued for repaint so the change appears.
  Show(q);
}

void TQtViewHost::ToggleFocusRect(const TRect& r) {
  const QRect q = ViewQRect(r);
  ToggleShownShape(FocusRects_, q);
  Show(q);
}

void TQtViewHost::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  InterfaceChanged();
}

void TQtViewHost::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  InterfaceChanged();
}
