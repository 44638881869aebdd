// Small helpers shared by the picture tests: files of the corpus, hand-made PNG files.
#pragma once
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/compression.h"
#include "foundation/streams.h"
#include "formats/bitmap.h"
#include "formats/png.h"

namespace pngtest {
// The PNG file the program writes for B.
inline std::vector<uint8_t> PngOf(const TBitmap& b) {
  TPNGImage png;
  png.Assign(b);
  TMemoryStream ms;
  png.SaveToStream(ms);
  return ms.Bytes();
}

inline std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

inline void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}

inline std::vector<uint8_t> Chunk(const char* type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> c;
  Put32(c, uint32_t(data.size()));
  c.insert(c.end(), type, type + 4);
  c.insert(c.end(), data.begin(), data.end());
  uint32_t crc = UpdateCrc32(UpdateCrc32(0xFFFFFFFFu, type, 4), data.data(), data.size()) ^ 0xFFFFFFFFu;
  Put32(c, crc);
  return c;
}

inline std::vector<uint8_t> Ihdr(uint32_t w, uint32_t h, uint8_t depth, uint8_t colorType, uint8_t interlace = 0) {
  std::vector<uint8_t> d;
  Put32(d, w);
  Put32(d, h);
  d.insert(d.end(), {depth, colorType, 0, 0, interlace});
  return d;
}

// A PNG file of the given chunks, in order, after the signature.
inline std::vector<uint8_t> File(const std::vector<std::vector<uint8_t>>& chunks) {
  std::vector<uint8_t> f = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (const auto& c : chunks) f.insert(f.end(), c.begin(), c.end());
  return f;
}

// The chunk types of a PNG file in order.
inline std::vector<std::string> ChunkTypes(const std::vector<uint8_t>& f) {
  std::vector<std::string> types;
  size_t i = 8;
  while (i + 12 <= f.size()) {
    uint32_t n = (uint32_t(f[i]) << 24) | (uint32_t(f[i + 1]) << 16) | (uint32_t(f[i + 2]) << 8) | f[i + 3];
    types.emplace_back(reinterpret_cast<const char*>(&f[i + 4]), 4);
    i += 12 + size_t(n);
  }
  return types;
}
// What a piece of work cost: the growth of resident memory at its peak, and its time. The kernel's
// high-water mark is reset first, so the figure is this work's, whatever ran before. Peak is -1
// where the mark cannot be reset.
struct TCost {
  int64_t PeakBytes = -1;
  double Milliseconds = 0;
};

inline int64_t StatusKb(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string name;
  int64_t kb = -1;
  while (f >> name) {
    if (name == key) {
      f >> kb;
      break;
    }
    std::getline(f, name);
  }
  return kb;
}

template <class Work>
TCost Measure(Work&& work) {
  TCost cost;
  bool reset = false;
  {
    std::ofstream clear("/proc/self/clear_refs");
    reset = bool(clear << "5" << std::flush);
  }
  const int64_t before = StatusKb("VmRSS:");
  // The thread's CPU time, not the wall clock: a loaded machine (CI, parallel tests) must not
  // fail a bound that is about the work done.
  auto cpuMs = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
  };
  const double start = cpuMs();
  work();
  cost.Milliseconds = cpuMs() - start;
  if (reset && before >= 0) cost.PeakBytes = (StatusKb("VmHWM:") - before) * 1024;
  return cost;
}
}  // namespace pngtest
