// Join Paragraphs over a generated document of many paragraphs of words (4,000 to 32,000, about
// 8 MB at the most), then its undo: both should grow with the text, not with its square.
#include <chrono>
#include <memory>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "foundation/services.h"
#include "document/document.h"
#include "document/operations.h"
#include "document/undo.h"
#include "bench/bench_document.h"

namespace {

// Paragraphs of forty words with a few bold runs, some ending in a blank.
std::function<void(TDocument&)> Fill(int32_t paragraphs) {
  return [paragraphs](TDocument& doc) {
    std::mt19937 rng(7);
    static const char* const words[] = {"the", "quick", "document", "writer", "paragraph", "of", "text", "join"};
    TParagraph* par = doc.GetParagraph(0);
    for (int32_t p = 0; p < paragraphs; ++p) {
      if (p > 0) par = doc.AddParagraph(par);
      std::string text;
      for (int w = 0; w < 40; ++w) {
        if (w) text += ' ';
        if (rng() % 20 == 0) {
          AppendFormatTag(text, tagBold, 1);
          text += "strong";
          AppendFormatTag(text, tagBold, 0);
        } else {
          text += words[rng() % 8];
        }
      }
      if (rng() % 4 == 0) text += ' ';
      AppendFormatTag(text, tagSpecialChar, scParagraphEnd);
      par->SetEncodedText(text);
    }
  };
}

using TClock = std::chrono::steady_clock;
double Ms(TClock::time_point a, TClock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

void BM_JoinParagraphsThenUndo(benchmark::State& state) {
  const int32_t paragraphs = int32_t(state.range(0));
  TBenchDocument d(Fill(paragraphs));
  double joinMs = 0, undoMs = 0;
  for (auto _ : state) {
    const auto t0 = TClock::now();
    d.Doc->ExecuteOperation(okJoinParagraphs, TParagraphSpanParams{0, paragraphs - 1});
    const auto t1 = TClock::now();
    d.Doc->OperationManager()->Undo();
    const auto t2 = TClock::now();
    joinMs += Ms(t0, t1);
    undoMs += Ms(t1, t2);
  }
  state.counters["join_ms"] = benchmark::Counter(joinMs, benchmark::Counter::kAvgIterations);
  state.counters["undo_ms"] = benchmark::Counter(undoMs, benchmark::Counter::kAvgIterations);
  state.counters["paragraphs"] = d.Doc->GetParagraphCount();
}
BENCHMARK(BM_JoinParagraphsThenUndo)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
