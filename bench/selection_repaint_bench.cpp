// A selection changed by an operation's update in a window over a generated document of about
// 8 MB: extended by one line and moved to a word elsewhere on the page. Reports the time and the
// pixels repainted per change (the whole text area before only the changed lines were painted).
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/fake/view_host_fake.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/pagination.h"
#include "document/undo.h"
#include "document/view.h"
#include "bench/bench_document.h"

namespace {

void Fill(TDocument& doc) {
  std::mt19937 rng(3);
  static const char* const words[] = {"the", "quick", "document", "writer", "paragraph", "of", "text", "line"};
  TParagraph* par = doc.GetParagraph(0);
  for (int64_t total = 0, p = 0; total < (8 << 20); ++p) {
    if (p > 0) par = doc.AddParagraph(par);
    std::string text;
    for (int w = 0; w < 40; ++w) {
      if (w) text += ' ';
      text += words[rng() % 8];
    }
    AppendFormatTag(text, tagSpecialChar, scParagraphEnd);
    total += int64_t(text.size());
    par->SetEncodedText(text);
  }
}

struct TWindow {
  TBenchDocument Bench{Fill};
  TFakeViewHost Host{1000, 800};
  TScopedOverride<std::function<void(TDocument&, TPage&)>> Place{PaginationHooks().PlacePageInView, PlacePageInView};
  TScopedOverride<std::function<void(TDocument&)>> Size{PaginationHooks().AfterPagination, SizeViewAfterPagination};
  std::unique_ptr<TDocumentView> View;
  TWindow() {
    TDocument& d = *Bench.Doc;
    View = std::make_unique<TDocumentView>(d, &Host);
    // The window shows its pages as soon as they are made.
    d.SetState(dsPaginationSuspended, false);
    InvalidateParagraphLayouts(d);
    FreePages(d);
    PaginateAll(d);
    View->UpdateViewExtent();
    View->SetCaret(0, 0, 0, TCaretMoveFlags::None);
  }
  // The pixels the host was asked to show since the last call.
  int64_t Painted() {
    int64_t area = 0;
    for (const std::string& entry : Host.Log) {
      int32_t l = 0, t = 0, r = 0, b = 0;
      if (sscanf(entry.c_str(), "repaint %d %d %d %d", &l, &t, &r, &b) == 4) area += int64_t(r - l) * (b - t);
    }
    Host.Log.clear();
    return area;
  }
};

void Select(TDocument& doc, int32_t sp, int32_t spos, int32_t ep, int32_t epos) {
  TDocUpdateInfo u = EmptyDocUpdateInfo;
  u.SelStartPar = sp;
  u.SelStartPos = spos;
  u.SelEndPar = ep;
  u.SelEndPos = epos;
  u.CaretPar = ep;
  u.CaretPos = epos;
  doc.OperationManager()->ApplyUpdate(u);
}

void BM_SelectionChangeByUpdate(benchmark::State& state) {
  TWindow w;
  TDocument& d = *w.Bench.Doc;
  const bool move = state.range(0) == 1;
  int64_t painted = 0, changes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Select(d, 0, 5, 0, 40);
    w.Painted();
    state.ResumeTiming();
    if (move) Select(d, 1, 10, 1, 15);
    else Select(d, 0, 5, 0, 120);
    state.PauseTiming();
    painted += w.Painted();
    ++changes;
    state.ResumeTiming();
  }
  state.counters["pixels_per_change"] = double(painted) / double(changes);
}
BENCHMARK(BM_SelectionChangeByUpdate)->Arg(0)->Arg(1)->ArgNames({"moved"})->Unit(benchmark::kMicrosecond);

}  // namespace
