// Printing the generated 8 MB document through the page painter and our PDF writer, to a PDF file
// or, with QM_BENCH_PRINTER set, into that printer's queue (the scheduler CUPS_SERVER names):
// the time of the run until the file is written or the job spooled, the pages printed, the PDF's
// size and the process's peak memory before and after printing.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>

#include <QFileInfo>

#include <benchmark/benchmark.h>

#include "platform/cups/printers_cups.h"
#include "document/document.h"
#include "document/pagination.h"
#include "document/paragraph.h"
#include "editor/qt/printing_qt.h"
#include "tests/support/sample_paragraphs.h"
#include "bench/bench_screen.h"

namespace {

double PeakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

std::unique_ptr<TDocument> MakeDocument(const TBenchScreen& screen) {
  auto doc = std::make_unique<TDocument>(TDocumentKind::Headless);
  doc->SetPageParams(doc->GetPageParams(), TPageLinesMode::KeepLines);
  std::mt19937 rng(7);
  const int32_t fonts[] = {screen.Fonts->DefaultSerifFont, screen.Fonts->DefaultSansFont};
  TParagraph* p = doc->GetParagraph(0);
  int64_t bytes = 0;
  while (bytes < 8 * 1024 * 1024) {
    const int64_t length = 200 + int64_t(rng() % 1600);
    const std::string t = samples::RandomEncodedParagraph(rng, fonts, length, true);
    if (bytes > 0) p = doc->AddParagraph(p);
    p->Format[paAlignment] = (rng() % 3 == 0) ? 3 : 0;
    p->SetEncodedText(t);
    bytes += int64_t(t.size());
  }
  return doc;
}

void BM_PrintWholeDocumentToPdf(benchmark::State& state) {
  TBenchScreen screen;
  std::unique_ptr<TDocument> doc = MakeDocument(screen);
  PaginateAll(*doc);
  const double before = PeakRssMb();
  // QM_BENCH_PDF keeps the PDF under that name for checking; otherwise it is removed at the end.
  const char* keep = std::getenv("QM_BENCH_PDF");
  const std::string file =
      keep && *keep ? std::string(keep) : (std::filesystem::temp_directory_path() / "quillmar_print_bench.pdf").string();
  const char* printer = std::getenv("QM_BENCH_PRINTER");
  TPrintChoices choices;
  choices.PrintToFile = !(printer && *printer);
  choices.OutputFile = file;
  if (printer) choices.PrinterName = printer;
  for (auto _ : state) {
    std::unique_ptr<IPrintDevice> device = MakePrintDevice(choices, *doc, CupsPrinters());
    if (!device || !PrintPages(*doc, *device, choices, "bench") || device->Notice().Message != 0)
      state.SkipWithError("the document could not be printed");
    device.reset();  // the file is complete once the device is gone
  }
  state.counters["pages"] = doc->GetPageCount();
  state.counters["pdf_mb"] = double(QFileInfo(QString::fromStdString(file)).size()) / (1024.0 * 1024.0);
  state.counters["peak_rss_mb_before"] = before;
  state.counters["peak_rss_mb"] = PeakRssMb();
  if (!(keep && *keep)) std::filesystem::remove(file);
}
BENCHMARK(BM_PrintWholeDocumentToPdf)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
