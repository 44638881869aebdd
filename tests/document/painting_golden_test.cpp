// A page painted by the Qt raster canvas with formatting marks on, at 100 % and 200 %, compared
// with reference images that were checked by eye. Set QM_UPDATE_GOLDEN=1 to write them again.
#include "document/painting.h"

#include <cstdlib>
#include <memory>

#include <QImage>

#include <gtest/gtest.h>

#include "platform/charsets.h"
#include "platform/fake/view_host_fake.h"
#include "platform/qt/canvas_qt.h"
#include "platform/qt/font_backend_qt.h"
#include "foundation/font_manager.h"
#include "foundation/kerning.h"
#include "foundation/service_bitmap.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/line_breaking.h"
#include "document/pages.h"
#include "document/pagination.h"
#include "document/paragraph.h"
#include "document/tabs.h"
#include "document/view.h"
#include "tests/document/encoded_text.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"

namespace {

// A small page (3 x 2.5 inches, half-inch margins) of mixed text in a window just around it.
class GoldenPage {
 public:
  // Zoom is a percentage, applied after the page parameters, so the zoomed paper size read below
  // is at that zoom.
  explicit GoldenPage(int32_t zoom) {
    InitDocumentDefaults(0x0409);
    SetDefaultFormatFonts(Fonts->DefaultSerifFont, Fonts->DefaultSansFont);
    FreeParFormatAttrsDC();
    Bitmap->MaxWidth = Bitmap->MaxHeight = 4000;

    Doc = std::make_unique<TDocument>(TDocumentKind::Headless);
    TPageParams pp = Doc->GetPageParams();
    // Twips, 1440 to an inch: 4320 by 3600 is 3 by 2.5 inches, and 720 is half an inch.
    pp.PaperWidth = 4320;
    pp.PaperHeight = 3600;
    pp.MarginLeft = pp.MarginRight = pp.MarginTop = pp.MarginBottom = 720;
    Doc->SetPageParams(pp, TPageLinesMode::KeepLines);
    Doc->SetState(dsShowSpecialSymbols, true);
    Doc->ApplyZoom(zoom);
    const int32_t sans = Fonts->DefaultSansFont;
    TTabTable tabs;
    // Tab stops for the third paragraph: a right-aligned stop with a dot leader at 2700 twips and
    // a bar stop at 1200.
    tabs.AddStop(MakeTabStop(2700, tabRight, tldDot));
    tabs.AddStop(MakeTabStop(1200, tabBar, 0));
    // InternTable returns the number under which the document keeps this table; the third
    // paragraph refers to it through paTabTable.
    const int32_t table = Doc->GetTabManager().InternTable(tabs);
    const char* texts[] = {
        "{f%S}{s28}{b1}Heading{b0} text{P}",
        "Plain {i1}italic{i0} and {c2}coloured{c0} words with {h7}highlight{h0}, a{N}no-break space, wrapped over "
        "lines.{P}",
        "Price{T}12.50{L}Total{T}99{P}",
        "{o3}Raised{o0} and {-} dash{P}",
    };
    for (int i = 0; i < 4; ++i) {
      std::string t = texts[i];
      // "%S" in the heading is replaced by the sans font's number, so the heading uses that face
      // whatever number it was given.
      const size_t at = t.find("%S");
      if (at != std::string::npos) t.replace(at, 2, std::to_string(sans));
      // A new document already has paragraph 0; each later paragraph is added after the one before
      // it.
      TParagraph* p = i == 0 ? Doc->GetParagraph(0) : Doc->AddParagraph(Doc->GetParagraph(i - 1));
      if (i == 0) p->Format[paKeepWithNext] = 1;
      if (i == 2) p->Format[paTabTable] = table;
      p->SetEncodedText(test_text::Encode(t));
    }
    // The window is the zoomed paper plus 20 pixels each way, so at 200 % it doubles with the
    // page.
    const int32_t pw = Doc->GetPageParams().ZoomedPaperWidth, ph = Doc->GetPageParams().ZoomedPaperHeight;
    Host = std::make_unique<TFakeViewHost>(pw + 20, ph + 20);
    View = std::make_unique<TDocumentView>(*Doc, Host.get());
    Doc->ViewPageCount = 1;
    // Members are initialised before this body runs, so pagination already uses the
    // PlacePageInView and SizeViewAfterPagination hooks installed below.
    PaginateAll(*Doc);
    View->UpdateViewExtent();
  }
  // Teardown order: the view before the pages it shows, the pages before their document, then the
  // paragraph format attributes.
  ~GoldenPage() {
    View.reset();
    FreePages(*Doc);
    Doc.reset();
    FreeParFormatAttrsDC();
  }

  QImage Render() {
    TQtImageCanvas canvas(Host->Width, Host->Height, TCanvasKind::Screen);
    // The whole text area is marked for update, so PaintView draws everything rather than only a
    // changed part.
    View->SetUpdateRegion(View->TextArea());
    View->PaintView(canvas);
    // Converted to RGB32, like the reference image, so both are read pixel by pixel in the same
    // format.
    return canvas.Image().convertToFormat(QImage::Format_RGB32);
  }

 private:
  // Declared first, so the Qt application exists before the font backend, canvas factory and font
  // manager are built.
  QApplication& App_ = qmtest::EnsureQtApp();

 public:
  TQtFontBackend Backend;
  TQtCanvasFactory Factory;
  std::unique_ptr<TFontManager> Fonts = std::make_unique<TFontManager>(Backend, charsets::ANSI_CHARSET);
  TKerningPairsManager Kerning;
  std::unique_ptr<TServiceBitmap> Bitmap = std::make_unique<TServiceBitmap>(Factory);

 private:
  // Each override installs one of this page's services; members are destroyed in reverse order, so
  // these end before Fonts, Kerning and Bitmap do.
  TScopedOverride<TFontManager*> FontsInstalled_{FontManager, Fonts.get()};
  TScopedOverride<TKerningPairsManager*> KerningInstalled_{KerningPairsManager, &Kerning};
  TScopedOverride<TServiceBitmap*> BitmapInstalled_{ServiceBitmap, Bitmap.get()};
  TScopedOverride<std::function<void(TDocument&, TPage&)>> Place_{PaginationHooks().PlacePageInView, PlacePageInView};
  TScopedOverride<std::function<void(TDocument&)>> Size_{PaginationHooks().AfterPagination, SizeViewAfterPagination};
  TScopedOverride<std::function<TPaintOptions()>> Options_{PaintEnvironment().Options, [] {
                                                            TPaintOptions o;
                                                            o.PageNum = {true, 1, 1, 0, 1, 0};
                                                            return o;
                                                          }};
  struct TScreen {
    // Sets the screen device while the page lives and clears it on destruction; declared after
    // Backend and Factory, so both exist when it is set.
    TScreen(IFontBackend& f, ICanvasFactory& b) { SetScreenDevice(&f, &b); }
    ~TScreen() { SetScreenDevice(nullptr, nullptr); }
  } Screen_{Backend, Factory};

 public:
  std::unique_ptr<TDocument> Doc;
  std::unique_ptr<TFakeViewHost> Host;
  std::unique_ptr<TDocumentView> View;
};

// Pixels whose channels differ by more than a little; anti-aliasing may shift between builds of
// the font rasteriser, so a few of them are allowed.
int64_t DifferentPixels(const QImage& a, const QImage& b) {
  int64_t n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      // A pixel counts as different when any channel differs by more than 48 of 255; the caller
      // asserts that both images have the same size first.
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > 48 || std::abs(qGreen(p) - qGreen(q)) > 48 || std::abs(qBlue(p) - qBlue(q)) > 48)
        ++n;
    }
  return n;
}

void CompareWithGolden(int32_t zoom) {
  GoldenPage page(zoom);
  const QImage got = page.Render();
  const std::string path = qmtest::SourceDir() + "/tests/document/golden/page_marks_" + std::to_string(zoom) + ".png";
  // Only a value starting with '1' rewrites the reference; an unset or other value compares.
  const char* update = std::getenv("QM_UPDATE_GOLDEN");
  if (update && *update == '1') {
    ASSERT_TRUE(got.save(QString::fromStdString(path)));
    // Skipped rather than passed, so a run that rewrote the image never counts as a comparison.
    GTEST_SKIP() << "wrote " << path;
  }
  QImage want(QString::fromStdString(path));
  // A missing or unreadable reference fails here rather than being compared as an empty image.
  ASSERT_FALSE(want.isNull()) << path;
  want = want.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(got.size(), want.size());
  // Up to 0.5 % of pixels may differ: a 300 by 200 image allows 60000 / 200 = 300 pixels.
  const int64_t allowed = int64_t(got.width()) * got.height() / 200;
  EXPECT_LE(DifferentPixels(got, want), allowed);
}

TEST(PaintingGolden, PageWithMarksAt100Percent) { CompareWithGolden(100); }
// Each zoom has its own reference file, named by its percentage.
TEST(PaintingGolden, PageWithMarksAt200Percent) { CompareWithGolden(200); }

}  // namespace
