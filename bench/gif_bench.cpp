// GIF decoding of a 2000 x 1500 picture of 256 colours, against giflib's decoder on the same
// file when the library is there (loaded at run time, so the benchmark builds without it).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "formats/gif.h"

#if __has_include(<gif_lib.h>)
#include <gif_lib.h>
#define QM_HAVE_GIFLIB 1
#endif

namespace {
constexpr int W = 2000, H = 1500;

// Smooth bands with some noise, reduced to 256 colours: a scanned or rendered picture.
const std::vector<uint8_t>& Encoded() {
  static std::vector<uint8_t> bytes = [] {
    TBitmap b(W, H, TPixelFormat::pf24bit);
    std::mt19937 rng(3);
    for (int y = 0; y < H; ++y) {
      uint8_t* row = b.ScanLine(y);
      for (int x = 0; x < W; ++x) {
        const int n = int(rng() % 5) - 2;
        row[3 * x] = uint8_t(std::clamp((x * 255) / W + n, 0, 255));
        row[3 * x + 1] = uint8_t(std::clamp((y * 255) / H + n, 0, 255));
        row[3 * x + 2] = uint8_t(((x / 50 + y / 50) % 4) * 60);
      }
    }
    TGIFImage gif;
    gif.AddFrame(b);
    TMemoryStream s;
    gif.SaveToStream(s);
    return s.Bytes();
  }();
  return bytes;
}
}  // namespace

static void BM_GifDecode(benchmark::State& state) {
  const auto& bytes = Encoded();
  for (auto _ : state) {
    TGIFImage gif;
    TBytesViewStream s(bytes.data(), bytes.size());
    gif.LoadFromStream(s);
    benchmark::DoNotOptimize(gif.GetBitmap().ScanLine(H - 1)[W - 1]);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * W * H);
  state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_GifDecode)->Unit(benchmark::kMillisecond);

static void BM_GifEncode(benchmark::State& state) {
  const auto& bytes = Encoded();
  TGIFImage source;
  TBytesViewStream s(bytes.data(), bytes.size());
  source.LoadFromStream(s);
  TBitmap indexed;
  indexed.Assign(source.GetBitmap());
  for (auto _ : state) {
    TGIFImage gif;
    gif.AddFrame(indexed);
    TMemoryStream out;
    gif.SaveToStream(out);
    benchmark::DoNotOptimize(out.Size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * W * H);
}
BENCHMARK(BM_GifEncode)->Unit(benchmark::kMillisecond);

#ifdef QM_HAVE_GIFLIB
namespace {
struct Reader {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};
int ReadGif(GifFileType* f, GifByteType* buf, int n) {
  auto* r = static_cast<Reader*>(f->UserData);
  const size_t take = std::min(size_t(n), r->bytes->size() - r->at);
  std::memcpy(buf, r->bytes->data() + r->at, take);
  r->at += take;
  return int(take);
}
}  // namespace

static void BM_GiflibDecode(benchmark::State& state) {
  void* lib = dlopen("libgif.so.7", RTLD_NOW);
  auto open = lib ? reinterpret_cast<decltype(&DGifOpen)>(dlsym(lib, "DGifOpen")) : nullptr;
  auto slurp = lib ? reinterpret_cast<decltype(&DGifSlurp)>(dlsym(lib, "DGifSlurp")) : nullptr;
  auto close = lib ? reinterpret_cast<decltype(&DGifCloseFile)>(dlsym(lib, "DGifCloseFile")) : nullptr;
  if (!open || !slurp || !close) {
    state.SkipWithError("libgif.so.7 not found");
    return;
  }
  const auto& bytes = Encoded();
  for (auto _ : state) {
    Reader r{&bytes};
    int error = 0;
    GifFileType* f = open(&r, ReadGif, &error);
    if (!f || slurp(f) != GIF_OK) {
      state.SkipWithError("giflib refused the file");
      return;
    }
    benchmark::DoNotOptimize(f->SavedImages[0].RasterBits[size_t(W) * H - 1]);
    close(f, &error);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * W * H);
}
BENCHMARK(BM_GiflibDecode)->Unit(benchmark::kMillisecond);
#endif
