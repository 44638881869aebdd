// A rectangular block dragged in a document window offscreen over the generated 8 MB RTF file:
// its corner moved down one line at a time over the first page and back, and moved sideways by
// a few pixels on one line. Each change is painted onto the window's canvas and shown.
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QMdiArea>

#include <benchmark/benchmark.h>

#include "document/document.h"
#include "document/pages.h"
#include "document/paragraph.h"
#include "document/view.h"
#include "formats/document_load.h"
#include "editor/qt/document_form.h"
#include "tests/support/samples.h"
#include "bench/bench_screen.h"
#include "bench/bench_window_host.h"

namespace {

struct TWindow {
  TBenchScreen Screen;
  TQuietHost Host;
  TDocLoadServices Services;
  QMdiArea Area;
  TDocumentForm* Form = nullptr;
  std::vector<TTextPosition> Lines;  // the lines of the first page, top to bottom

  TWindow() {
    const std::string path = "/tmp/quillmar-block-bench-" + std::to_string(::getpid()) + ".rtf";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      const std::string rtf = samples::SampleRtf(24000);
      std::fwrite(rtf.data(), 1, rtf.size(), f);
      std::fclose(f);
    }
    Area.setAttribute(Qt::WA_DontShowOnScreen);
    Area.resize(1280, 1000);
    Area.show();
    QApplication::processEvents();
    TMdiPlacementState placement;
    Form = OpenDocumentForm(path, Area, placement, Host, Services);
    std::remove(path.c_str());
    if (!Form) return;
    QApplication::processEvents();
    Form->TextView().UpdateNow();
    TDocument& doc = Form->Document();
    for (int32_t par = 0; par < doc.GetParagraphCount(); ++par) {
      const TParagraph& p = *doc.GetParagraph(par);
      if (!p.IsLaidOut()) break;
      for (int32_t l = 0; l < p.GetLineCount(); ++l) {
        const TParLine& line = *p.GetLine(l);
        if (!line.Page || line.Page->Index > 0) return;
        TTextPosition at;
        at.Par = par;
        at.Pos = line.PlainOffset;
        at.Line = l;
        Lines.push_back(at);
      }
    }
  }
  ~TWindow() {
    delete Form;
    QApplication::processEvents();
  }
  // The block from the first line's column 40 (layout eighths of 8) to Current at X.
  void Drag(const TTextPosition& current, int32_t x) {
    TBlockSelection b = Form->Input().BlockSelection;
    b.Anchor = Lines.front();
    b.AnchorX = 40 * 64;
    b.Current = current;
    b.CurrentX = x;
    Form->Input().UpdateBlockSelection(b);
    Form->TextView().UpdateNow();
  }
};

void BM_BlockCornerMovesByLines(benchmark::State& state) {
  TWindow w;
  if (!w.Form || w.Lines.size() < 4) {
    state.SkipWithError("the file did not load");
    return;
  }
  const int32_t n = int32_t(w.Lines.size());
  w.Drag(w.Lines[1], 300 * 64);
  int32_t k = 1, step = 1, changes = 0;
  for (auto _ : state) {
    if (k + step < 1 || k + step >= n) step = -step;
    k += step;
    w.Drag(w.Lines[size_t(k)], 300 * 64);
    ++changes;
  }
  state.counters["page_lines"] = n;
  state.counters["changes"] = changes;
}
BENCHMARK(BM_BlockCornerMovesByLines)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BlockCornerMovesSideways(benchmark::State& state) {
  TWindow w;
  if (!w.Form || w.Lines.size() < 24) {
    state.SkipWithError("the file did not load");
    return;
  }
  const TTextPosition corner = w.Lines[20];
  int32_t x = 300 * 64, step = 3 * 64;
  w.Drag(corner, x);
  for (auto _ : state) {
    if (x + step < 200 * 64 || x + step > 400 * 64) step = -step;
    x += step;
    w.Drag(corner, x);
  }
}
BENCHMARK(BM_BlockCornerMovesSideways)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
