// The toolbars' refresh after a caret move in a generated document of about 8 MB: the caret
// steps to another paragraph (not timed), then UpdateToolbars brings every button and box of the
// four default toolbars in line with the text at the caret (timed).
#include <cstdlib>
#include <memory>
#include <random>

#include <QApplication>
#include <QMainWindow>

#include <benchmark/benchmark.h>

#include "shell/commands/command_enabling.h"
#include "shell/commands/command_manager.h"
#include "shell/toolbars/toolbar_manager.h"
#include "tests/support/sample_paragraphs.h"
#include "bench/bench_document.h"

namespace {

// Creates the QApplication once, lazily. argc and argv are static because QApplication keeps
// references to them for its whole lifetime.
QApplication& App() {
  static int argc = 1;
  static char name[] = "toolbar_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // Set before construction, so Qt needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QApplication(argc, argv);
  }();
  return *app;
}

class TBenchHost : public ICommandHost {
 public:
  TDocument* Doc = nullptr;
  TDocument* ActiveDocument() override { return Doc; }
};

class TBenchToolbarHost : public IToolbarHost {
 public:
  TDocument* Doc = nullptr;
  TDocument* ActiveDocument() override { return Doc; }
};

// Member order matters: Host comes before Commands, which takes it, and Commands before Context.
struct TToolbarBench {
  TBenchDocument Document{[](TDocument& d) {
    std::mt19937 rng(1);
    // Reads the global FontManager at fill time, so it must already be set when the document
    // fills.
    const int32_t fonts[] = {FontManager->DefaultSerifFont, FontManager->DefaultSansFont};
    int64_t bytes = 0;
    for (int32_t i = 0; bytes < (8 << 20); ++i) {
      TParagraph* p = i == 0 ? d.GetParagraph(0) : d.AddParagraph(d.GetParagraph(i - 1));
      p->Format[paAlignment] = (rng() % 3 == 0) ? 3 : 0;
      p->SetEncodedText(samples::RandomEncodedParagraph(rng, fonts, 200 + int64_t(rng() % 1600), true));
      bytes += p->Text.GetLength();
    }
  }};
  QMainWindow Window;
  TBenchHost Host;
  TCommandManager Commands{Host};
  TProgramCommandContext Context{Commands};
  TBenchToolbarHost ToolbarHost;
  std::unique_ptr<TToolbarManager> Manager;

  // Both hosts point at the document before command enabling is attached and the toolbars are
  // built.
  TToolbarBench() {
    Host.Doc = Document.Doc.get();
    ToolbarHost.Doc = Document.Doc.get();
    AttachCommandEnabling(Commands, Context);
    Manager = std::make_unique<TToolbarManager>(Window, Commands, Context, ToolbarHost);
    Manager->BuildToolbars();
  }
};

void BM_UpdateToolbarsAfterCaretMove(benchmark::State& state) {
  // Called first, because the QMainWindow inside the bench cannot exist without a QApplication.
  App();
  // Built on the first run and reused afterwards, so the 8 MB document and the toolbars are made
  // only once.
  static TToolbarBench bench;
  TDocument& d = *bench.Document.Doc;
  std::mt19937 rng(7);
  const int32_t paragraphs = d.GetParagraphCount();
  for (auto _ : state) {
    state.PauseTiming();
    const int32_t par = int32_t(rng() % uint32_t(paragraphs));
    const int32_t pos = int32_t(rng() % 100);
    // A collapsed selection stands for a caret move, made untimed.
    d.SetSelection(par, pos, par, pos);
    state.ResumeTiming();
    bench.Manager->UpdateToolbars();
  }
  state.counters["paragraphs"] = double(paragraphs);
}
BENCHMARK(BM_UpdateToolbarsAfterCaretMove)->Unit(benchmark::kMicrosecond);

}  // namespace
