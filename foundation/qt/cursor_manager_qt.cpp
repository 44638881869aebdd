/*
 * Turns each numbered cursor shape into a platform cursor on first request and keeps it in
 * Cursors_ for later calls.
 */
#include "foundation/qt/cursor_manager_qt.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "foundation/cursor_images.h"

TCursorManager* CursorManager = nullptr;

const QCursor* TCursorManager::Cursor(int32_t cursor) {
  if (cursor < 1 || cursor > CursorCount) return nullptr;
  std::unique_ptr<QCursor>& slot = Cursors_[size_t(cursor - 1)];
  if (!slot) {
    const TCursorShape shape = MakeCursorShape(cursor);
    // The image only wraps the shape's pixels, four bytes a pixel per row; copy() gives the pixmap
    // its own data before shape goes out of scope.
    QImage image(reinterpret_cast<const uchar*>(shape.Image.Pixels.data()), shape.Image.Width, shape.Image.Height,
                 shape.Image.Width * 4, QImage::Format_ARGB32);
    slot = std::make_unique<QCursor>(QPixmap::fromImage(image.copy()), shape.HotSpot.X, shape.HotSpot.Y);
  }
  return slot.get();
}

void TCursorManager::SetControlCursor(QWidget& control, int32_t cursor) {
  if (const QCursor* c = Cursor(cursor)) control.setCursor(*c);
}
