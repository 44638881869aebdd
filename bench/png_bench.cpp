// PNG decoding and encoding of a 4000 x 3000 24-bit picture, against zlib's own inflate of the
// same image data: the limit a decoder can approach.
#include <algorithm>
#include <cstring>
#include <random>
#include <time.h>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "formats/png.h"

namespace {
constexpr int W = 4000, H = 3000;
constexpr int64_t PixelBytes = int64_t(W) * H * 3;

// Smooth gradients with a little noise, roughly as hard to compress as a photo.
const TBitmap& Picture() {
  static TBitmap bmp = [] {
    TBitmap b(W, H, TPixelFormat::pf24bit);
    std::mt19937 rng(5);
    for (int y = 0; y < H; ++y) {
      uint8_t* row = b.ScanLine(y);
      for (int x = 0; x < W; ++x) {
        int n = int(rng() % 9) - 4;
        row[3 * x] = uint8_t(std::clamp((x * 255) / W + n, 0, 255));
        row[3 * x + 1] = uint8_t(std::clamp((y * 255) / H + n, 0, 255));
        row[3 * x + 2] = uint8_t(std::clamp(((x + y) * 127) / (W + H) + 64 + n, 0, 255));
      }
    }
    return b;
  }();
  return bmp;
}

const std::vector<uint8_t>& Encoded() {
  static std::vector<uint8_t> bytes = [] {
    TPNGImage png;
    png.Assign(Picture());
    TMemoryStream s;
    png.SaveToStream(s);
    return s.Bytes();
  }();
  return bytes;
}

// The zlib stream of the encoded file's image data.
std::vector<uint8_t> ImageData() {
  const auto& f = Encoded();
  std::vector<uint8_t> z;
  for (size_t i = 8; i + 12 <= f.size();) {
    uint32_t n = (uint32_t(f[i]) << 24) | (uint32_t(f[i + 1]) << 16) | (uint32_t(f[i + 2]) << 8) | f[i + 3];
    if (std::memcmp(&f[i + 4], "IDAT", 4) == 0) z.insert(z.end(), f.begin() + long(i) + 8, f.begin() + long(i) + 8 + n);
    i += 12 + n;
  }
  return z;
}

// Processor time of this thread, in seconds: wall time on a loaded machine says little.
double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
}  // namespace

static void BM_PngDecode(benchmark::State& state) {
  const auto& bytes = Encoded();
  for (auto _ : state) {
    TPNGImage png;
    TBytesViewStream s(bytes.data(), bytes.size());
    png.LoadFromStream(s);
    benchmark::DoNotOptimize(png.ScanLine(0));
  }
  state.SetBytesProcessed(state.iterations() * PixelBytes);
  state.counters["file_MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_ZlibInflateSameData(benchmark::State& state) {
  auto z = ImageData();
  std::vector<uint8_t> out(size_t(PixelBytes + H) + 1024);
  for (auto _ : state) {
    uLongf size = uLongf(out.size());
    int rc = uncompress(out.data(), &size, z.data(), uLong(z.size()));
    if (rc != Z_OK) state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * PixelBytes);
}
BENCHMARK(BM_ZlibInflateSameData)->Unit(benchmark::kMillisecond)->Iterations(5);

// Both in one run, alternating, so that the ratio of their speeds does not depend on what else the
// machine did between two benchmarks. zlib_share: zlib's time over ours (1 = as fast as inflate).
static void BM_PngDecodeAgainstZlib(benchmark::State& state) {
  const auto& bytes = Encoded();
  const auto z = ImageData();
  std::vector<uint8_t> out(size_t(PixelBytes + H) + 1024);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    double t0 = ThreadSeconds();
    {
      TPNGImage png;
      TBytesViewStream s(bytes.data(), bytes.size());
      png.LoadFromStream(s);
      benchmark::DoNotOptimize(png.ScanLine(0));
    }
    double t1 = ThreadSeconds();
    uLongf size = uLongf(out.size());
    if (uncompress(out.data(), &size, z.data(), uLong(z.size())) != Z_OK) state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(out.data());
    double t2 = ThreadSeconds();
    ours += t1 - t0;
    theirs += t2 - t1;
  }
  state.counters["zlib_share"] = ours > 0 ? theirs / ours : 0;
}
BENCHMARK(BM_PngDecodeAgainstZlib)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_PngEncode(benchmark::State& state) {
  TPNGImage png;
  png.Assign(Picture());
  if (state.range(0) == 0) png.SetFilters(FilterBit(pfNone));
  size_t size = 0;
  for (auto _ : state) {
    TMemoryStream s;
    png.SaveToStream(s);
    size = size_t(s.Size());
  }
  state.SetBytesProcessed(state.iterations() * PixelBytes);
  state.counters["file_MB"] = double(size) / 1e6;
}
// 1: the default filter set (None, Sub, Average, Paeth chosen per row); 0: no filtering.
BENCHMARK(BM_PngEncode)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
