// From opening the generated 8 MB RTF file (24,000 paragraphs, a heading every 50) to its first
// page painted in a document window, offscreen: loading, the window and its view, the layout of
// the first pages and the paint of the text area. And a key press delivered to that window as a
// Qt key event: the typing operation, the update and the repaint of the line.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>

#include <benchmark/benchmark.h>

#include "document/document.h"
#include "document/view.h"
#include "formats/document_load.h"
#include "editor/qt/document_form.h"
#include "tests/support/samples.h"
#include "bench/bench_rtf_file.h"
#include "bench/bench_screen.h"
#include "bench/bench_window_host.h"

namespace {

void BM_OpenToFirstPagePainted(benchmark::State& state) {
  TBenchScreen screen;
  const std::string rtf = samples::SampleRtf(24000);
  const std::string path = "/tmp/quillmar-docwin-bench-" + std::to_string(::getpid()) + ".rtf";
  { std::ofstream(path, std::ios::binary) << rtf; }
  TQuietHost host;
  TDocLoadServices services;
  QMdiArea area;
  area.setAttribute(Qt::WA_DontShowOnScreen);
  area.resize(1280, 1000);
  area.show();
  QApplication::processEvents();
  int32_t pages = 0, paints = 0;
  for (auto _ : state) {
    TMdiPlacementState placement;
    TDocumentForm* form = OpenDocumentForm(path, area, placement, host, services);
    if (!form) {
      state.SkipWithError("the file did not load");
      break;
    }
    form->TextView().UpdateNow();
    pages = form->Document().GetPageCount();
    paints = form->View().PaintCount;
    state.PauseTiming();
    delete form;
    QApplication::processEvents();
    state.ResumeTiming();
  }
  std::remove(path.c_str());
  state.counters["file_MB"] = double(rtf.size()) / 1e6;
  state.counters["pages_made"] = pages;
  state.counters["paints"] = paints;
}
BENCHMARK(BM_OpenToFirstPagePainted)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)
    ->ReportAggregatesOnly(true);

// One opening in a process of its own, for bench/first_paint_whole_process.sh, which times the
// whole process from its start (the toolkit, the fonts, the reading, the first page's layout and
// paint). QM_BENCH_RTF names the file: made there when it is missing, kept for the next runs.
void BM_FreshProcessFirstPaint(benchmark::State& state) {
  const std::string path = BenchRtfFile(state);
  if (path.empty()) return;
  TBenchScreen screen;
  TQuietHost host;
  TDocLoadServices services;
  QMdiArea area;
  area.setAttribute(Qt::WA_DontShowOnScreen);
  area.resize(1280, 1000);
  area.show();
  int32_t pages = 0, paragraphs = 0;
  for (auto _ : state) {
    TMdiPlacementState placement;
    TDocumentForm* form = OpenDocumentForm(path, area, placement, host, services);
    if (!form) {
      state.SkipWithError("the file did not load");
      break;
    }
    form->TextView().UpdateNow();
    pages = form->Document().GetPageCount();
    paragraphs = form->Document().GetParagraphCount();
  }
  state.counters["pages_made"] = pages;
  state.counters["paragraphs"] = paragraphs;
}
BENCHMARK(BM_FreshProcessFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_KeyPressInDocumentWindow(benchmark::State& state) {
  TBenchScreen screen;
  const std::string rtf = samples::SampleRtf(24000);
  const std::string path = "/tmp/quillmar-keypress-bench-" + std::to_string(::getpid()) + ".rtf";
  { std::ofstream(path, std::ios::binary) << rtf; }
  TQuietHost host;
  TDocLoadServices services;
  QMdiArea area;
  area.setAttribute(Qt::WA_DontShowOnScreen);
  area.resize(1280, 1000);
  area.show();
  QApplication::processEvents();
  TMdiPlacementState placement;
  TDocumentForm* form = OpenDocumentForm(path, area, placement, host, services);
  std::remove(path.c_str());
  if (!form) {
    state.SkipWithError("the file did not load");
    return;
  }
  QApplication::processEvents();
  form->TextView().setFocus();
  // In the middle of a line of the first page.
  form->View().SetCaret(3, 20, 0, TCaretMoveFlags::ClearSelection);
  form->TextView().UpdateNow();
  const int32_t before = form->Document().Caret.Pos;
  for (auto _ : state) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(&form->TextView(), &press);
    form->TextView().UpdateNow();
    state.PauseTiming();
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(&form->TextView(), &release);
    state.ResumeTiming();
  }
  state.counters["file_MB"] = double(rtf.size()) / 1e6;
  state.counters["typed"] = form->Document().Caret.Pos - before;  // one character per press
  delete form;
  QApplication::processEvents();
}
BENCHMARK(BM_KeyPressInDocumentWindow)->Unit(benchmark::kMicrosecond)->Iterations(300)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
