// A document of 500 PNG pictures (300 x 200, each different), one per paragraph among some text,
// scrolled from top to bottom a window at a time through the view's paint path onto a Qt bitmap
// canvas. Reported: the median time per window, the peak of the picture cache's live bytes and
// count, and the growth of resident memory over the scroll.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include <benchmark/benchmark.h>

#include "platform/charsets.h"
#include "platform/qt/canvas_qt.h"
#include "platform/qt/font_backend_qt.h"
#include "platform/qt/view_host_qt.h"
#include "foundation/font_manager.h"
#include "foundation/kerning.h"
#include "foundation/service_bitmap.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/formats.h"
#include "document/pages.h"
#include "document/pagination.h"
#include "document/painting.h"
#include "document/paragraph.h"
#include "document/view.h"
#include "formats/bitmap.h"
#include "formats/picture_codecs.h"
#include "tests/document/encoded_text.h"
#include "bench/bench_screen.h"

namespace {

// One picture per paragraph, so this is also the paragraph count.
constexpr int kPictures = 500;

// Reads /proc/self/status one word at a time and skips the rest of each line that doesn't match;
// for the line "VmRSS:  123456 kB" with key "VmRSS:" it returns 123456. It returns -1 when the
// file or the key is missing.
int64_t StatusKb(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string name;
  int64_t kb = -1;
  while (f >> name) {
    if (name == key) {
      f >> kb;
      break;
    }
    std::getline(f, name);
  }
  return kb;
}

// Gradients, stripes and a disc that move with the index, so no two pictures compress alike.
TBitmap MakePicture(int index) {
  // 300 × 200 pixels at 3 bytes each: 180,000 bytes before PNG encoding.
  TBitmap b(300, 200, TPixelFormat::pf24bit);
  // Index 1 gives a disc centred at (77, 83) with radius 21; the modulos keep the centre inside
  // the 300 × 200 picture.
  const int cx = 40 + (index * 37) % 220, cy = 30 + (index * 53) % 140, radius = 20 + index % 40;
  for (int y = 0; y < 200; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < 300; ++x) {
      const bool disc = (x - cx) * (x - cx) + (y - cy) * (y - cy) < radius * radius;
      // The diagonal stripes are 4 to 12 pixels wide, depending on index % 9.
      const bool stripe = ((x + y + index) / (4 + index % 9)) % 2 == 0;
      row[3 * x] = uint8_t(disc ? 255 - index % 200 : (x * 255) / 300);
      row[3 * x + 1] = uint8_t(stripe ? (y * 255) / 200 : index * 7);
      row[3 * x + 2] = uint8_t(disc ? 30 : ((x ^ y) + index) & 0xFF);
    }
  }
  return b;
}

struct TPictureBench {
  TBenchScreen Screen;
  // Screen is declared before Fonts, so it is already built when Fonts reads from it.
  TFontManager* Fonts = Screen.Fonts.get();
  std::unique_ptr<TDocument> Doc;
  std::unique_ptr<TQtViewHost> Host;
  std::unique_ptr<TDocumentView> View;
  // The sum of the PNG sizes, reported as stored_kib.
  int64_t StoredBytes = 0;

  TPictureBench() {
    // Picture services are installed before any picture is encoded below.
    InstallPictureServices();

    Doc = std::make_unique<TDocument>(TDocumentKind::Headless);
    Doc->SetPageParams(Doc->GetPageParams(), TPageLinesMode::KeepLines);
    TParagraph* p = Doc->GetParagraph(0);
    for (int i = 0; i < kPictures; ++i) {
      auto pic = std::make_unique<TDocPicture>(Doc.get());
      pic->Width = 300 * 15;  // twips at 96 dpi
      pic->Height = 200 * 15;
      pic->Image->Kind = TStoredKind::Bitmap;
      pic->Image->StoredData = EncodePicturePng(MakePicture(i));
      StoredBytes += int64_t(pic->Image->StoredData.size());
      // The returned id goes into the caption's {X…} marker below.
      const int32_t id = Doc->GetObjectManager().AddObject(std::move(pic));
      // The first picture uses paragraph 0, which the document already holds.
      if (i > 0) p = Doc->AddParagraph(p);
      p->SetEncodedText(test_text::Encode("Picture " + std::to_string(i) + " of the series, with a caption line: {X" +
                                          std::to_string(id) + "} and some words after it to wrap.{P}"));
    }
    Host = TBenchScreen::MakeHost(1280, 1000);
    View = std::make_unique<TDocumentView>(*Doc, Host.get());
    Paginate(*Doc, 0, 1 << 20, 0);
  }
};

// The function-local static builds the 500-picture document on the first call and reuses it for
// every repetition.
TPictureBench& Shared() {
  static TPictureBench bench;
  return bench;
}

void BM_ScrollThroughPictures(benchmark::State& state) {
  TPictureBench& b = Shared();
  ICanvas& window = *b.Host->WindowCanvas();
  TPictureCache& cache = CurrentPictureCache();
  std::vector<double> pageMs;
  int64_t peakBytes = 0, peakCount = 0, rssGrowthKb = 0;
  for (auto _ : state) {
    // Every picture stored again, as a freshly opened document has them.
    for (const auto& o : b.Doc->GetObjectManager().Objects()) o->Image->SetStored(true);
    // Only the last iteration's growth in resident memory is kept for the counter.
    const int64_t rssBefore = StatusKb("VmRSS:");
    pageMs.clear();
    // Each step is one client height, so successive windows meet without overlapping.
    const int32_t step = b.View->ClientHeight();
    for (int32_t y = 0;; y += step) {
      b.View->ScrollTo({0, y});
      const auto start = std::chrono::steady_clock::now();
      // The whole text area is marked for update, so PaintView redraws the full window and not
      // only a newly exposed strip.
      b.View->SetUpdateRegion(b.View->TextArea());
      b.View->PaintView(window);
      pageMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      // The cache is sampled once after each window, so a higher peak reached in the middle of a
      // paint is missed.
      peakBytes = std::max<int64_t>(peakBytes, cache.LiveBytes);
      peakCount = std::max<int64_t>(peakCount, cache.LiveCount);
      // Stops when the view clamps the scroll below the requested y, or when the next window would
      // start past the extent: with an extent of 10,000 and a step of 1,000, the last window is at
      // 9,000.
      if (b.View->ScrollPos.Y < y || y + step >= b.View->ViewExtent.Y) break;
    }
    rssGrowthKb = StatusKb("VmRSS:") - rssBefore;
  }
  std::vector<double> sorted = pageMs;
  std::sort(sorted.begin(), sorted.end());
  // size / 2 takes the upper of the two middle values for an even count: of 4 values, index 2.
  state.counters["median_page_ms"] = sorted.empty() ? 0 : sorted[sorted.size() / 2];
  state.counters["windows"] = double(pageMs.size());
  state.counters["pages"] = double(b.Doc->GetPageCount());
  state.counters["peak_live_kib"] = double(peakBytes) / 1024;
  state.counters["peak_live_count"] = double(peakCount);
  state.counters["stored_kib"] = double(b.StoredBytes) / 1024;
  state.counters["rss_growth_kib"] = double(rssGrowthKb);
}
// Each repetition scrolls through the document once; pageMs holds that scroll's windows.
BENCHMARK(BM_ScrollThroughPictures)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
