// Bold over the whole of a generated document of about 8 MB through the dispatcher, then Undo.
// Reports both times and what the recorded step holds against the size of the text.
#include <chrono>
#include <memory>
#include <random>

#include <benchmark/benchmark.h>

#include "platform/charsets.h"
#include "platform/fake/font_backend_fake.h"
#include "foundation/font_manager.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/formats.h"
#include "document/operations.h"
#include "document/pagination.h"
#include "document/paragraph.h"
#include "document/undo.h"
#include "tests/support/sample_paragraphs.h"

namespace {

// Whole microseconds divided by 1,000 give milliseconds to three decimals. For example, 1,500 µs
// gives 1.5.
double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return double(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count()) /
         1000.0;
}

// The whole setup runs again for each of the 3 repetitions, so each one bolds a fresh document.
// The font manager stays installed only until the function returns.
void BM_BoldWholeDocumentAndUndo(benchmark::State& state) {
  TFakeFontBackend backend;
  auto fonts = std::make_unique<TFontManager>(backend, charsets::ANSI_CHARSET);
  TScopedOverride<TFontManager*> fontsInstalled{FontManager, fonts.get()};
  InitDocumentDefaults(0x0409);
  SetDefaultFormatFonts(fonts->DefaultSerifFont, fonts->DefaultSansFont);
  auto doc = std::make_unique<TDocument>(TDocumentKind::Windowed);
  std::mt19937 rng(1);
  const int32_t faces[] = {fonts->DefaultSerifFont, fonts->DefaultSansFont};
  int64_t bytes = 0, chars = 0;
  // The loop stops at the first paragraph that brings the encoded length to 8,388,608 bytes or
  // more. Plain characters are counted apart from the encoded bytes.
  for (int32_t i = 0; bytes < (8 << 20); ++i) {
    TParagraph* p = i == 0 ? doc->GetParagraph(0) : doc->AddParagraph(doc->GetParagraph(i - 1));
    // Each paragraph is 200 to 1,799 long: 200 plus rng() % 1600.
    p->SetEncodedText(samples::RandomEncodedParagraph(rng, faces, 200 + int64_t(rng() % 1600), true));
    bytes += p->Text.GetLength();
    chars += p->PlainText.GetLength();
  }
  TOperationManager& history = *doc->OperationManager();
  TCharFormatAttrs bold;
  ClearCharFormatAttrs(bold);
  bold[caBold] = 1;
  double boldMs = 0, undoMs = 0, stepBytes = 0;
  for (auto _ : state) {
    doc->SelectAll();
    TTextRange all;
    doc->GetWholeDocumentRange(all);
    auto start = std::chrono::steady_clock::now();
    doc->ExecuteOperation(okFormatText, TFormatTextParams{all, bold});
    boldMs = MillisecondsSince(start);
    // The bold step is the history's current operation; its first sub-operation's memory is
    // recorded, or 0 if it has none.
    const TOperation& op = *history.GetOperation(history.GetCurrent());
    stepBytes = op.GetSubOperationCount() ? op.GetSubOperation(0)->GetMemorySize() : 0;
    start = std::chrono::steady_clock::now();
    history.Undo();
    undoMs = MillisecondsSince(start);
  }
  state.counters["text_bytes"] = double(bytes);
  state.counters["chars"] = double(chars);
  state.counters["paragraphs"] = doc->GetParagraphCount();
  state.counters["bold_ms"] = boldMs;
  state.counters["undo_ms"] = undoMs;
  state.counters["step_bytes"] = stepBytes;
  // The size of the recorded step against the encoded text. For example, 4 MB for 8 MB of text
  // gives 0.5.
  state.counters["step_bytes_per_text_byte"] = stepBytes / double(bytes);
  // The pages are freed before the document is destroyed, the same order as in TBenchDocument's
  // destructor.
  FreePages(*doc);
  doc.reset();
}
BENCHMARK(BM_BoldWholeDocumentAndUndo)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace
