// The character map as a Qt control over TCharMap: it paints the model through the program's
// canvas, holds the mouse while the left button is down and turns keys into virtual-key codes.
#pragma once
#include <QWidget>

#include "editor/char_map.h"

class TCharMapWidget : public QWidget {
 public:
  // Dpi: the screen resolution the cells are scaled to (0: the screen device's).
  explicit TCharMapWidget(QWidget* parent = nullptr, int32_t dpi = 0);

  TCharMap& Model() { return Model_; }
  const TCharMap& Model() const { return Model_; }
  // Selection through the control, so that what changed is repainted.
  void SetSelected(int32_t code, bool magnified);
  // The fonts made again and the whole control repainted.
  void RecreateFonts();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void Repaint(const TCharMapRepaint& repaint);
  // Releases the mouse and shows the cursor again; the cell stays as it is.
  void EndCapture();

  TCharMap Model_;
};
