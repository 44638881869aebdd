// Memory of a document of empty paragraphs: a text file of 1,000,000 line ends, and an RTF file of
// 2,500,000 \par (10 MB), loaded as File > Open does it; beside them text files of short lines, a
// dictionary's word list and longer. Reports the growth of the process's resident set and of the
// heap in use per paragraph and per byte of the file, after reading and after laying out every
// page, beside the sizes of the objects involved. One iteration each: a second load would reuse
// the pages the first one left to the allocator.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <stdlib.h>
#include <string>
#include <string_view>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "foundation/bulk_memory.h"
#include "document/document.h"
#include "document/pagination.h"
#include "document/paragraph.h"
#include "document/shared_par_format.h"
#include "formats/codings.h"
#include "formats/document_load.h"
#include "tests/support/samples.h"
#include "bench/bench_fonts.h"

namespace {

constexpr int LineEnds = 1000000;
constexpr int RtfParagraphs = 2500000;
constexpr int ListWords = 500000;

const TCodingManager& Codings() {
  static TCodingManager m = [] {
    TCodingManager c(1251, 866);
    c.LoadCodingsFromText(samples::ShippedCodingsText());
    return c;
  }();
  return m;
}

// Head, then Body Count times, then Tail: written piece by piece, so that making the file leaves
// no freed block of its size behind to change how the heap serves the load measured after it.
struct TempFile {
  std::string dir, path;
  int64_t size = 0;
  TempFile(const char* name, std::string_view head, std::string_view body, int count, std::string_view tail) {
    char tmpl[] = "/tmp/qm-par-mem-XXXXXX";
    dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    path = dir + "/" + name;
    std::ofstream out(path, std::ios::binary);
    std::string piece;
    for (int i = 0; i < 1024; ++i) piece += body;
    out << head;
    for (int i = 0; i < count / 1024; ++i) out << piece;
    for (int i = 0; i < count % 1024; ++i) out << body;
    out << tail;
    size = int64_t(head.size() + body.size() * size_t(count) + tail.size());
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

// Heap in use, chunk headers and rounding included, large blocks (mapped on their own) too, and
// the huge-page chunks of the document's bulk, which are mapped beside the heap.
int64_t HeapBytes() {
  const struct mallinfo2 mi = mallinfo2();
  return int64_t(mi.uordblks) + int64_t(mi.hblkhd) + int64_t(bulkmem::GetMappedBytes());
}

// A list of one word a line, Shortest to Longest letters, every length as often (8.5 on average
// from 3 to 14, as in a dictionary's list), the same letters on every run.
struct WordListFile : TempFile {
  WordListFile(int shortest, int longest) : TempFile("words.txt", "", "", 0, "") {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    uint32_t seed = 12345;
    std::string line;
    for (int i = 0; i < ListWords; ++i) {
      line.assign(size_t(shortest + i % (longest - shortest + 1)), 'a');
      for (char& c : line) {
        seed = seed * 1103515245u + 12345u;
        c = char('a' + (seed >> 16) % 26);
      }
      line += '\n';
      out << line;
      size += int64_t(line.size());
    }
  }
};

// The file loaded into a new document as File > Open loads it.
std::unique_ptr<TDocument> Load(benchmark::State& state, const std::string& path) {
  TDocLoadServices services;
  services.Codings = &Codings();
  services.IsRemovable = [](const std::string&) { return false; };
  auto doc = std::make_unique<TDocument>(TDocumentKind::Headless);
  doc->SetState(dsWholeDocument, true);
  TDocOpeningOptions options;
  options.FileName = path;
  options.Format = Codings().DocFormatAutodetect();
  if (!LoadDocument(*doc, options, services)) state.SkipWithError("load failed");
  return doc;
}

// Lays out every page of Doc and reports the heap grown since Heap0 per paragraph and per byte of
// the file (and the resident set grown since Rss0, when given); then frees the document.
void LayOutAndReport(benchmark::State& state, std::unique_ptr<TDocument>& doc, int64_t heap0, int64_t fileSize,
                     int64_t rss0 = -1) {
  const double count = doc->GetParagraphCount();
  doc->SetState(dsPaginationSuspended, false);
  PaginateAll(*doc);
  const double heapLaidOut = double(HeapBytes() - heap0);
  state.counters["laid_out_heap_per_par"] = heapLaidOut / count;
  state.counters["laid_out_heap_per_file_byte"] = heapLaidOut / double(fileSize);
  if (rss0 >= 0) state.counters["laid_out_rss_per_par"] = double(ResidentBytes() - rss0) / count;
  FreePages(*doc);
  doc.reset();
}

void BM_EmptyParagraphMemory(benchmark::State& state) {
  static TempFile file("lines.txt", "", "\n", LineEnds, "");
  TBenchFonts fonts;
  for (auto _ : state) {
    malloc_trim(0);
    const int64_t rss0 = ResidentBytes(), heap0 = HeapBytes();
    auto doc = Load(state, file.path);
    const double count = doc->GetParagraphCount();
    state.counters["paragraphs"] = count;
    state.counters["rss_per_par"] = double(ResidentBytes() - rss0) / count;
    state.counters["heap_per_par"] = double(HeapBytes() - heap0) / count;
    state.counters["heap_per_file_byte"] = double(HeapBytes() - heap0) / double(file.size);
    const TParagraph& p = *doc->GetParagraph(int32_t(count) / 2);
    state.counters["text_bytes"] = p.Text.GetLength();
    state.counters["text_capacity"] = p.Text.GetCapacity();
    state.counters["plain_capacity"] = p.PlainText.GetCapacity();
    LayOutAndReport(state, doc, heap0, file.size);
  }
  state.counters["sizeof_par"] = double(sizeof(TParagraph));
  state.counters["sizeof_string"] = double(sizeof(TFlexibleString));
}
BENCHMARK(BM_EmptyParagraphMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The RTF file of empty paragraphs: what reading holds, and what laying out every page adds (one
// line per paragraph, its boundaries and line-start formats, and the pages).
void BM_EmptyRtfParagraphMemory(benchmark::State& state) {
  static TempFile file("pars.rtf", "{\\rtf1\\ansi ", "\\par", RtfParagraphs, "}");
  TBenchFonts fonts;
  for (auto _ : state) {
    malloc_trim(0);
    const int64_t rss0 = ResidentBytes(), heap0 = HeapBytes();
    auto doc = Load(state, file.path);
    const double count = doc->GetParagraphCount();
    const double heapRead = double(HeapBytes() - heap0), rssRead = double(ResidentBytes() - rss0);
    state.counters["paragraphs"] = count;
    state.counters["heap_per_par"] = heapRead / count;
    state.counters["rss_per_par"] = rssRead / count;
    state.counters["heap_per_file_byte"] = heapRead / double(file.size);
    state.counters["format_records"] = TSharedParFormat::GetRecordCount();
    LayOutAndReport(state, doc, heap0, file.size, rss0);
  }
  state.counters["sizeof_par"] = double(sizeof(TParagraph));
  state.counters["sizeof_layout"] = double(sizeof(TParLayout));
  state.counters["sizeof_line"] = double(sizeof(TParLine));
}
BENCHMARK(BM_EmptyRtfParagraphMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// A word list (3 to 14 letters), a list of short words (2 to 4) and lists of longer lines: what
// reading holds and what laying out every page adds, per line and per byte.
void BM_WordListMemory(benchmark::State& state) {
  const WordListFile file(int(state.range(0)), int(state.range(1)));
  TBenchFonts fonts;
  for (auto _ : state) {
    malloc_trim(0);
    const int64_t heap0 = HeapBytes();
    auto doc = Load(state, file.path);
    const double count = doc->GetParagraphCount();
    const double heapRead = double(HeapBytes() - heap0);
    state.counters["paragraphs"] = count;
    state.counters["heap_per_par"] = heapRead / count;
    state.counters["heap_per_file_byte"] = heapRead / double(file.size);
    LayOutAndReport(state, doc, heap0, file.size);
  }
}
BENCHMARK(BM_WordListMemory)->Args({3, 14})->Args({2, 4})->Args({10, 21})->Args({18, 29})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
