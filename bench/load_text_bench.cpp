// Loading a 1 MB text file into a document: open, detection, code-page conversion per block and
// the text reader's paragraphs, as File > Open does it.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdlib.h>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "platform/codepage.h"
#include "document/document.h"
#include "formats/codings.h"
#include "formats/document_load.h"
#include "tests/support/samples.h"

namespace {

const TCodingManager& Codings() {
  static TCodingManager m = [] {
    TCodingManager c(1251, 866);
    c.LoadCodingsFromText(samples::ShippedCodingsText());
    return c;
  }();
  return m;
}

// About 1 MB of lines in the given page, written once to a private folder.
std::string MakeFile(const char* name, int page) {
  // Removed with its files when the program ends.
  static struct TempDir {
    std::string path;
    TempDir() {
      char tmpl[] = "/tmp/qm-load-bench-XXXXXX";
      path = mkdtemp(tmpl) ? tmpl : "/tmp";
    }
    ~TempDir() {
      if (path != "/tmp") std::filesystem::remove_all(path);
    }
  } dir;
  // Page 0: the line as it is, in UTF-8.
  const std::string text = samples::RussianText(page, 1u << 20);
  std::string path = dir.path + "/" + name;
  std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  return path;
}

void Load(benchmark::State& state, const std::string& path) {
  TDocLoadServices services;
  services.Codings = &Codings();
  services.IsRemovable = [](const std::string&) { return false; };
  for (auto _ : state) {
    TDocument doc(TDocumentKind::Headless);
    doc.SetState(dsWholeDocument, true);
    TDocOpeningOptions options;
    options.FileName = path;
    options.Format = Codings().DocFormatAutodetect();
    if (!LoadDocument(doc, options, services)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(doc.GetParagraphCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (1 << 20));
}

void BM_LoadKoi8Text(benchmark::State& state) {
  static std::string path = MakeFile("koi8.txt", codepage::CP_KOI8_R);
  Load(state, path);
}
BENCHMARK(BM_LoadKoi8Text)->Unit(benchmark::kMillisecond);

void BM_LoadAnsiText(benchmark::State& state) {
  static std::string path = MakeFile("ansi.txt", 1251);
  Load(state, path);
}
BENCHMARK(BM_LoadAnsiText)->Unit(benchmark::kMillisecond);

// Decoded and placed character by character (the letters stay in the 1251 page here).
void BM_LoadUtf8Text(benchmark::State& state) {
  static std::string path = MakeFile("utf8.txt", 0);
  Load(state, path);
}
BENCHMARK(BM_LoadUtf8Text)->Unit(benchmark::kMillisecond);

}  // namespace
