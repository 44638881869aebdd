/*
 * Shows a TCharMap model as a Qt control. The model owns the geometry, selection and hit testing,
 * and reports which rows and which magnified rectangle changed. This widget turns those reports
 * into update calls and paints the whole model into an off-screen image. A left press grabs the
 * mouse until release, Escape, a double-click, focus loss or a lost grab, each of which goes
 * through EndCapture.
 */
#include "editor/qt/char_map_widget.h"

#include <cmath>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "platform/qt/canvas_qt.h"
#include "platform/qt/key_map_qt.h"
#include "foundation/service_bitmap.h"

namespace {

// Zero or negative means the screen device's resolution, or 96 when there is no screen.
int32_t ScreenDpi(int32_t dpi) {
  if (dpi > 0) return dpi;
  return HasScreenDevice() ? GetScreenDC().LogPixelsX : 96;
}

// Floor rather than truncation, so -0.5 maps to -1 and not to 0.
TPoint CharMapPointOf(const QMouseEvent* e) {
  return {int32_t(std::floor(e->position().x())), int32_t(std::floor(e->position().y()))};
}

QRect CharMapQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

}  // namespace

// Model_ is built first, so its control size at the chosen dpi fixes the widget's size.
TCharMapWidget::TCharMapWidget(QWidget* parent, int32_t dpi) : QWidget(parent), Model_(ScreenDpi(dpi)) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedSize(Model_.ControlWidth(), Model_.ControlHeight());
}

QSize TCharMapWidget::sizeHint() const { return QSize(Model_.ControlWidth(), Model_.ControlHeight()); }

void TCharMapWidget::SetSelected(int32_t code, bool magnified) { Repaint(Model_.SetSelected(code, magnified)); }

void TCharMapWidget::RecreateFonts() {
  Model_.RecreateFonts();
  update();
}

void TCharMapWidget::Repaint(const TCharMapRepaint& repaint) {
  for (int32_t row : repaint.Rows) update(CharMapQRect(Model_.RowRect(row)));
  if (repaint.Magnified) update(CharMapQRect(*repaint.Magnified));
}

void TCharMapWidget::paintEvent(QPaintEvent* event) {
  // The whole map is cheap to draw; Qt keeps the screen to the region that needs it.
  TQtImageCanvas canvas(std::max(1, width()), std::max(1, height()), TCanvasKind::Bitmap, ScreenDpi(0));
  Model_.Paint(canvas, hasFocus());
  QPainter out(this);
  out.setClipRegion(event->region());
  out.drawImage(0, 0, canvas.Image());
}

void TCharMapWidget::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  TCharMapRepaint repaint;
  // False from the model leaves the focus and the mouse as they were.
  if (!Model_.MouseDown(CharMapPointOf(e), repaint)) return;
  setFocus(Qt::MouseFocusReason);
  Repaint(repaint);
  // The pointer leaves no trace over the magnified cell; the hit test clamps every point into
  // the grid, which stands in for holding the pointer inside the control.
  grabMouse(Qt::BlankCursor);
}

void TCharMapWidget::mouseMoveEvent(QMouseEvent* e) {
  if (Model_.MouseCaptured()) Repaint(Model_.MouseMove(CharMapPointOf(e)));
}

void TCharMapWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && Model_.MouseCaptured()) EndCapture();
}

void TCharMapWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  EndCapture();
  Repaint(Model_.DoubleClick(CharMapPointOf(e)));
}

void TCharMapWidget::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && Model_.MouseCaptured()) {
    EndCapture();
    return;
  }
  // Only unmodified keys, keypad aside, go to the model; anything it declines goes to QWidget so
  // dialog shortcuts still work.
  const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  TCharMapRepaint repaint;
  if (plain && Model_.KeyDown(VirtualKeyFromQtKey(e->key(), e->modifiers() & Qt::KeypadModifier), repaint)) {
    Repaint(repaint);
    return;
  }
  QWidget::keyPressEvent(e);
}

void TCharMapWidget::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  // The selected row repaints because its drawing depends on hasFocus.
  update(CharMapQRect(Model_.RowRect(TCharMap::RowOf(Model_.Selected()))));
}

void TCharMapWidget::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  EndCapture();
  Repaint(Model_.FocusLost());
  update(CharMapQRect(Model_.RowRect(TCharMap::RowOf(Model_.Selected()))));
}

bool TCharMapWidget::event(QEvent* e) {
  // The grab taken from us (another window, a popup): as when the button is released.
  if (e->type() == QEvent::UngrabMouse && Model_.MouseCaptured()) EndCapture();
  return QWidget::event(e);
}

void TCharMapWidget::EndCapture() {
  // Read before CancelMode, which ends the capture; the mouse is released only while this widget
  // still holds the grab.
  const bool held = Model_.MouseCaptured();
  Model_.CancelMode();
  if (held && QWidget::mouseGrabber() == this) releaseMouse();
}
