/*
 * Maps a classic system-colour index to a role in the application's palette and returns that
 * colour packed as a 32-bit value, with red in the low byte, green next and blue in bits 16–23.
 * RoleOf holds the index table. SysColor consults it first, so an index without a role yields 0
 * even when no application exists. Only a known index falls back to ClassicSysColor when there is
 * no application object.
 */
#include "platform/qt/system_colors_qt.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

struct TRoleOf {
  QPalette::ColorGroup Group;
  QPalette::ColorRole Role;
};

// Which palette colour stands for each classic index.
bool RoleOf(int index, TRoleOf& r) {
  using P = QPalette;
  // Index 25, negative indices and anything above 30 have no role, and SysColor returns 0 for
  // them.
  switch (index) {
    case 0: r = {P::Active, P::Button}; return true;            // scroll bar
    case 1: r = {P::Active, P::Dark}; return true;              // desktop
    case 2: case 13: case 27: case 29: r = {P::Active, P::Highlight}; return true;
    case 3: case 28: r = {P::Inactive, P::Mid}; return true;    // inactive caption
    case 4: case 30: r = {P::Active, P::Window}; return true;   // menu, menu bar
    case 5: r = {P::Active, P::Base}; return true;              // window
    case 6: r = {P::Active, P::Shadow}; return true;            // window frame
    case 7: r = {P::Active, P::WindowText}; return true;        // menu text
    case 8: r = {P::Active, P::Text}; return true;              // window text
    case 9: case 14: r = {P::Active, P::HighlightedText}; return true;
    case 10: case 11: case 15: r = {P::Active, P::Button}; return true;
    case 12: case 16: r = {P::Active, P::Dark}; return true;    // workspace, button shadow
    case 17: r = {P::Disabled, P::Text}; return true;           // grey text
    case 18: r = {P::Active, P::ButtonText}; return true;
    case 19: r = {P::Disabled, P::WindowText}; return true;
    case 20: r = {P::Active, P::Light}; return true;
    case 21: r = {P::Active, P::Shadow}; return true;
    case 22: r = {P::Active, P::Midlight}; return true;
    case 23: r = {P::Active, P::ToolTipText}; return true;
    case 24: r = {P::Active, P::ToolTipBase}; return true;
    case 26: r = {P::Active, P::Link}; return true;
    default: return false;
  }
}

}  // namespace

uint32_t TQtSystemColors::SysColor(int index) const {
  TRoleOf r;
  if (!RoleOf(index, r)) return 0;
  if (!QGuiApplication::instance()) return ClassicSysColor(index);
  const QColor c = QGuiApplication::palette().color(r.Group, r.Role);
  // Example: a palette colour with red 0x12, green 0x34 and blue 0x56 comes out as 0x00563412; the
  // top byte stays zero.
  return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}
