// Pasting a 1 MB RTF block into the middle of a generated 8 MB document through the paste
// operation (reading the RTF, importing it, inserting it), then undoing it. Reports medians.
#include <chrono>
#include <memory>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/charsets.h"
#include "platform/fake/font_backend_fake.h"
#include "foundation/flexible_string.h"
#include "foundation/font_manager.h"
#include "foundation/kerning.h"
#include "foundation/services.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/insert_ops.h"
#include "document/operations.h"
#include "document/pagination.h"
#include "document/paragraph.h"
#include "document/paste_source.h"
#include "document/tags.h"
#include "document/undo.h"
#include "formats/document_save.h"
#include "formats/insert_services.h"
#include "formats/rtf_writer.h"
#include "tests/support/fake_paste_source.h"

namespace {

// Builds one binary format tag from the kind and value with TFormatTag::Write and appends all
// FormatTagSize bytes to the encoded text; the append with an explicit length keeps zero bytes
// inside the tag.
void AddTag(std::string& s, int kind, int32_t value) {
  char t[FormatTagSize];
  TFormatTag::Write(reinterpret_cast<uint8_t*>(t), static_cast<uint8_t>(kind), value);
  s.append(t, FormatTagSize);
}

// Paragraphs of words with bold and italic runs and tabs until the text holds about Bytes bytes.
void FillDocument(TDocument& doc, int64_t bytes, unsigned seed) {
  // A fixed seed gives the same text on every run, so timings from different runs compare.
  std::mt19937 rng(seed);
  // Draws a number in [0, n); n must be positive, or the modulo divides by zero.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  static const char* const plain[] = {"the", "quick", "document", "writer", "paragraph", "of", "text"};
  // A new document already holds paragraph 0, which is filled first; each later paragraph is added
  // after the one before it.
  TParagraph* par = doc.GetParagraph(0);
  int64_t total = 0;
  // total counts encoded bytes, tags included, and is checked only before each paragraph, so the
  // text reaches at least bytes and exceeds it by less than one paragraph.
  for (int p = 0; total < bytes; ++p) {
    if (p > 0) par = doc.AddParagraph(par);
    std::string text;
    const int words = 32 + pick(16);
    for (int w = 0; w < words; ++w) {
      // r in 0..99 picks the word: 0–5 a bold run (6%), 6–9 an italic run (4%), 10–11 a tab (2%),
      // otherwise a plain word.
      const int r = pick(100);
      if (r < 6) {
        // Each run is opened with value 1 and closed with value 0, so its formatting never spills
        // into the following words.
        AddTag(text, tagBold, 1);
        text += "bold words";
        AddTag(text, tagBold, 0);
      } else if (r < 10) {
        AddTag(text, tagItalic, 1);
        text += "slanted";
        AddTag(text, tagItalic, 0);
      } else if (r < 12) {
        AddTag(text, tagSpecialChar, scTab);
      } else {
        text += plain[pick(7)];
      }
      text += ' ';
    }
    AddTag(text, tagSpecialChar, scParagraphEnd);
    total += int64_t(text.size());
    par->SetEncodedText(text);
  }
}


void BM_PasteOneMegabyteRtfThenUndo(benchmark::State& state) {
  TFakeFontBackend backend;
  auto fonts = std::make_unique<TFontManager>(backend, charsets::ANSI_CHARSET);
  TKerningPairsManager kerning;
  // Points the global font and kerning managers at the local ones; declared after them, the
  // overrides are destroyed before the managers they point to.
  TScopedOverride<TFontManager*> fontsInstalled{FontManager, fonts.get()};
  TScopedOverride<TKerningPairsManager*> kerningInstalled{KerningPairsManager, &kerning};
  InitDocumentDefaults(0x0409);
  SetDefaultFormatFonts(fonts->DefaultSerifFont, fonts->DefaultSansFont);

  FakePasteSource clipboard;
  clipboard.NotWholeWords = true;
  {
    TDocument block(TDocumentKind::Headless);
    // 1 << 20 = 1,048,576 bytes of encoded text, with seed 7 instead of the target's seed 3.
    FillDocument(block, 1 << 20, 7);
    TFlexibleString rtf;
    TDocSavingOptions options;
    options.ToMemory = true;
    options.Range = WholeDocumentRange(block);
    options.Target = &rtf;
    // A nonzero result from WriteDocument counts as failure, and the benchmark stops before timing
    // anything.
    if (WriteDocument(block, options) != 0) {
      state.SkipWithError("the block could not be written");
      return;
    }
    clipboard.Texts[FakePasteSource::Rtf] = rtf.ToString();
  }
  // The override is given a copy of the current insert services, so the changes made just below
  // apply while it lives.
  TScopedOverride<TInsertServices> services{InsertServices(), TInsertServices(InsertServices())};
  InstallInsertServices();
  // Paste takes its source from the local fake clipboard, captured by reference; the clipboard
  // lives until the function returns.
  InsertServices().Clipboard = [&] { return &clipboard; };
  InsertServices().WiseCutPaste = [] { return false; };

  auto doc = std::make_unique<TDocument>(TDocumentKind::Windowed);
  FillDocument(*doc, 8 << 20, 3);
  // Paginated once before timing, so the first full layout is not counted in the paste.
  PaginateAll(*doc);
  // The caret goes into the middle paragraph, for example paragraph 10,000 of 20,000.
  const int32_t middle = doc->GetParagraphCount() / 2;
  int64_t paragraphsAdded = 0;
  double pasteMs = 0, undoMs = 0;
  using TClock = std::chrono::steady_clock;
  auto ms = [](TClock::time_point a, TClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  for (auto _ : state) {
    // Set again on every iteration, so each paste starts from the same place whatever the previous
    // paste and undo left.
    doc->Caret.Par = middle;
    doc->Caret.Pos = 3;
    const int32_t before = doc->GetParagraphCount();
    const auto t0 = TClock::now();
    doc->ExecuteOperation(okPaste, TPasteParams{});
    const auto t1 = TClock::now();
    // Measured before undo removes the pasted paragraphs; only the last iteration's count is
    // reported.
    paragraphsAdded = doc->GetParagraphCount() - before;
    // Undo runs only when the paste left something to undo; its time goes to undoMs.
    if (doc->OperationManager()->CanUndo()) doc->OperationManager()->Undo();
    const auto t2 = TClock::now();
    pasteMs += ms(t0, t1);
    undoMs += ms(t1, t2);
  }
  // kAvgIterations divides the sum by the iteration count: 900 ms of pasting over 3 iterations
  // reports 300.
  state.counters["paste_ms"] = benchmark::Counter(pasteMs, benchmark::Counter::kAvgIterations);
  state.counters["undo_ms"] = benchmark::Counter(undoMs, benchmark::Counter::kAvgIterations);
  state.counters["rtf_MB"] = double(clipboard.Texts[FakePasteSource::Rtf].size()) / 1e6;
  state.counters["paragraphs_added"] = double(paragraphsAdded);
  // Frees the 8 MB document while the installed fonts, kerning and insert services are still in
  // place.
  doc.reset();
}
// Each of the 5 repetitions runs 3 paste-and-undo iterations; only the aggregates across
// repetitions are reported.
BENCHMARK(BM_PasteOneMegabyteRtfThenUndo)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
