// Loading Word files of the shared corpus through the document loader, headless and without
// layout: the largest file (an embedded object of 2 MB around a few lines) and the one with the most
// text (3,000 paragraphs of Word 95). Reports MB/s of file and peak memory; skips without the corpus.
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

#include <benchmark/benchmark.h>

#include "platform/charsets.h"
#include "platform/fake/font_backend_fake.h"
#include "foundation/font_manager.h"
#include "document/document.h"
#include "document/formats.h"
#include "formats/codings.h"
#include "formats/document_load.h"
#include "formats/document_loading.h"

namespace {

// QM_CORPUS_DIR, else the corpus beside the checkout.
std::string CorpusDir() {
  const char* s = std::getenv("QM_CORPUS_DIR");
  return s ? std::string(s) : std::string(QM_BENCH_SOURCE_DIR) + "/../shared/corpus";
}

void LoadWordFile(benchmark::State& state, const std::string& relative) {
  const std::string corpus = CorpusDir();
  const std::string path = corpus + "/" + relative;
  struct stat st {};
  if (corpus.empty() || ::stat(path.c_str(), &st) != 0) {
    state.SkipWithError("no corpus");
    return;
  }
  InitDocumentDefaults(0x0409);
  TFakeFontBackend backend;
  TFontManager manager(backend, charsets::ANSI_CHARSET);
  FontManager = &manager;
  TCodingManager codings;
  TDocLoadServices services;
  services.Codings = &codings;
  long peakKb = 0;
  int paragraphs = 0;
  for (auto _ : state) {
    auto doc = std::make_unique<TDocument>(TDocumentKind::Headless);
    doc->SetState(dsWholeDocument, true);
    TDocOpeningOptions options;
    options.FileName = path;
    options.Format = dfWord;
    if (!LoadDocument(*doc, options, services)) state.SkipWithError("the file did not load");
    paragraphs = doc->GetParagraphCount();
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    peakKb = ru.ru_maxrss;
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(st.st_size));
  state.counters["file_MB"] = static_cast<double>(st.st_size) / 1e6;
  state.counters["paragraphs"] = paragraphs;
  state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
  FontManager = nullptr;
}

void BM_LoadLargestWordFile(benchmark::State& state) { LoadWordFile(state, "tika/doc/testLargeOLEDoc.doc"); }
void BM_LoadLongestWordText(benchmark::State& state) { LoadWordFile(state, "poi/doc/Bug50955.doc"); }
BENCHMARK(BM_LoadLargestWordFile)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_LoadLongestWordText)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
