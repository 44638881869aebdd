// Painting a full 1920 x 1080 view of a generated 8 MB document near page 900 with the Qt raster
// canvas at 100 % and 400 %, and the pixel scroll by three lines. The recording canvas's count
// of operations per view is reported beside the times.
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include <QApplication>

#include <benchmark/benchmark.h>

#include "platform/charsets.h"
#include "platform/fake/canvas_fake.h"
#include "platform/qt/canvas_qt.h"
#include "platform/qt/font_backend_qt.h"
#include "platform/qt/view_host_qt.h"
#include "foundation/font_manager.h"
#include "foundation/kerning.h"
#include "foundation/service_bitmap.h"
#include "document/document.h"
#include "document/formats.h"
#include "document/line_breaking.h"
#include "document/pages.h"
#include "document/pagination.h"
#include "document/painting.h"
#include "document/paragraph.h"
#include "document/tags.h"
#include "document/view.h"
#include "tests/support/sample_paragraphs.h"
#include "bench/bench_screen.h"

namespace {

struct TBenchView {
  TBenchScreen Screen;
  TFontManager* Fonts = Screen.Fonts.get();
  std::unique_ptr<TDocument> Doc;
  std::unique_ptr<TQtViewHost> Host;
  std::unique_ptr<TDocumentView> View;
  int64_t Bytes = 0;

  TBenchView() {

    Doc = std::make_unique<TDocument>(TDocumentKind::Headless);
    Doc->SetPageParams(Doc->GetPageParams(), TPageLinesMode::KeepLines);
    std::mt19937 rng(7);
    const int32_t fonts[] = {Fonts->DefaultSerifFont, Fonts->DefaultSansFont};
    TParagraph* p = Doc->GetParagraph(0);
    while (Bytes < 8 * 1024 * 1024) {
      const int64_t length = 200 + int64_t(rng() % 1600);
      const std::string t = samples::RandomEncodedParagraph(rng, fonts, length, true);
      if (Bytes > 0) p = Doc->AddParagraph(p);
      p->Format[paAlignment] = (rng() % 3 == 0) ? 3 : 0;
      p->SetEncodedText(t);
      Bytes += int64_t(t.size());
    }
    Host = TBenchScreen::MakeHost(1920, 1080);
    Host->PaintHandler = [this](ICanvas& c, const TRegion& r) {
      View->UpdateRegion = r;
      View->PaintView(c);
    };
    View = std::make_unique<TDocumentView>(*Doc, Host.get());
    Paginate(*Doc, 0, 905, 0);
  }

  // The view at ZOOM with page 900's top at the window's top.
  void Show(int32_t zoom) {
    View->ApplyZoom(zoom);
    Host->InvalidateAll();
    View->ScrollTo({View->GetPageRect(900).Left, View->GetPageRect(900).Top});
    Host->UpdateNow();
  }
  void PaintAll(ICanvas& canvas) {
    View->SetUpdateRegion(View->TextArea());
    View->PaintView(canvas);
  }
};

TBenchView& Shared() {
  static TBenchView view;
  return view;
}

void BM_PaintFullView(benchmark::State& state) {
  TBenchView& b = Shared();
  const int32_t zoom = int32_t(state.range(0));
  b.Show(zoom);
  ICanvas& window = *b.Host->WindowCanvas();
  for (auto _ : state) b.PaintAll(window);
  if (const char* shot = std::getenv("QM_BENCH_SNAPSHOT"))
    static_cast<TQtImageCanvas&>(window).Image().save(QString::fromStdString(shot + std::to_string(zoom) + ".png"));
  // Operations of one view on the recording canvas, the service bitmap's included.
  TRecordingCanvasFactory recordingBitmaps;
  TServiceBitmap recordingBitmap(recordingBitmaps);
  recordingBitmap.MaxWidth = 4000;
  recordingBitmap.MaxHeight = 2000;
  // Sized once up front: a bitmap that grows is a new one, and its ops would start again.
  recordingBitmap.Width = 4000;
  recordingBitmap.Height = 2000;
  recordingBitmap.UpdateBitmap();
  TRecordingCanvas recording(1920, 1080, 96, TCanvasKind::Screen);
  ServiceBitmap = &recordingBitmap;
  b.PaintAll(recording);
  ServiceBitmap = b.Screen.Bitmap.get();
  const auto* lines = recordingBitmap.HasBitmap() ? static_cast<TRecordingCanvas*>(&recordingBitmap.Canvas()) : nullptr;
  state.counters["ops_window"] = double(recording.Ops().size());
  state.counters["ops_lines"] = lines ? double(lines->Ops().size()) : 0;
  state.counters["text_runs"] = lines ? double(lines->Count(TCanvasOpKind::TextRun)) : 0;
  state.counters["page"] = double(b.View->GetFirstVisiblePage());
  state.counters["width"] = b.Host->ClientWidth();
  state.counters["height"] = b.Host->ClientHeight();
}
BENCHMARK(BM_PaintFullView)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

// Arg 1: the window is shown (the offscreen platform's backing store moves and flushes its own
// pixels too); 0: hidden, the engine's part only (the canvas moved and the strip painted).
void BM_ScrollThreeLines(benchmark::State& state) {
  TBenchView& b = Shared();
  b.Host->setVisible(state.range(0) != 0);
  b.Show(100);
  const int32_t step = 3 * 16;  // three lines of 12-point text
  bool down = true;
  for (auto _ : state) {
    TPoint p = b.View->ScrollPos;
    p.Y += down ? step : -step;
    down = !down;
    b.View->ScrollTo(p);
  }
  state.counters["pixels"] = step;
  b.Host->setVisible(true);
}
BENCHMARK(BM_ScrollThreeLines)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
