// Loading a generated Windows Write file of about 7 MB (its 16-bit page numbers allow at most
// 8 MB): 50,000 paragraphs in four paragraph formats, a font or style change every few words,
// tabs and page breaks, read from disk through the document loader.
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "platform/charsets.h"
#include "platform/fake/font_backend_fake.h"
#include "foundation/font_manager.h"
#include "document/document.h"
#include "document/formats.h"
#include "formats/codings.h"
#include "formats/document_load.h"
#include "tests/support/write_file_maker.h"

namespace {

// Builds the whole Write file in memory with the test file maker.
std::string LargeWriteFile() {
  using namespace writefile;
  TWriteFileMaker m;
  m.PackRuns = true;
  m.Fonts = {{0x10, "Times New Roman"}, {0x20, "Arial"}, {0x30, "Courier New"}};
  // One of four character formats is drawn at random for each word.
  const std::string styles[] = {CharProps(false, false, 0, 24), CharProps(true, false, 1, 24),
                                CharProps(false, true, 0, 28), CharProps(false, false, 2, 20, true)};
  // Overlays as short as Write writes them: the bytes after them are the defaults' zeros.
  const std::string pars[] = {ParProps(0).substr(0, 12), ParProps(3, 720, 0, -360).substr(0, 12),
                              ParProps(1, 0, 0, 0, 360).substr(0, 12),
                              ParProps(0, 0, 0, 0, 240, 0, {{720, false}, {2880, true}}).substr(0, 30)};
  std::mt19937 random(7);
  const char* words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "quillmar", "write", "page", "tab", "run"};
  for (int p = 0; p < 50000; ++p) {
    // Each paragraph holds 6 to 13 words.
    const int length = 6 + int(random() % 8);
    for (int w = 0; w < length; ++w) {
      std::string word = words[random() % 10];
      // Every fifth word is followed by a tab.
      word += (w % 5 == 4) ? "\t" : " ";
      m.AddCharText(word, styles[random() % 4]);
    }
    // A page break ends every thousandth paragraph, 50 in all.
    if (p % 1000 == 999) m.Text += "\x0c";
    m.Text += "\r\n";
    // Each paragraph run ends at the current offset. p / 8 % 4 changes format every eight
    // paragraphs and cycles through four: paragraphs 0–7 use 0, 8–15 use 1, and 32–39 use 0 again.
    m.ParRuns.push_back({m.Offset(), false, pars[p / 8 % 4]});
  }
  // Closes the last character run at the end of the text.
  m.CharRuns.back().Lim = m.Offset();
  return m.Build();
}

void BM_ReadWriteFile(benchmark::State& state) {
  InitDocumentDefaults(0x0409);
  TFakeFontBackend backend;
  TFontManager manager(backend, charsets::ANSI_CHARSET);
  FontManager = &manager;
  const std::string file = LargeWriteFile();
  // The process id keeps concurrent runs from writing the same file.
  const std::string path = "/tmp/quillmar-write-bench-" + std::to_string(::getpid()) + ".wri";
  { std::ofstream(path, std::ios::binary) << file; }
  TCodingManager codings;
  TDocLoadServices services;
  services.Codings = &codings;
  services.IsRemovable = [](const std::string&) { return false; };
  long peakKb = 0;
  int paragraphs = 0;
  for (auto _ : state) {
    auto doc = std::make_unique<TDocument>(TDocumentKind::Headless);
    // Set before loading, as in the other load benchmarks.
    doc->SetState(dsWholeDocument, true);
    TDocOpeningOptions options;
    options.FileName = path;
    options.Format = dfWrite;
    // A load that reports lost data counts as a failure too; break stops further iterations.
    if (!LoadDocument(*doc, options, services) || doc->HasState(dsDataLost)) {
      state.SkipWithError("the file did not read cleanly");
      break;
    }
    paragraphs = doc->GetParagraphCount();
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    // On Linux, ru_maxrss is the process's peak in kilobytes, so it includes earlier iterations
    // and the generated file.
    peakKb = ru.ru_maxrss;
    state.PauseTiming();
    // Closing and freeing stay outside the timing.
    CloseDocumentFile(*doc);
    doc.reset();
    state.ResumeTiming();
  }
  std::remove(path.c_str());
  // Throughput counts the file's full size once per iteration.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
  state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
  state.counters["paragraphs"] = paragraphs;
  state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
  FontManager = nullptr;
}
BENCHMARK(BM_ReadWriteFile)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
