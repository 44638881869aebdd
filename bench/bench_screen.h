// What the painting benchmarks share: a Qt application, the Qt fonts and canvases set up as the
// program's screen device, and a view host that paints off screen at a given size.
#pragma once
#include <memory>

#include <QApplication>

#include "platform/charsets.h"
#include "platform/qt/canvas_qt.h"
#include "platform/qt/font_backend_qt.h"
#include "platform/qt/view_host_qt.h"
#include "foundation/font_manager.h"
#include "foundation/kerning.h"
#include "foundation/service_bitmap.h"
#include "document/formats.h"
#include "document/pagination.h"
#include "document/view.h"

inline QApplication& BenchApp() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

struct TBenchScreen {
  QApplication& Qt = BenchApp();
  TQtFontBackend Backend;
  TQtCanvasFactory Factory;
  std::unique_ptr<TFontManager> Fonts;
  TKerningPairsManager Kerning;
  std::unique_ptr<TServiceBitmap> Bitmap;

  TBenchScreen() {
    Fonts = std::make_unique<TFontManager>(Backend, charsets::ANSI_CHARSET);
    FontManager = Fonts.get();
    KerningPairsManager = &Kerning;
    InitDocumentDefaults(0x0409);
    SetDefaultFormatFonts(Fonts->DefaultSerifFont, Fonts->DefaultSansFont);
    SetScreenDevice(&Backend, &Factory);
    Bitmap = std::make_unique<TServiceBitmap>(Factory);
    Bitmap->MaxWidth = 4000;
    Bitmap->MaxHeight = 2000;
    ServiceBitmap = Bitmap.get();
    PaginationHooks().PlacePageInView = PlacePageInView;
    PaginationHooks().AfterPagination = SizeViewAfterPagination;
  }

  // A frameless host without scroll bars, shown off screen at WIDTH x HEIGHT.
  static std::unique_ptr<TQtViewHost> MakeHost(int width, int height) {
    auto host = std::make_unique<TQtViewHost>();
    host->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    host->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    host->setFrameShape(QFrame::NoFrame);
    host->setAttribute(Qt::WA_DontShowOnScreen);
    host->show();
    host->resize(width, height);
    QApplication::processEvents();
    return host;
  }
};
