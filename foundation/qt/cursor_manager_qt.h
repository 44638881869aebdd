// The cursor manager: the document window's own cursors made into the platform's on first use
// and kept for the rest of the run.
#pragma once
#include <array>
#include <memory>

#include <QCursor>

class QWidget;

class TCursorManager {
 public:
  // The cursor of that number (1..31); none for any other number.
  const QCursor* Cursor(int32_t cursor);
  // The control shows the cursor from now on, and at once when the mouse is over it. Numbers
  // outside 1..31 change nothing: they are the platform's cursors, which the caller sets itself.
  void SetControlCursor(QWidget& control, int32_t cursor);

 private:
  std::array<std::unique_ptr<QCursor>, 31> Cursors_;
};

// Made by the shared-service start-up.
extern TCursorManager* CursorManager;
