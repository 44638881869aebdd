// What the document-window fixtures share, with no toolkit in it: the screen device as start-up
// sets it up over a font backend, a document read from RTF text, and the point in the middle of a line that a click aims at.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/charsets.h"
#include "foundation/eighths.h"
#include "foundation/font_manager.h"
#include "foundation/kerning.h"
#include "foundation/service_bitmap.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/formats.h"
#include "document/pages.h"
#include "document/pagination.h"
#include "document/par_line.h"
#include "document/paragraph.h"
#include "document/view.h"
#include "formats/document_load.h"

namespace qmtest {

// The program's screen device over a font backend and a canvas factory, as start-up sets it; the
// globals it sets are cleared again at the end.
template <class TBackend, class TFactory>
struct TScreenDevice {
  TBackend Backend;
  TFactory Factory;
  std::unique_ptr<TFontManager> Fonts;
  TKerningPairsManager Kerning;
  std::unique_ptr<TServiceBitmap> Bitmap;
  TScopedOverride<TPaginationHooks> Hooks{PaginationHooks(), TPaginationHooks{}};

  TScreenDevice() {
    Fonts = std::make_unique<TFontManager>(Backend, charsets::ANSI_CHARSET);
    FontManager = Fonts.get();
    KerningPairsManager = &Kerning;
    InitDocumentDefaults(0x0409);
    SetDefaultFormatFonts(Fonts->DefaultSerifFont, Fonts->DefaultSansFont);
    SetScreenDevice(&Backend, &Factory);
    Bitmap = std::make_unique<TServiceBitmap>(Factory);
    ServiceBitmap = Bitmap.get();
  }
  ~TScreenDevice() {
    ServiceBitmap = nullptr;
    KerningPairsManager = nullptr;
    FontManager = nullptr;
  }
  TScreenDevice(const TScreenDevice&) = delete;
  TScreenDevice& operator=(const TScreenDevice&) = delete;
};

// A document in 12-point Arial: Styles goes into the header, Body is its text.
inline std::string ArialRtf(const std::string& body, const std::string& styles = {}) {
  return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + styles + "\\f0\\fs24 " + body + "}";
}

// Reads the RTF text into Doc from memory, the format found from the text.
inline bool LoadRtf(TDocument& doc, const std::string& rtf, TDocLoadServices& services) {
  TDocOpeningOptions options;
  options.FromMemory = true;
  options.Format = -1;
  options.Data = rtf.data();
  options.DataSize = int64_t(rtf.size());
  return LoadDocument(doc, options, services);
}

// The document point in the middle of the line at the boundary before character Pos of paragraph
// Par; the caret and the selection stay as they are. The window's DocToWindow makes it a window
// point.
inline TPoint LineMiddle(TDocument& doc, TDocumentView& view, int32_t par, int32_t pos) {
  TTextPosition p;
  p.Par = par;
  p.Pos = pos;
  view.LocatePosition(p, false);
  const TPage* page = GetPage(doc, p.Page);
  const TParLine& line = *doc.GetParagraph(par)->GetLine(p.Line);
  const int32_t x = FromEighths(doc.ZoomY(p.X)) + page->ViewRect.Left + doc.GetPageParams().ZoomedMarginLeft;
  const int32_t y = page->ViewRect.Top + doc.ZoomY(line.Top + line.Height / 2);
  return {x, y};
}

}  // namespace qmtest
