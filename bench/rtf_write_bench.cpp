// Writing a generated 8 MB document as RTF (and as text) into memory; reports bytes of output per
// second.
#include <memory>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/charsets.h"
#include "platform/fake/font_backend_fake.h"
#include "foundation/flexible_string.h"
#include "foundation/font_manager.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/tags.h"
#include "formats/document_save.h"
#include "formats/rtf_writer.h"

namespace {

void AddTag(std::string& s, int kind, int32_t value) {
  char t[FormatTagSize];
  TFormatTag::Write(reinterpret_cast<uint8_t*>(t), static_cast<uint8_t>(kind), value);
  s.append(t, FormatTagSize);
}

// 24,000 paragraphs of words with runs of bold, italic, colour and fonts, some Cyrillic text in a
// Cyrillic font, and characters that need escapes.
void FillDocument(TDocument& doc, int32_t cyrillicFont, int32_t otherFont) {
  // A fixed seed builds the same document for both formats and on every run.
  std::mt19937 rng(12);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  TParagraph* par = doc.GetParagraph(0);
  // 24,000 paragraphs of 32 to 47 words each.
  for (int p = 0; p < 24000; ++p) {
    if (p > 0) par = doc.AddParagraph(par);
    std::string text;
    const int words = 32 + pick(16);
    for (int w = 0; w < words; ++w) {
      // r in 0..99 picks the word: 0–5 bold, 6–9 italic, 10–12 colour, 13–15 Cyrillic font, 16–17
      // the other font, 18–19 braces and a backslash, 20 a tab, 21–99 a plain word.
      const int r = pick(100);
      if (r < 6) {
        AddTag(text, tagBold, 1);
        text += "bold words";
        AddTag(text, tagBold, 0);
      } else if (r < 10) {
        AddTag(text, tagItalic, 1);
        text += "slanted";
        AddTag(text, tagItalic, 0);
      } else if (r < 13) {
        // Colour indexes run from 1 to 16; value 0 closes the run.
        AddTag(text, tagColor, 1 + pick(16));
        text += "coloured";
        AddTag(text, tagColor, 0);
      } else if (r < 16) {
        // The text in this run uses the font registered with RUSSIAN_CHARSET, so the writer has to
        // handle it under that charset.
        AddTag(text, tagFont, cyrillicFont);
        text += "\xcf\xf0\xe8\xe2\xe5\xf2";
        AddTag(text, tagFont, 0);
      } else if (r < 18) {
        AddTag(text, tagFont, otherFont);
        text += "mono";
        AddTag(text, tagFont, 0);
      } else if (r < 20) {
        // Braces and backslash are RTF control characters, so the RTF writer has to escape them.
        text += "{brace} back\\slash";
      } else if (r < 21) {
        AddTag(text, tagSpecialChar, scTab);
      } else {
        static const char* const plain[] = {"the", "quick", "document", "writer", "paragraph", "of", "text"};
        text += plain[pick(7)];
      }
      text += ' ';
    }
    AddTag(text, tagSpecialChar, scParagraphEnd);
    par->SetEncodedText(text);
  }
}

// Arg: the format (0 RTF, 4 ANSI text).
void BM_WriteToMemory(benchmark::State& state) {
  TFakeFontBackend backend;
  TFontManager fonts(backend, charsets::ANSI_CHARSET);
  // The global points at the local manager until the end of the function, where it is set to
  // nullptr again.
  FontManager = &fonts;
  const int32_t cyrillic = fonts.RegisterFont("Liberation Serif", charsets::RUSSIAN_CHARSET, 18, false);
  const int32_t mono = fonts.RegisterFont("Liberation Mono", charsets::ANSI_CHARSET, 49, false);
  auto doc = std::make_unique<TDocument>(TDocumentKind::Headless);
  FillDocument(*doc, cyrillic, mono);
  TDocSavingOptions options;
  options.ToMemory = true;
  options.Range = WholeDocumentRange(*doc);
  // The benchmark's Arg selects the format: 0 or 4.
  options.Format = static_cast<int32_t>(state.range(0));
  int64_t bytes = 0;
  for (auto _ : state) {
    // A fresh target on each iteration keeps earlier output from accumulating in it.
    TFlexibleString target;
    options.Target = &target;
    if (WriteDocument(*doc, options) != 0) state.SkipWithError("write failed");
    // bytes sums over all iterations; output_MB divides by the count again: 3 iterations writing
    // 24 MB in all report 8.
    bytes += target.GetLength();
    benchmark::DoNotOptimize(target.Bytes());
  }
  state.SetBytesProcessed(bytes);
  state.counters["output_MB"] = static_cast<double>(bytes) / static_cast<double>(state.iterations()) / 1e6;
  // The document is destroyed while FontManager still points at the fonts it was built with.
  doc.reset();
  FontManager = nullptr;
}
BENCHMARK(BM_WriteToMemory)->ArgName("format")->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
