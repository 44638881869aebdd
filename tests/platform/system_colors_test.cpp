/*
 * Checks the system colour lookup by index: through the Qt backend, which reads the application
 * palette, and also with no backend or with a fake one. Colours are packed with red in the low
 * byte.
 */
#include <QPalette>

#include <gtest/gtest.h>

#include "platform/fake/system_colors_fake.h"
#include "platform/qt/system_colors_qt.h"
#include "foundation/services.h"
#include "tests/support/qt_app.h"

namespace {

// Red is in bits 0 to 7, green in 8 to 15 and blue in 16 to 23.
constexpr uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

TEST(SystemColors, QtBackendReadsTheApplicationPalette) {
  qmtest::EnsureQtApp();
  const QPalette saved = QGuiApplication::palette();
  QPalette p = saved;
  p.setColor(QPalette::Active, QPalette::Base, QColor(1, 2, 3));
  p.setColor(QPalette::Active, QPalette::Text, QColor(200, 100, 50));
  p.setColor(QPalette::Active, QPalette::Button, QColor(9, 8, 7));
  p.setColor(QPalette::Active, QPalette::Dark, QColor(40, 41, 42));
  // Only Active colours are set. The saved palette is restored at the end so that later tests see
  // the original.
  QGuiApplication::setPalette(p);

  TQtSystemColors colors;
  TScopedOverride installed(SystemColorServices().Colors, static_cast<const ISystemColors*>(&colors));
  EXPECT_EQ(GetSysColor(5), Rgb(1, 2, 3));
  EXPECT_EQ(GetSysColor(8), Rgb(200, 100, 50));
  EXPECT_EQ(GetSysColor(15), Rgb(9, 8, 7));
  EXPECT_EQ(GetSysColor(16), Rgb(40, 41, 42));
  // Index 12 reads the same Dark palette colour as index 16.
  EXPECT_EQ(GetSysColor(12), Rgb(40, 41, 42));
  // An index past the known ones, or a negative one, gives zero.
  EXPECT_EQ(GetSysColor(25), 0u);
  EXPECT_EQ(GetSysColor(-1), 0u);
  QGuiApplication::setPalette(saved);
}

// No backend is installed here, so the built-in classic colours apply.
TEST(SystemColors, ClassicColorsWithoutABackend) {
  EXPECT_EQ(GetSysColor(5), Rgb(255, 255, 255));
  EXPECT_EQ(GetSysColor(8), 0u);
  EXPECT_EQ(GetSysColor(99), 0u);
  TFakeSystemColors fake;
  fake.Set(8, Rgb(1, 1, 1));
  TScopedOverride installed(SystemColorServices().Colors, static_cast<const ISystemColors*>(&fake));
  EXPECT_EQ(GetSysColor(8), Rgb(1, 1, 1));
  // An index the fake has not set falls back to the classic colour.
  EXPECT_EQ(GetSysColor(15), ClassicSysColor(15));
}

}  // namespace
