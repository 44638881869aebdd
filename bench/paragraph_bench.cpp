// Tag normalisation and plain-text derivation on a 1 MB paragraph with a format tag every 8 characters.
#include <string>

#include <benchmark/benchmark.h>

#include "document/paragraph.h"

namespace {

// About Bytes of encoded text: runs of 8 characters, each followed by a bold or italic tag
// (half of them redundant, so normalisation has work to do), ending with the paragraph end.
std::string MakeText(size_t bytes) {
  std::string text;
  text.reserve(bytes + 16);
  uint8_t tag[FormatTagSize];
  for (int i = 0; text.size() + 16 + FormatTagSize <= bytes; ++i) {
    for (int c = 0; c < 8; ++c) text.push_back(static_cast<char>('a' + (i + c) % 26));
    TFormatTag::Write(tag, (i & 2) ? tagItalic : tagBold, (i >> 2) & 1);
    text.append(reinterpret_cast<const char*>(tag), FormatTagSize);
  }
  TFormatTag::Write(tag, tagSpecialChar, scParagraphEnd);
  text.append(reinterpret_cast<const char*>(tag), FormatTagSize);
  return text;
}

void BM_NormalizeTags(benchmark::State& state) {
  InitDocumentDefaults();
  const std::string text = MakeText(static_cast<size_t>(state.range(0)));
  TParagraph p(nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    p.Text.SetText(text);
    state.ResumeTiming();
    p.NormalizeTags();
    benchmark::DoNotOptimize(p.Text.Bytes());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  FreeDocumentDefaults();
}
BENCHMARK(BM_NormalizeTags)->Arg(1 << 18)->Arg(1 << 20)->Arg(1 << 22)->Unit(benchmark::kMillisecond);

void BM_PlainText(benchmark::State& state) {
  const std::string text = MakeText(static_cast<size_t>(state.range(0)));
  TParagraph p(nullptr);
  p.Text.SetText(text);
  for (auto _ : state) {
    p.UpdatePlainText();
    benchmark::DoNotOptimize(p.PlainText.Bytes());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PlainText)->Arg(1 << 18)->Arg(1 << 20)->Arg(1 << 22)->Unit(benchmark::kMillisecond);

}  // namespace
