// Loading a generated 8 MB RTF file into a document without layout: 24,000 justified paragraphs
// with random bold, italic, colour and font runs, a Cyrillic font, escapes and a heading every 50
// paragraphs, read through the file load buffer.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "document/document.h"
#include "document/formats.h"
#include "foundation/font_manager.h"
#include "formats/document_loading.h"
#include "formats/load_buffer.h"
#include "formats/rtf_reader.h"
#include "platform/charsets.h"
#include "platform/fake/font_backend_fake.h"

namespace {

std::string MakeRtf(int paragraphs) {
  std::mt19937 rng(42);
  std::string s;
  s.reserve(8600000);
  s += "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
       "{\\f1\\fswiss\\fcharset0 Arial;}{\\f2\\froman\\fcharset204 Times New Roman Cyr;}{\\f3\\fmodern Courier New;}}\n"
       "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green128\\blue0;\\red0\\green0\\blue255;}\n"
       "{\\stylesheet{\\s0\\fs24 Normal;}{\\s1\\sbasedon0\\snext0\\b\\fs32\\sb240\\sa120 Heading 1;}}\n"
       "\\paperw11906\\paperh16838\\margl1134\\margr1134\\viewkind1\\viewscale100\n";
  static const char* words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit",
                                "sed", "do", "eiusmod", "tempor", "incididunt", "labore", "magna", "aliqua"};
  auto text = [&](int n) {
    for (int i = 0; i < n; ++i) {
      s += words[rng() % 16];
      s += ' ';
    }
  };
  for (int p = 0; p < paragraphs; ++p) {
    if (p % 50 == 0) {
      s += "\\pard\\plain\\s1\\sb240\\sa120\\b\\fs32 Heading ";
      s += std::to_string(p / 50 + 1);
      s += "\\par\n";
    }
    const size_t start = s.size();
    s += "\\pard\\plain\\s0\\qj\\fi360\\sa120\\fs24 ";
    while (s.size() - start < 330) {
      switch (rng() % 7) {
        case 0: s += "{\\b "; text(3); s += "}"; break;
        case 1: s += "{\\i "; text(2); s += "}"; break;
        case 2: s += "{\\cf" + std::to_string(1 + rng() % 4) + " "; text(3); s += "}"; break;
        case 3: s += "{\\f" + std::to_string(rng() % 2 ? 3 : 1) + " "; text(2); s += "}"; break;
        case 4: s += "{\\f2 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 \\'ec\\'e8\\'f0}"; break;
        case 5: s += "caf\\'e9 \\{x\\} a\\\\b \\endash "; break;
        default: text(6);
      }
    }
    s += "\\par\n";
  }
  s += "}";
  return s;
}

void BM_ReadRtf8MB(benchmark::State& state) {
  InitDocumentDefaults(0x0409);
  TFakeFontBackend backend;
  TFontManager manager(backend, charsets::ANSI_CHARSET);
  FontManager = &manager;
  const std::string rtf = MakeRtf(24000);
  const std::string path = "/tmp/quillmar-rtf-bench-" + std::to_string(::getpid()) + ".rtf";
  { std::ofstream(path, std::ios::binary) << rtf; }
  long peakKb = 0;
  int paragraphs = 0;
  for (auto _ : state) {
    auto doc = std::make_unique<TDocument>(true);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    TFileLoadSource source(fd);
    TLoadBuffer buffer;
    buffer.AttachSource(&source, static_cast<int64_t>(rtf.size()));
    buffer.FirstFill();
    TRtfSource src;
    src.Buffer = &buffer;
    TDocOpeningOptions options;
    options.FileName = path;
    std::string error;
    if (!ReadRtf(*doc, src, options, error)) state.SkipWithError(error.c_str());
    ::close(fd);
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
  FontManager = nullptr;
}
BENCHMARK(BM_ReadRtf8MB)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
