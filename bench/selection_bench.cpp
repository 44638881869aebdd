// A selection over a whole generated document of about 8 MB: extended by one character and shrunk
// by one (the incremental path of the current formats), at either end, and Ctrl+Right across the
// whole document.
#include <memory>
#include <random>

#include <benchmark/benchmark.h>

#include "platform/charsets.h"
#include "platform/fake/font_backend_fake.h"
#include "foundation/font_manager.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/formats.h"
#include "document/pagination.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "tests/support/sample_paragraphs.h"

namespace {

// Builds one headless document of random paragraphs until their encoded text reaches 8 MB. Member
// order matters: Backend must exist before Fonts, and Fonts before FontsInstalled hands its
// pointer to the global FontManager. Because Doc is declared after the override, it is torn down
// before the fonts are uninstalled.
struct TBenchDocument {
  TFakeFontBackend Backend;
  std::unique_ptr<TFontManager> Fonts = std::make_unique<TFontManager>(Backend, charsets::ANSI_CHARSET);
  TScopedOverride<TFontManager*> FontsInstalled{FontManager, Fonts.get()};
  std::unique_ptr<TDocument> Doc;
  // Counts plain-text characters, while the loop's byte limit counts encoded text with its tags.
  // It is reported as the "chars" counter.
  int64_t Chars = 0;

  TBenchDocument() {
    InitDocumentDefaults(0x0409);
    SetDefaultFormatFonts(Fonts->DefaultSerifFont, Fonts->DefaultSansFont);
    Doc = std::make_unique<TDocument>(TDocumentKind::Headless);
    // A fixed seed makes every run build the same document.
    std::mt19937 rng(1);
    const int32_t fonts[] = {Fonts->DefaultSerifFont, Fonts->DefaultSansFont};
    int64_t bytes = 0;
    // 8 << 20 is 8,388,608 bytes. The loop stops only after the paragraph that crosses it, so the
    // total ends slightly above.
    for (int32_t i = 0; bytes < (8 << 20); ++i) {
      // A new document already holds paragraph 0, so only the later paragraphs are added, each
      // after the one before.
      TParagraph* p = i == 0 ? Doc->GetParagraph(0) : Doc->AddParagraph(Doc->GetParagraph(i - 1));
      // Roughly one paragraph in three gets alignment value 3, and the rest get 0.
      p->Format[paAlignment] = (rng() % 3 == 0) ? 3 : 0;
      // Each paragraph asks for a length of 200 to 1,799.
      p->SetEncodedText(samples::RandomEncodedParagraph(rng, fonts, 200 + int64_t(rng() % 1600), true));
      bytes += p->Text.GetLength();
      Chars += p->PlainText.GetLength();
    }
  }
  // The body runs before the members are destroyed, so pages and document are freed while the
  // fonts are still installed.
  ~TBenchDocument() {
    FreePages(*Doc);
    Doc.reset();
  }
  int32_t Last() const { return Doc->GetParagraphCount() - 1; }
  int32_t LastLength() const { return Doc->GetParagraph(Last())->PlainText.GetLength(); }
};

// A function-local static builds the document on the first benchmark that asks for it. Every
// benchmark then shares it, including the selection the previous one left.
TBenchDocument& Shared() {
  static TBenchDocument doc;
  return doc;
}

// Shift+Right and Shift+Left at the end of a selection from the document's start.
void BM_ExtendAndShrinkAtTheEnd(benchmark::State& state) {
  TBenchDocument& b = Shared();
  TDocument& d = *b.Doc;
  const int32_t last = b.Last(), len = b.LastLength();
  d.SetSelection(0, 0, last, len - 1);
  const bool extend = state.range(0) == 1;
  for (auto _ : state) {
    // The untimed call restores the starting selection, so each timed call changes the end by
    // exactly one character: from len - 1 to len when extending, from len to len - 1 when
    // shrinking.
    state.PauseTiming();
    d.SetSelection(0, 0, last, extend ? len - 1 : len);
    state.ResumeTiming();
    d.SetSelection(0, 0, last, extend ? len : len - 1);
  }
  state.counters["chars"] = double(b.Chars);
}
BENCHMARK(BM_ExtendAndShrinkAtTheEnd)->Arg(1)->Arg(0)->ArgNames({"extend"})->Unit(benchmark::kMicrosecond);

// The same at the start, with the anchor at the document's end.
void BM_ExtendAndShrinkAtTheStart(benchmark::State& state) {
  TBenchDocument& b = Shared();
  TDocument& d = *b.Doc;
  const int32_t last = b.Last(), len = b.LastLength();
  d.SetSelection(last, len, 0, 1);
  const bool extend = state.range(0) == 1;
  for (auto _ : state) {
    state.PauseTiming();
    // With the anchor fixed at the end, extending moves the start from 1 to 0, and shrinking moves
    // it from 0 to 1.
    d.SetSelection(last, len, 0, extend ? 1 : 0);
    state.ResumeTiming();
    d.SetSelection(last, len, 0, extend ? 0 : 1);
  }
}
BENCHMARK(BM_ExtendAndShrinkAtTheStart)->Arg(1)->Arg(0)->ArgNames({"extend"})->Unit(benchmark::kMicrosecond);

// Selecting everything from nothing: the full recomputation the incremental path avoids.
void BM_SelectAll(benchmark::State& state) {
  TDocument& d = *Shared().Doc;
  for (auto _ : state) {
    state.PauseTiming();
    // Collapsing to an empty selection untimed makes each SelectAll start from nothing.
    d.SetSelection(0, 0, 0, 0);
    state.ResumeTiming();
    d.SelectAll();
  }
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond);

void BM_NextWordStartAcrossTheDocument(benchmark::State& state) {
  TBenchDocument& b = Shared();
  TDocument& d = *b.Doc;
  int64_t steps = 0;
  for (auto _ : state) {
    TTextPosition p, r;
    // Walks from the default position, each result becoming the next start. The walk ends when
    // FindNextWordStart returns the place it was given.
    for (;;) {
      d.FindNextWordStart(p, r);
      if (SamePlace(r, p)) break;
      p = r;
      ++steps;
    }
    benchmark::DoNotOptimize(p);
  }
  // Steps add up over all passes; kAvgIterations divides them by the pass count, giving words per
  // pass.
  state.counters["words"] = benchmark::Counter(double(steps), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * b.Chars);
}
BENCHMARK(BM_NextWordStartAcrossTheDocument)->Unit(benchmark::kMillisecond);

}  // namespace
