// Code-page conversion of document text at the toolkit boundary.
#include <benchmark/benchmark.h>

#include "platform/codepage.h"

static void BM_ToUtf8_1252(benchmark::State& state) {
  std::string text(1 << 20, '\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(32 + i % 200);
  for (auto _ : state) benchmark::DoNotOptimize(codepage::ToUtf8(text, 1252));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ToUtf8_1252);
