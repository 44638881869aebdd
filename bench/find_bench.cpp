// Finding and replacing in a generated 8 MB document: a word that is not there (the whole text is
// scanned), and replacing all 100,000 occurrences of a word as one operation, then undoing it.
#include <chrono>
#include <memory>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "foundation/services.h"
#include "document/document.h"
#include "document/find_engine.h"
#include "document/undo.h"
#include "bench/bench_document.h"

namespace {

// Also the number of replacements expected from the replace-all benchmark.
constexpr int Planted = 100000;

// Paragraphs of words with bold runs until the text holds about 8 MB; every so many words is
// "zebra", exactly Planted times in all.
void FillDocument(TDocument& doc) {
  std::mt19937 rng(5);
  static const char* const words[] = {"the", "quick", "document", "writer", "paragraph", "of", "text", "bold"};
  // 8 << 20 is 8,388,608 bytes of encoded text, tags included.
  constexpr int64_t Bytes = 8 << 20;
  TParagraph* par = doc.GetParagraph(0);
  int64_t total = 0;
  int planted = 0;
  int64_t wordCount = 0;
  // Both targets must be met before the loop ends, so the text may pass 8 MB to fit every zebra,
  // or hold all zebras and keep growing to 8 MB.
  for (int p = 0; total < Bytes || planted < Planted; ++p) {
    // The first pass fills the paragraph the document already has; each later one is added after
    // the last.
    if (p > 0) par = doc.AddParagraph(par);
    std::string text;
    for (int w = 0; w < 40; ++w, ++wordCount) {
      // One word in 13 is zebra, at word numbers 7, 20, 33 and so on. The 100,000th falls at word
      // 1,299,994, in paragraph 32,499 at 40 words a paragraph.
      if (wordCount % 13 == 7 && planted < Planted) {
        text += "zebra";
        ++planted;
      } else if (rng() % 20 == 0) {
        AppendFormatTag(text, tagBold, 1);
        text += "strong";
        AppendFormatTag(text, tagBold, 0);
      } else {
        text += words[rng() % 8];
      }
      text += ' ';
    }
    AppendFormatTag(text, tagSpecialChar, scParagraphEnd);
    // The total counts the encoded bytes, with the bold and paragraph-end tags.
    total += int64_t(text.size());
    par->SetEncodedText(text);
  }
}

using TClock = std::chrono::steady_clock;
double Ms(TClock::time_point a, TClock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

void BM_FindMissingWord(benchmark::State& state) {
  TBenchDocument d(FillDocument);
  TSearchPattern pattern;
  CompilePattern("nowhere", pattern);
  // A forward search from the start with no flags; "nowhere" never occurs, so every paragraph is
  // scanned.
  for (auto _ : state) benchmark::DoNotOptimize(SearchText(*d.Doc, pattern, {0, 0}, 0));
  state.counters["paragraphs"] = d.Doc->GetParagraphCount();
}
BENCHMARK(BM_FindMissingWord)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FindMissingWordWholeWordsBackward(benchmark::State& state) {
  TBenchDocument d(FillDocument);
  TSearchPattern pattern;
  CompilePattern("nowhere", pattern);
  // The backward search starts at the beginning of the last paragraph and runs to the start of the
  // text, matching whole words only.
  const int32_t last = d.Doc->GetParagraphCount() - 1;
  for (auto _ : state) benchmark::DoNotOptimize(SearchText(*d.Doc, pattern, {last, 0}, sfBackward | sfWholeWords));
}
BENCHMARK(BM_FindMissingWordWholeWordsBackward)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ReplaceAllThenUndo(benchmark::State& state) {
  TBenchDocument d(FillDocument);
  TSearchPattern pattern;
  CompilePattern("zebra", pattern);
  double replaceMs = 0, undoMs = 0;
  int32_t count = 0;
  for (auto _ : state) {
    // Each iteration starts with the caret at the start of the text. Undo has put every zebra
    // back, so each iteration replaces the same 100,000.
    d.Doc->Caret.Par = 0;
    d.Doc->Caret.Pos = 0;
    const auto t0 = TClock::now();
    count = ReplaceAllMatches(*d.Doc, pattern, "lion", 0);
    const auto t1 = TClock::now();
    // Undo is timed on its own and reverses the whole replacement as one step.
    d.Doc->OperationManager()->Undo();
    const auto t2 = TClock::now();
    replaceMs += Ms(t0, t1);
    undoMs += Ms(t1, t2);
  }
  // The sums are divided by the number of iterations, giving the mean time of each part.
  state.counters["replace_ms"] = benchmark::Counter(replaceMs, benchmark::Counter::kAvgIterations);
  state.counters["undo_ms"] = benchmark::Counter(undoMs, benchmark::Counter::kAvgIterations);
  state.counters["replaced"] = count;
}
BENCHMARK(BM_ReplaceAllThenUndo)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
