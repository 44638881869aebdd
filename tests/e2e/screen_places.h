// Where a document window shows its caret and its text on the screen, for the tests that check
// that what a tool stops on is in view and not under the tool's own window.
#pragma once
#include <QRect>

#include "platform/view_host.h"
#include "document/view.h"
#include "editor/input/hit_test.h"

namespace e2e {

inline QRect CaretOnScreen(const TDocumentView& view) {
  const TPoint o = view.TextAreaOrigin();
  const TViewPoint at =
      view.Host()->ClientToScreen({view.CaretX - view.ScrollPos.X + o.X, view.CaretY - view.ScrollPos.Y + o.Y});
  return QRect(QPoint(at.X, at.Y), QSize(view.CaretWidth, view.CaretHeight));
}

inline QRect TextAreaOnScreen(const TDocumentView& view) {
  const TPoint o = view.TextAreaOrigin();
  const TViewPoint at = view.Host()->ClientToScreen({o.X, o.Y});
  return QRect(QPoint(at.X, at.Y), QSize(view.ClientWidth(), view.ClientHeight()));
}

// The part of the selection the window shows, found as a click would find it: the points of the
// text area that hit selected text. Empty when none of it is in view.
inline QRect SelectionOnScreen(TDocumentView& view) {
  const TRect area = view.TextArea();
  QRect found;
  for (int32_t y = area.Top; y < area.Bottom; y += 3)
    for (int32_t x = area.Left; x < area.Right; x += 2) {
      const THitTestInfo hit = HitTest(view, x, y);
      if (hit.Zone != hzText || !hit.InSelection) continue;
      const TViewPoint at = view.Host()->ClientToScreen({x, y});
      found |= QRect(at.X, at.Y, 2, 3);
    }
  return found;
}

}  // namespace e2e
