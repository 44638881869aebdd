// Font requests through the font manager's cache, whole width tables of a face, kerning lookups.
// Layout asks for a font only when the format changes, so the cached request is the hot one.
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/fake/font_backend_fake.h"
#include "foundation/font_manager.h"
#include "foundation/kerning.h"

#ifdef QM_BENCH_QT
#include <QGuiApplication>

#include "platform/qt/font_backend_qt.h"
#endif

namespace {

// A format with only the face and boldness set; everything else keeps its default value.
TFontFormat FormatOf(int32_t font, int32_t bold = 0) {
  TFontFormat f;
  f.Font = font;
  f.Bold = bold;
  return f;
}

// Heights run -(64 + height % 4000). For example, 1 gives -65, 3,999 gives -4,063, 4,000 wraps to
// -64, and 4,001 gives -65 again.
void RunFirstRequest(benchmark::State& state, IFontBackend& backend) {
  TFontManager manager(backend, 0);
  const int32_t font = manager.DefaultSerifFont;
  int32_t height = 1;
  for (auto _ : state) {
    // Heights never repeat within the cache's reach, so every request makes a font.
    const TSharedFont& f = manager.SelectFont(FormatOf(font), -(8 * 8 + height % 4000), nullptr, TSelectFontFlags::None);
    ++height;
    benchmark::DoNotOptimize(&f);
  }
}

void RunCachedRequest(benchmark::State& state, IFontBackend& backend) {
  TFontManager manager(backend, 0);
  const int32_t font = manager.DefaultSerifFont;
  // Warms the cache with 20 heights, -96 through -115, before timing.
  for (int i = 0; i < 20; ++i) manager.SelectFont(FormatOf(font), -(96 + i), nullptr, TSelectFontFlags::None);
  int i = 0;
  for (auto _ : state) {
    // Alternating between two cached formats: a list hit each time.
    const TSharedFont& f = manager.SelectFont(FormatOf(font), -(96 + (i++ & 1) * 19), nullptr, TSelectFontFlags::None);
    benchmark::DoNotOptimize(f.Widths);
  }
}

// Goes straight to the backend with no manager or cache. The heights cycle from -128 to -191 over
// each 64 iterations, and every iteration creates a font and reads its whole 256-entry width
// table.
void RunWidthTable(benchmark::State& state, IFontBackend& backend) {
  TFontDescription d;
  d.Face = "Times New Roman";
  int32_t widths[256];
  int32_t height = 0;
  for (auto _ : state) {
    d.Height = -(128 + (height++ % 64));
    backend.CreateFont(d)->Widths(widths);
    benchmark::DoNotOptimize(widths);
  }
}

void BM_FirstRequest_Fake(benchmark::State& state) {
  TFakeFontBackend backend;
  RunFirstRequest(state, backend);
}
BENCHMARK(BM_FirstRequest_Fake);

void BM_CachedRequest_Fake(benchmark::State& state) {
  TFakeFontBackend backend;
  RunCachedRequest(state, backend);
}
BENCHMARK(BM_CachedRequest_Fake);

// The same face and height each time as the request just before it, so every timed call repeats
// the one made last.
void BM_CurrentFontRequest(benchmark::State& state) {
  TFakeFontBackend backend;
  TFontManager manager(backend, 0);
  manager.SelectFont(FormatOf(manager.DefaultSerifFont), -128, nullptr, TSelectFontFlags::None);
  for (auto _ : state) {
    const TSharedFont& f = manager.SelectFont(FormatOf(manager.DefaultSerifFont), -128, nullptr, TSelectFontFlags::None);
    benchmark::DoNotOptimize(&f);
  }
}
BENCHMARK(BM_CurrentFontRequest);

void BM_WidthTable_Fake(benchmark::State& state) {
  TFakeFontBackend backend;
  RunWidthTable(state, backend);
}
BENCHMARK(BM_WidthTable_Fake);

// The kerning pairs are selected once, outside the loop. Each iteration looks up every pair of
// neighbouring characters in the text, and items count those pairs.
void BM_KernLookup(benchmark::State& state) {
  TFakeFontBackend backend;
  TFontDescription d;
  d.Face = "Arial";
  d.Height = -128;
  const auto font = backend.CreateFont(d);
  TKerningPairsManager manager;
  const TSharedKerningPairs* pairs = &manager.SelectKerningPairs(FormatOf(0), -128, *font);
  const std::string text = "AVATAR Town: WAVE To AV. The quick brown fox jumps over the lazy dog.";
  for (auto _ : state) {
    int32_t sum = 0;
    for (size_t i = 1; i < text.size(); ++i) sum += GetKernAmount(pairs, uint8_t(text[i - 1]), uint8_t(text[i]));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(text.size() - 1));
}
BENCHMARK(BM_KernLookup);

#ifdef QM_BENCH_QT
// The Qt application and backend are made on the first call and shared by every Qt benchmark.
// QT_QPA_PLATFORM is set to offscreen, unless already set, before the application exists, because
// Qt picks its platform when the application is constructed.
TQtFontBackend& QtBackend() {
  static int argc = 1;
  static char name[] = "font_bench";
  static char* argv[] = {name, nullptr};
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  static TQtFontBackend backend;
  (void)app;
  return backend;
}

void BM_FirstRequest_Qt(benchmark::State& state) { RunFirstRequest(state, QtBackend()); }
BENCHMARK(BM_FirstRequest_Qt);
void BM_CachedRequest_Qt(benchmark::State& state) { RunCachedRequest(state, QtBackend()); }
BENCHMARK(BM_CachedRequest_Qt);
void BM_WidthTable_Qt(benchmark::State& state) { RunWidthTable(state, QtBackend()); }
BENCHMARK(BM_WidthTable_Qt);
// A face not looked up before (after a change of the installed fonts): fontconfig's match.
void BM_NewFace_Qt(benchmark::State& state) {
  TFontDescription d;
  d.Face = "Times New Roman";
  d.Height = -128;
  int32_t widths[256];
  // The refresh, the face lookup, the font's creation and the width read are all timed together in
  // each iteration.
  for (auto _ : state) {
    QtBackend().Refresh();
    QtBackend().CreateFont(d)->Widths(widths);
    benchmark::DoNotOptimize(widths);
  }
}
BENCHMARK(BM_NewFace_Qt);
void BM_KerningPairs_Qt(benchmark::State& state) {
  TFontDescription d;
  d.Face = "Arial";
  d.Height = -128;
  const auto font = QtBackend().CreateFont(d);
  // Each iteration asks the same font again for its whole list of kerning pairs.
  for (auto _ : state) benchmark::DoNotOptimize(font->KerningPairs());
}
BENCHMARK(BM_KerningPairs_Qt);
#endif

}  // namespace
