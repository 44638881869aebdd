/*
 * Makes an X11 window that uses its screen's root visual draw through that screen's default
 * colormap, by asking the X server over the xcb connection Qt holds. It reads the window's
 * attributes and geometry, finds the screen whose root matches, and changes the colormap only when
 * the visual matches and the colormap differs. Without an X11 connection, or when a query fails,
 * nothing changes.
 */
#include "platform/qt/window_system_qt.h"

#include <cstdlib>
#include <memory>

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

namespace {
// xcb hands back replies allocated with malloc; this pointer frees each one when it leaves scope.
template <class TReply>
using TXcbReply = std::unique_ptr<TReply, decltype(&std::free)>;
}  // namespace

void UseScreenColormap(QWindow& window) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return;
  const auto id = xcb_window_t(window.winId());
  TXcbReply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr), &std::free);
  TXcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr),
                                               &std::free);
  if (!attributes || !geometry) return;
  // The geometry reply names the window's root, which picks out its screen among the setup's
  // roots.
  for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
    const xcb_screen_t& screen = *it.data;
    if (screen.root != geometry->root) continue;
    if (attributes->visual == screen.root_visual && attributes->colormap != screen.default_colormap) {
      const uint32_t colormap = screen.default_colormap;
      xcb_change_window_attributes(c, id, XCB_CW_COLORMAP, &colormap);
      xcb_flush(c);
    }
    return;
  }
}
