// Memory of a document of empty paragraphs: a text file of 1,000,000 line ends loaded through the
// text reader as File > Open does it. Reports the growth of the process's resident set and of the
// heap in use per paragraph, beside the sizes of the objects involved. One iteration: a second
// load would reuse the pages the first one left to the allocator.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "document/document.h"
#include "document/paragraph.h"
#include "formats/codings.h"
#include "formats/document_load.h"
#include "tests/support/samples.h"

namespace {

constexpr int LineEnds = 1000000;

const TCodingManager& Codings() {
  static TCodingManager m = [] {
    TCodingManager c(1251, 866);
    c.LoadCodingsFromText(samples::ShippedCodingsText());
    return c;
  }();
  return m;
}

struct TempFile {
  std::string dir, path;
  TempFile() {
    char tmpl[] = "/tmp/qm-par-mem-XXXXXX";
    dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    path = dir + "/lines.txt";
    const std::string text(LineEnds, '\n');
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  ~TempFile() {
    if (dir != "/tmp") std::filesystem::remove_all(dir);
  }
};

int64_t ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return int64_t(resident) * sysconf(_SC_PAGESIZE);
}

// Heap in use, chunk headers and rounding included, large blocks (mapped on their own) too.
int64_t HeapBytes() {
  const struct mallinfo2 mi = mallinfo2();
  return int64_t(mi.uordblks) + int64_t(mi.hblkhd);
}

void BM_EmptyParagraphMemory(benchmark::State& state) {
  static TempFile file;
  TDocLoadServices services;
  services.Codings = &Codings();
  services.IsRemovable = [](const std::string&) { return false; };
  for (auto _ : state) {
    malloc_trim(0);
    const int64_t rss0 = ResidentBytes(), heap0 = HeapBytes();
    auto doc = std::make_unique<TDocument>(true);
    doc->SetState(dsWholeDocument, true);
    TDocOpeningOptions options;
    options.FileName = file.path;
    options.Format = Codings().DocFormatAutodetect();
    if (!LoadDocument(*doc, options, services)) state.SkipWithError("load failed");
    const double count = doc->GetParagraphCount();
    state.counters["paragraphs"] = count;
    state.counters["rss_per_par"] = double(ResidentBytes() - rss0) / count;
    state.counters["heap_per_par"] = double(HeapBytes() - heap0) / count;
    const TParagraph& p = *doc->GetParagraph(int32_t(count) / 2);
    state.counters["text_bytes"] = p.Text.GetLength();
    state.counters["text_capacity"] = p.Text.GetCapacity();
    state.counters["plain_capacity"] = p.PlainText.GetCapacity();
    doc.reset();
  }
  state.counters["sizeof_par"] = double(sizeof(TParagraph));
  state.counters["sizeof_string"] = double(sizeof(TFlexibleString));
}
BENCHMARK(BM_EmptyParagraphMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
