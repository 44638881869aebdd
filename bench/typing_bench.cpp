// Typing and pasting through the operation dispatcher, in a windowed document on the fake fonts
// with a view painting onto the recording canvas: one character typed into the middle of a 50 KB
// paragraph on page 500 of a 1,000-page document; 1,000,000 characters typed (a paragraph ended
// every 1,000, the deferred re-layout flushed every 100) with the history's size at the end; and
// a 10 MB paste followed by its Undo and Redo.
#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/charsets.h"
#include "platform/fake/font_backend_fake.h"
#include "platform/fake/view_host_fake.h"
#include "foundation/font_manager.h"
#include "foundation/kerning.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/operations.h"
#include "document/pages.h"
#include "document/pagination.h"
#include "document/paragraph.h"
#include "document/reformat_queue.h"
#include "document/run_buffer.h"
#include "document/tags.h"
#include "document/undo.h"
#include "document/view.h"

namespace {

const std::string Words = "the quick brown fox jumps over a lazy dog while typing goes on ";

std::string Mark() {
  uint8_t tag[FormatTagSize];
  TFormatTag::Write(tag, tagSpecialChar, scParagraphEnd);
  return {reinterpret_cast<const char*>(tag), FormatTagSize};
}

std::string Filler(size_t length) {
  std::string s;
  while (s.size() < length) s += Words;
  s.resize(length);
  return s;
}

double MsSince(std::chrono::steady_clock::time_point start) {
  return double(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count()) /
         1000.0;
}

// The fonts, a windowed document and its view on a fake host whose canvas records and forgets.
struct TTypingDocument {
  TFakeFontBackend Backend;
  std::unique_ptr<TFontManager> Fonts = std::make_unique<TFontManager>(Backend, charsets::ANSI_CHARSET);
  TKerningPairsManager Kerning;
  TScopedOverride<TFontManager*> FontsInstalled{FontManager, Fonts.get()};
  TScopedOverride<TKerningPairsManager*> KerningInstalled{KerningPairsManager, &Kerning};
  TScopedOverride<std::function<void(TDocument&, TPage&)>> Place{PaginationHooks().PlacePageInView, PlacePageInView};
  TScopedOverride<std::function<void(TDocument&)>> Size{PaginationHooks().AfterPagination, SizeViewAfterPagination};
  std::unique_ptr<TDocument> Doc;
  TFakeViewHost Host{1200, 900};
  std::unique_ptr<TDocumentView> View;

  // Paragraphs of ParLength characters; paragraph BigPar (when not negative) has BigLength.
  TTypingDocument(int32_t parCount, size_t parLength, int32_t bigPar, size_t bigLength) {
    InitDocumentDefaults(0x0409);
    SetDefaultFormatFonts(Fonts->DefaultSerifFont, Fonts->DefaultSansFont);
    Doc = std::make_unique<TDocument>(TDocumentKind::Windowed);
    const std::string mark = Mark();
    TParagraph* p = Doc->GetParagraph(0);
    for (int32_t i = 0; i < parCount; ++i) {
      if (i) p = Doc->AddParagraph(p);
      p->SetEncodedText(Filler(i == bigPar ? bigLength : parLength) + mark);
    }
    View = std::make_unique<TDocumentView>(*Doc, &Host);
    // As the program's window does: what waits is painted, not the whole text area.
    Host.OnPaint = [this] {
      Host.Canvas.Clear();
      View->UpdateRegion = Host.Dirty.IsEmpty() ? TRegion(View->TextArea()) : Host.Dirty;
      View->PaintView(Host.Canvas);
    };
    Doc->OperationManager()->GroupUndo = [] { return true; };
    PaginateAll(*Doc);
  }
  ~TTypingDocument() {
    View.reset();
    FreePages(*Doc);
  }
  // The recording canvas and the host's log forget what the line repaints did, so that they do
  // not grow without end and the figures are the engine's.
  void Type(char c) {
    Doc->ExecuteOperation(okTypeText, TTypeTextParams{std::string_view(&c, 1)});
    Host.Canvas.Clear();
    Host.Log.clear();
  }
};

// Pages of about 6 KB of text each: the 50 KB paragraph lies near page 500 of 1,000.
void BM_TypeIntoLargeParagraph(benchmark::State& state) {
  TTypingDocument d(2180, 1500, 1090, 50 * 1024);
  state.counters["pages_before"] = d.Doc->GetPageCount();
  state.counters["paragraph_page_before"] = d.Doc->GetParagraph(1090)->GetLine(0)->Page->Index;
  d.View->SetCaret(1090, 25 * 1024, 0, TCaretMoveFlags::None);
  int64_t typed = 0;
  for (auto _ : state) {
    d.Type(Words[size_t(typed) % Words.size()]);
    ++typed;
  }
  const TParagraph& big = *d.Doc->GetParagraph(1090);
  state.counters["pages"] = d.Doc->GetPageCount();
  state.counters["paragraph_page"] = big.HasPlacedLines() ? big.GetLine(0)->Page->Index : -1;
  state.counters["paragraph_chars"] = d.Doc->GetParagraph(1090)->PlainText.GetLength();
}
BENCHMARK(BM_TypeIntoLargeParagraph)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TypeOneMillionCharacters(benchmark::State& state) {
  constexpr int64_t count = 1000000;
  for (auto _ : state) {
    TTypingDocument d(1, 0, -1, 0);
    const auto start = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < count; ++i) {
      d.Type(i % 1000 == 999 ? '\r' : Words[size_t(i) % Words.size()]);
      if (i % 100 == 99) d.Doc->ReformatingManager()->Flush();
    }
    const double ms = MsSince(start);
    TOperationManager& history = *d.Doc->OperationManager();
    state.counters["ns_per_char"] = ms * 1e6 / double(count);
    state.counters["history_bytes"] = history.GetMemoryUsed();
    state.counters["history_operations"] = history.GetCount();
    state.counters["paragraphs"] = d.Doc->GetParagraphCount();
  }
}
BENCHMARK(BM_TypeOneMillionCharacters)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

// 10 MB of tagged text in paragraphs of 1,000 characters, pasted at the end of a short document.
void BM_PasteTenMegabytesUndoRedo(benchmark::State& state) {
  std::string text;
  const std::string mark = Mark(), line = Filler(1000);
  while (text.size() < 10 * 1024 * 1024) {
    text += line;
    text += mark;
    text += char(RunParagraphEnd);
  }
  const int32_t marks = int32_t(text.size() / (line.size() + mark.size() + 1));
  for (auto _ : state) {
    TTypingDocument d(20, 500, -1, 0);
    d.View->SetCaret(19, 250, 0, TCaretMoveFlags::None);
    auto start = std::chrono::steady_clock::now();
    d.Doc->ExecuteOperation(okInsertText, TInsertTextParams{text, marks});
    state.counters["paste_ms"] = MsSince(start);
    state.counters["paragraphs"] = d.Doc->GetParagraphCount();
    start = std::chrono::steady_clock::now();
    d.Doc->OperationManager()->Undo();
    state.counters["undo_ms"] = MsSince(start);
    start = std::chrono::steady_clock::now();
    d.Doc->OperationManager()->Redo();
    state.counters["redo_ms"] = MsSince(start);
    state.counters["history_bytes"] = d.Doc->OperationManager()->GetMemoryUsed();
  }
}
BENCHMARK(BM_PasteTenMegabytesUndoRedo)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace
