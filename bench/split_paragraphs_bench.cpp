// Split Paragraphs on one paragraph of words (64 KB to 1 MB, a few bold runs and double blanks),
// then its undo and redo: all three should grow with the text, not with its square.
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

// Returns a filler that captures the byte target, for TBenchDocument to run on its document.
std::function<void(TDocument&)> Fill(int64_t bytes) {
  return [bytes](TDocument& doc) {
    std::mt19937 rng(11);
    static const char* const words[] = {"the", "quick", "document", "writer", "paragraph", "of", "text", "split"};
    std::string text;
    // The extra 64 bytes leave room for the last word and the closing tag past the target.
    text.reserve(size_t(bytes) + 64);
    while (int64_t(text.size()) < bytes) {
      // One separator in sixteen is a double blank.
      if (!text.empty()) text += rng() % 16 == 0 ? "  " : " ";
      // One word in twenty is "strong" between bold-on and bold-off tags.
      if (rng() % 20 == 0) {
        AppendFormatTag(text, tagBold, 1);
        text += "strong";
        AppendFormatTag(text, tagBold, 0);
      } else {
        text += words[rng() % 8];
      }
    }
    AppendFormatTag(text, tagSpecialChar, scParagraphEnd);
    doc.GetParagraph(0)->SetEncodedText(text);
  };
}

using TClock = std::chrono::steady_clock;
double Ms(TClock::time_point a, TClock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

void BM_SplitParagraphsThenUndoRedo(benchmark::State& state) {
  // The argument is in KB; << 10 turns 64 into 65,536 bytes.
  TBenchDocument d(Fill(state.range(0) << 10));
  double splitMs = 0, undoMs = 0, redoMs = 0;
  int32_t made = 0;
  for (auto _ : state) {
    const auto t0 = TClock::now();
    d.Doc->ExecuteOperation(okSplitParagraphs, TParagraphSpanParams{0, 0});
    const auto t1 = TClock::now();
    // Read after the split and before the undo, so it counts the paragraphs the split made.
    made = d.Doc->GetParagraphCount();
    d.Doc->OperationManager()->Undo();
    const auto t2 = TClock::now();
    d.Doc->OperationManager()->Redo();
    const auto t3 = TClock::now();
    // The final Undo restores the single paragraph, so every iteration splits the same text.
    d.Doc->OperationManager()->Undo();
    splitMs += Ms(t0, t1);
    undoMs += Ms(t1, t2);
    redoMs += Ms(t2, t3);
  }
  state.counters["split_ms"] = benchmark::Counter(splitMs, benchmark::Counter::kAvgIterations);
  state.counters["undo_ms"] = benchmark::Counter(undoMs, benchmark::Counter::kAvgIterations);
  state.counters["redo_ms"] = benchmark::Counter(redoMs, benchmark::Counter::kAvgIterations);
  state.counters["paragraphs_made"] = made;
}
BENCHMARK(BM_SplitParagraphsThenUndoRedo)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024)
    ->ArgNames({"KB"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
