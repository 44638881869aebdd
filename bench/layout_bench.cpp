// Layout and pagination of a generated document of about 1,000 pages (3 MB of text in mixed
// fonts and sizes, with tabs and justified paragraphs), the typing fast path in a 50 KB paragraph
// on page 500, and pagination again after a paragraph on page 500 changed its height.
#include <climits>
#include <memory>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/charsets.h"
#include "platform/fake/font_backend_fake.h"
#include "foundation/font_manager.h"
#include "foundation/kerning.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/formats.h"
#include "document/line_breaking.h"
#include "document/pages.h"
#include "document/pagination.h"
#include "document/paragraph.h"
#include "document/tags.h"
#include "tests/support/sample_paragraphs.h"
#ifdef QM_LAYOUT_BENCH_QT
// Built by hand against the Qt backend, to see that no font call is made per character there.
#include <QGuiApplication>

#include "platform/qt/font_backend_qt.h"
using TBenchFontBackend = TQtFontBackend;
QGuiApplication& BenchQtApp() {
  static int argc = 1;
  static char name[] = "layout-bench";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  return *app;
}
#else
using TBenchFontBackend = TFakeFontBackend;
#endif

namespace {


struct TBenchDocument {
#ifdef QM_LAYOUT_BENCH_QT
  QGuiApplication& App = BenchQtApp();
#endif
  TBenchFontBackend Backend;
  std::unique_ptr<TFontManager> Fonts = std::make_unique<TFontManager>(Backend, charsets::ANSI_CHARSET);
  TKerningPairsManager Kerning;
  TScopedOverride<TFontManager*> FontsInstalled{FontManager, Fonts.get()};
  TScopedOverride<TKerningPairsManager*> KerningInstalled{KerningPairsManager, &Kerning};
  std::unique_ptr<TDocument> Doc;
  int32_t BigParagraph = 0;
  int64_t Chars = 0;

  TBenchDocument() {
    InitDocumentDefaults(0x0409);
    SetDefaultFormatFonts(Fonts->DefaultSerifFont, Fonts->DefaultSansFont);
    Doc = std::make_unique<TDocument>(TDocumentKind::Headless);
    Doc->SetPageParams(Doc->GetPageParams(), TPageLinesMode::KeepLines);
    std::mt19937 rng(1);
    const int32_t fonts[] = {Fonts->DefaultSerifFont, Fonts->DefaultSansFont};
    const int32_t count = 3100;
    for (int32_t i = 0; i < count; ++i) {
      TParagraph* p = i == 0 ? Doc->GetParagraph(0) : Doc->AddParagraph(Doc->GetParagraph(i - 1));
      p->Format[paAlignment] = (rng() % 3 == 0) ? 3 : 0;
      const bool big = i == count / 2;
      if (big) BigParagraph = i;
      p->SetEncodedText(samples::RandomEncodedParagraph(rng, fonts, big ? 52000 : 200 + int64_t(rng() % 1600), false));
      Chars += p->PlainText.GetLength();
    }
  }
  ~TBenchDocument() {
    FreePages(*Doc);
    Doc.reset();
  }

  // Bytes held for the text and its layout, per character.
  double BytesPerChar() const {
    int64_t bytes = 0;
    for (int32_t i = 0; i < Doc->GetParagraphCount(); ++i) {
      const TParagraph& p = *Doc->GetParagraph(i);
      bytes += int64_t(sizeof(TParagraph)) + p.Text.GetLength() + p.PlainText.GetLength();
      if (p.GetLayout())
        bytes += int64_t(sizeof(TParLayout)) + int64_t(p.LineStartFormats().capacity()) +
                 int64_t(p.Lines().capacity() * sizeof(void*));
      for (const auto& l : p.Lines()) bytes += int64_t(sizeof(TParLine)) + int64_t(l->CharX.capacity() * 4);
    }
    for (int32_t i = 0; i < Doc->GetPageCount(); ++i) {
      const TPage& page = *GetPage(*Doc, i);
      bytes += int64_t(sizeof(TPage)) + int64_t(page.Slices.capacity() * sizeof(TPageSlice)) +
               int64_t(page.Lines.capacity() * sizeof(void*));
    }
    return double(bytes) / double(Chars);
  }
};

TBenchDocument& Shared() {
  static TBenchDocument doc;
  return doc;
}

void BM_LayoutAndPaginateWholeDocument(benchmark::State& state) {
  TBenchDocument& b = Shared();
  for (auto _ : state) {
    state.PauseTiming();
    InvalidateLayout(*b.Doc);
    b.Doc->SetState(dsPaginationSuspended, false);
    state.ResumeTiming();
    PaginateAll(*b.Doc);
  }
  state.counters["pages"] = double(b.Doc->GetPageCount());
  state.counters["chars"] = double(b.Chars);
  state.counters["bytes_per_char"] = b.BytesPerChar();
  state.SetItemsProcessed(state.iterations() * b.Chars);
}
BENCHMARK(BM_LayoutAndPaginateWholeDocument)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The insert step's part of typing: the character into the text, the line one byte longer and the
// later lines moved on; then the line re-broken alone.
void TypeInto(TParagraph& p, int32_t lineIndex, int32_t offset, const char* s, int32_t delta) {
  if (delta > 0)
    p.InsertEncoded(offset, s);
  else
    p.DeleteEncoded(offset, 1);
  p.GetLine(lineIndex)->TextLength += delta;
  for (int32_t k = lineIndex + 1; k < p.GetLineCount(); ++k) {
    TParLine& l = *p.GetLine(k);
    l.TextOffset += delta;
    l.PlainOffset += delta;
  }
  // The line's start as the changed place: the line above is always checked, the dearest case.
  benchmark::DoNotOptimize(p.GetLine(lineIndex)->RebreakInPlace(p.GetLine(lineIndex)->PlainOffset));
  p.SetLaidOut(true);
}

void BM_TypedCharacterIn50KParagraph(benchmark::State& state) {
  TBenchDocument& b = Shared();
  PaginateAll(*b.Doc);
  TParagraph& p = *b.Doc->GetParagraph(b.BigParagraph);
  const int32_t li = p.GetLineCount() / 2;
  const int32_t page = p.GetLine(li)->Page ? p.GetLine(li)->Page->Index : -1;
  // Into the middle of a word so that the line stays as it is.
  int32_t at = p.GetLine(li)->TextOffset + p.GetLine(li)->TextLength / 2;
  while (p.Text[at] == ' ' || p.Text[at] == 0 || p.Text[at - 1] == ' ' || p.Text[at - 1] == 0) ++at;
  for (auto _ : state) {
    TypeInto(p, li, at, "x", 1);
    TypeInto(p, li, at, "", -1);
  }
  state.counters["page"] = page;
  state.counters["par_bytes"] = p.Text.GetLength();
  state.SetItemsProcessed(state.iterations() * 2);  // typed and taken back
}
BENCHMARK(BM_TypedCharacterIn50KParagraph)->Unit(benchmark::kMicrosecond);

void BM_PartialPaginationAfterEditOnPage500(benchmark::State& state) {
  TBenchDocument& b = Shared();
  PaginateAll(*b.Doc);
  // A paragraph of ordinary length near page 500 (not the 50 KB one).
  TParagraph* chosen = nullptr;
  for (int32_t pi = 500; !chosen && pi < b.Doc->GetPageCount(); ++pi) {
    const TPage& page = *GetPage(*b.Doc, pi);
    for (int32_t k = 0; k < page.GetSliceCount() && !chosen; ++k)
      if (page.GetSlice(k).Paragraph->Index != b.BigParagraph && page.GetSlice(k).FirstLine == 0)
        chosen = page.GetSlice(k).Paragraph;
  }
  TParagraph& p = *chosen;
  const std::string original(reinterpret_cast<const char*>(p.Text.Bytes()), size_t(p.Text.GetLength()));
  const std::string longer = original.substr(0, original.size() - FormatTagSize) + std::string(300, 'w') + " " +
                             original.substr(original.size() - FormatTagSize);
  bool grow = true;
  for (auto _ : state) {
    const int32_t from = p.GetLine(0)->Page ? p.GetLine(0)->Page->Index : 500;
    p.SetEncodedText(grow ? longer : original);
    grow = !grow;
    p.Reformat(TReformatMode::DropLines);
    // Up to the pages in view; the rest follows in the background.
    Paginate(*b.Doc, from, from + 2, from);
  }
  state.counters["page"] = p.GetLine(0)->Page ? p.GetLine(0)->Page->Index : -1;
}
BENCHMARK(BM_PartialPaginationAfterEditOnPage500)->Unit(benchmark::kMicrosecond);

void BM_BackgroundPaginationStep(benchmark::State& state) {
  TBenchDocument& b = Shared();
  for (auto _ : state) {
    state.PauseTiming();
    FreePagesFrom(*b.Doc, 500);
    b.Doc->SetState(dsPaginationSuspended, false);
    state.ResumeTiming();
    PaginateInBackground(*b.Doc, 5);
  }
}
BENCHMARK(BM_BackgroundPaginationStep)->Unit(benchmark::kMicrosecond);

}  // namespace
