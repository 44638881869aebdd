// GIF decoding throughput of TGIFImage beside giflib on the same files: 2000 x 2000 pictures of
// 256 colours written by our own encoder, one of pure noise (short LZW strings, the slow case)
// and one of noisy bands (long strings). Figures are megabytes of pixels per second.
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "formats/gif.h"

#ifdef QM_LINK_GIFLIB
#include <gif_lib.h>
#endif

namespace {
constexpr int W = 2000, H = 2000;

enum TPattern { Noise, Bands };

// Builds one 2000 x 2000 8-bit bitmap with a 256-entry palette and encodes it as a single-frame
// GIF in memory. The fixed seed gives the same bytes on every run.
std::vector<uint8_t> Make(TPattern pattern) {
  TBitmap b(W, H, TPixelFormat::pf8bit);
  b.Palette().resize(256);
  for (int i = 0; i < 256; ++i)
    b.Palette()[size_t(i)] = TPaletteEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
  std::mt19937 rng(11);
  // In Bands each 40 x 40 block takes x/40 + 8*(y/40), wrapped to a byte. For example, x=85 and
  // y=130 give 2 + 24 = 26. About one pixel in 16 gets 0 to 2 added as noise.
  for (int y = 0; y < H; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < W; ++x)
      row[x] = pattern == Noise ? uint8_t(rng()) : uint8_t(x / 40 + y / 40 * 8 + (rng() % 16 == 0 ? rng() % 3 : 0));
  }
  TGIFImage gif;
  gif.AddFrame(b);
  TMemoryStream s;
  gif.SaveToStream(s);
  return s.Bytes();
}

const std::vector<uint8_t>& Encoded(TPattern pattern) {
  // Both files are encoded once, on first use, and shared by all benchmarks. The array is indexed
  // by the enum value, so its order must match the enum's.
  static const std::vector<uint8_t> files[] = {Make(Noise), Make(Bands)};
  return files[pattern];
}

void SetRate(benchmark::State& state, size_t fileBytes) {
  // kIsRate divides by the elapsed seconds. Each iteration decodes W*H = 4e6 one-byte pixels, so
  // the counter reads as megabytes of pixels per second.
  state.counters["pixel_MB/s"] =
      benchmark::Counter(double(state.iterations()) * W * H / 1e6, benchmark::Counter::kIsRate);
  state.counters["file_bytes"] = double(fileBytes);
}

void BM_OurGifDecode(benchmark::State& state, TPattern pattern) {
  const auto& bytes = Encoded(pattern);
  for (auto _ : state) {
    TGIFImage gif;
    TBytesViewStream s(bytes.data(), bytes.size());
    gif.LoadFromStream(s);
    // Reading the last pixel keeps the decode from being optimised away.
    benchmark::DoNotOptimize(gif.GetBitmap().ScanLine(H - 1)[W - 1]);
  }
  SetRate(state, bytes.size());
}
BENCHMARK_CAPTURE(BM_OurGifDecode, noise, Noise)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OurGifDecode, bands, Bands)->Unit(benchmark::kMillisecond);

#ifdef QM_LINK_GIFLIB
struct TReader {
  const std::vector<uint8_t>* Bytes;
  size_t At = 0;
};

// Serves giflib from the vector at the reader's cursor. Near the end it returns fewer than n
// bytes, and 0 once the data is used up.
int ReadGif(GifFileType* f, GifByteType* buf, int n) {
  auto* r = static_cast<TReader*>(f->UserData);
  const size_t take = std::min(size_t(n), r->Bytes->size() - r->At);
  std::memcpy(buf, r->Bytes->data() + r->At, take);
  r->At += take;
  return int(take);
}

// The file's pixels as giflib decodes them, or empty when it refuses the file.
std::vector<uint8_t> GiflibPixels(const std::vector<uint8_t>& bytes) {
  TReader r{&bytes};
  int error = 0;
  GifFileType* f = DGifOpen(&r, ReadGif, &error);
  std::vector<uint8_t> out;
  if (f && DGifSlurp(f) == GIF_OK && f->ImageCount > 0)
    out.assign(f->SavedImages[0].RasterBits, f->SavedImages[0].RasterBits + size_t(W) * H);
  if (f) DGifCloseFile(f, &error);
  return out;
}

void BM_GiflibDecode(benchmark::State& state, TPattern pattern) {
  const auto& bytes = Encoded(pattern);
  // Both decoders must give the same pixels, or the figures compare nothing.
  const std::vector<uint8_t> expected = GiflibPixels(bytes);
  TGIFImage ours;
  TBytesViewStream in(bytes.data(), bytes.size());
  ours.LoadFromStream(in);
  const TBitmap& b = ours.GetBitmap();
  // The check runs once, before the timed loop, so it costs nothing in the figures.
  bool same = !expected.empty() && b.PixelFormat() == TPixelFormat::pf8bit;
  for (int y = 0; same && y < H; ++y) same = std::memcmp(b.ScanLine(y), expected.data() + size_t(y) * W, W) == 0;
  if (!same) {
    state.SkipWithError("the decoders disagree");
    return;
  }
  for (auto _ : state) {
    TReader r{&bytes};
    int error = 0;
    GifFileType* f = DGifOpen(&r, ReadGif, &error);
    if (!f || DGifSlurp(f) != GIF_OK) {
      state.SkipWithError("giflib refused the file");
      return;
    }
    benchmark::DoNotOptimize(f->SavedImages[0].RasterBits[size_t(W) * H - 1]);
    // Each iteration closes its file, so memory stays flat across iterations.
    DGifCloseFile(f, &error);
  }
  SetRate(state, bytes.size());
}
BENCHMARK_CAPTURE(BM_GiflibDecode, noise, Noise)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GiflibDecode, bands, Bands)->Unit(benchmark::kMillisecond);
#endif
}  // namespace
