// Loading a generated 8 MB RTF file into a document without layout: 24,000 justified paragraphs
// with random bold, italic, colour and font runs, a Cyrillic font, escapes and a heading every 50
// paragraphs, read through the file load buffer.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "document/document.h"
#include "document/formats.h"
#include "document/pagination.h"
#include "formats/document_loading.h"
#include "formats/load_buffer.h"
#include "formats/rtf_reader.h"
#include "tests/support/samples.h"
#include "bench/bench_fonts.h"
#include "bench/bench_rtf_file.h"

namespace {

// The file read into a new document through the file load buffer, as File > Open reads it.
std::unique_ptr<TDocument> ReadRtfFile(benchmark::State& state, const std::string& path, int64_t size) {
  auto doc = std::make_unique<TDocument>(TDocumentKind::Headless);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  TFileLoadSource source(fd);
  TLoadBuffer buffer;
  buffer.AttachSource(&source, size);
  buffer.FirstFill();
  TRtfSource src;
  src.Buffer = &buffer;
  TDocOpeningOptions options;
  options.FileName = path;
  std::string error;
  if (!ReadRtf(*doc, src, options, error)) state.SkipWithError(error.c_str());
  ::close(fd);
  return doc;
}

void BM_ReadRtf8MB(benchmark::State& state) {
  TBenchFonts fonts;
  const std::string rtf = samples::SampleRtf(24000);
  const std::string path = "/tmp/quillmar-rtf-bench-" + std::to_string(::getpid()) + ".rtf";
  { std::ofstream(path, std::ios::binary) << rtf; }
  long peakKb = 0;
  int paragraphs = 0;
  for (auto _ : state) {
    auto doc = ReadRtfFile(state, path, static_cast<int64_t>(rtf.size()));
    paragraphs = doc->GetParagraphCount();
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    peakKb = ru.ru_maxrss;
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(rtf.size()));
  state.counters["file_MB"] = static_cast<double>(rtf.size()) / 1e6;
  state.counters["paragraphs"] = paragraphs;
  state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
}
BENCHMARK(BM_ReadRtf8MB)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

// The most the process has held resident so far.
double PeakResidentMB() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

// One reading in a process of its own, as File > Open meets it first: the heap and the pages are
// fresh, which a repeated reading in one process never sees. QM_BENCH_RTF names the file: made
// there when it is missing, kept for the next runs (and for timing other readers on it; the file
// of empty paragraphs comes from bench/make_empty_paragraphs_rtf.sh).
void BM_ReadRtfFreshProcess(benchmark::State& state) {
  const std::string path = BenchRtfFile(state);
  if (path.empty()) return;
  TBenchFonts fonts;
  const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
  int paragraphs = 0;
  for (auto _ : state) {
    auto doc = ReadRtfFile(state, path, size);
    paragraphs = doc->GetParagraphCount();
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["paragraphs"] = paragraphs;
  state.counters["peak_rss_MB"] = PeakResidentMB();
}
BENCHMARK(BM_ReadRtfFreshProcess)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same reading followed by the layout and pagination of every page, in a process of its own:
// what opening the file costs before its first page is drawn.
void BM_ReadAndLayOutRtfFreshProcess(benchmark::State& state) {
  const std::string path = BenchRtfFile(state);
  if (path.empty()) return;
  TBenchFonts fonts;
  const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
  int pages = 0;
  for (auto _ : state) {
    auto doc = ReadRtfFile(state, path, size);
    doc->SetState(dsPaginationSuspended, false);
    PaginateAll(*doc);
    pages = doc->GetPageCount();
    state.PauseTiming();
    FreePages(*doc);
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["pages"] = pages;
  state.counters["peak_rss_MB"] = PeakResidentMB();
}
BENCHMARK(BM_ReadAndLayOutRtfFreshProcess)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
