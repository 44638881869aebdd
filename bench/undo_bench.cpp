// Typing 1,000,000 characters through the insert step and the history, the way the dispatcher
// commits them (step, ApplyUpdate, AddOperation), with a paragraph ended every 1,000 characters
// and the deferred re-layout flushed every 100 (the pauses of a typist). Reports the amortised
// time per character and what the history holds at the end.
#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/charsets.h"
#include "platform/fake/font_backend_fake.h"
#include "foundation/font_manager.h"
#include "foundation/kerning.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/insert_delete_step.h"
#include "document/pagination.h"
#include "document/paragraph.h"
#include "document/reformat_queue.h"
#include "document/tags.h"
#include "document/undo.h"

namespace {

constexpr int64_t TypedChars = 1000000;

void BM_TypeOneMillionCharacters(benchmark::State& state) {
  TFakeFontBackend backend;
  auto fonts = std::make_unique<TFontManager>(backend, charsets::ANSI_CHARSET);
  TKerningPairsManager kerning;
  // Both overrides restore the previous globals when the function returns.
  TScopedOverride<TFontManager*> fontsInstalled{FontManager, fonts.get()};
  TScopedOverride<TKerningPairsManager*> kerningInstalled{KerningPairsManager, &kerning};
  InitDocumentDefaults(0x0409);
  SetDefaultFormatFonts(fonts->DefaultSerifFont, fonts->DefaultSansFont);
  const std::string words = "the quick brown fox jumps over a lazy dog while typing goes on ";
  for (auto _ : state) {
    // Building and paginating the document stays outside the timing.
    state.PauseTiming();
    auto doc = std::make_unique<TDocument>(TDocumentKind::Windowed);
    uint8_t mark[FormatTagSize];
    TFormatTag::Write(mark, tagSpecialChar, scParagraphEnd);
    // The document starts as one paragraph holding only the paragraph-end mark.
    doc->GetParagraph(0)->SetEncodedText({reinterpret_cast<const char*>(mark), FormatTagSize});
    PaginateAll(*doc);
    TOperationManager& history = *doc->OperationManager();
    history.GroupUndo = [] { return true; };
    int32_t par = 0, pos = 0;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < TypedChars; ++i) {
      // Every thousandth character (i = 999, 1999, …) is UndoParBoundary instead of a word
      // character.
      const bool split = i % 1000 == 999;
      const std::string typed = split ? std::string(1, char(UndoParBoundary)) : std::string(1, words[size_t(i) % words.size()]);
      auto op = std::make_unique<TOperation>(*doc, 220);
      TDocUpdateInfo update;
      op->AddSubOperation(InsertTextStep(*doc, par, pos, typed, update));
      // Tracks the caret: after i = 999, par becomes 1 and pos 0; otherwise pos grows by one.
      split ? (++par, pos = 0) : ++pos;
      update.CaretPar = par;
      update.CaretPos = pos;
      // Follows the dispatcher's order: the step has already been applied, then ApplyUpdate places
      // the caret, then AddOperation takes ownership of the operation.
      history.ApplyUpdate(update);
      history.AddOperation(std::move(op));
      // Flushes at i = 99, 199, …, once per 100 characters.
      if (i % 100 == 99) doc->ReformatingManager()->Flush();
    }
    // Measured with its own clock, because the paused setup and teardown would otherwise blur the
    // per-character figure.
    const double ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    state.PauseTiming();
    state.counters["ns_per_char"] = ns / double(TypedChars);
    state.counters["history_bytes"] = history.GetMemoryUsed();
    state.counters["history_operations"] = history.GetCount();
    // Reports 1 when the history stays within MemoryCap, else 0.
    state.counters["within_cap"] = history.GetMemoryUsed() <= TOperationManager::MemoryCap;
    state.counters["paragraphs"] = doc->GetParagraphCount();
    // Pages are freed before the document, outside the timing.
    FreePages(*doc);
    doc.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TypeOneMillionCharacters)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

}  // namespace
