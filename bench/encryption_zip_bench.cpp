// Encrypting and decrypting the generated 8 MB RTF document, and zipping it, against zlib's own
// raw deflate at the same level over the same bytes; reports MB/s of document bytes.
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "formats/encryption.h"
#include "formats/zip_file.h"
#include "tests/support/samples.h"

namespace {

// Generated on the first call and shared by every benchmark here; each benchmark calls it before
// its loop, so the generation is never timed.
const std::string& Document() {
  static const std::string rtf = samples::SampleRtf(24000);
  return rtf;
}

// Counts the document's size once per iteration. For example, 3 iterations over an 8 MB document
// are reported as 24 MB processed.
void Report(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Document().size()));
  state.counters["file_MB"] = static_cast<double>(Document().size()) / 1e6;
}

// The body is encrypted in place and never restored, so each iteration encrypts the previous one's
// output; a fresh header is written each time.
void BM_Encrypt8MB(benchmark::State& state) {
  TEncryptionManager m;
  std::string body = Document();
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.WriteHeader("benchmark password"));
    m.EncryptBuffer(reinterpret_cast<uint8_t*>(body.data()), body.size());
    benchmark::DoNotOptimize(m.FinishCheckValue());
  }
  Report(state);
}
BENCHMARK(BM_Encrypt8MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Decrypt8MB(benchmark::State& state) {
  TEncryptionManager m;
  // The header and cipher text are made once, outside the timed loop; the header is needed again
  // to read the key back before each decryption.
  const std::string header = m.WriteHeader("benchmark password");
  std::string cipher = Document();
  m.EncryptBuffer(reinterpret_cast<uint8_t*>(cipher.data()), cipher.size());
  for (auto _ : state) {
    // A fresh copy for each iteration, because decryption overwrites the buffer; the copy is part
    // of the timed work.
    std::string body = cipher;
    m.ReadHeader(reinterpret_cast<const uint8_t*>(header.data()), "benchmark password");
    m.DecryptBuffer(reinterpret_cast<uint8_t*>(body.data()), body.size());
    // The round trip is checked against the original bytes, and that comparison is timed as well.
    if (body != Document()) state.SkipWithError("decryption gave other bytes");
  }
  Report(state);
}
BENCHMARK(BM_Decrypt8MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// The password key alone: what one guess costs an attacker.
void BM_PasswordKey(benchmark::State& state) {
  TEncryptionManager m;
  // Only the key made from the password is timed, with no header and no data.
  for (auto _ : state) benchmark::DoNotOptimize(m.PasswordKey("benchmark password"));
}
BENCHMARK(BM_PasswordKey)->Unit(benchmark::kMillisecond);

// The source file is written once, before the loop. Each iteration then builds a whole archive on
// disk, so reading the file and writing the zip are both timed.
void BM_Zip8MB(benchmark::State& state) {
  const std::string dir = "/tmp/quillmar-zip-bench-" + std::to_string(::getpid());
  const std::string source = dir + ".rtf", zip = dir + ".zip";
  { std::ofstream(source, std::ios::binary) << Document(); }
  TZipServices quiet;
  int64_t packed = 0;
  for (auto _ : state) {
    TZipFile z(quiet);
    // The steps run in order; the first one that fails skips the rest and marks the run as failed.
    if (!z.CreateArchive(zip) || !z.AddFile(source, "Document.rtf") || !z.CloseArchive())
      state.SkipWithError("zip failed");
    // Opening at the end makes tellg give the archive's size.
    std::ifstream in(zip, std::ios::binary | std::ios::ate);
    packed = static_cast<int64_t>(in.tellg());
  }
  std::remove(source.c_str());
  std::remove(zip.c_str());
  Report(state);
  state.counters["zip_MB"] = static_cast<double>(packed) / 1e6;
}
BENCHMARK(BM_Zip8MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// zlib by itself: raw deflate at level 9 over the bytes in memory, in one call.
void BM_ZlibDeflate8MB(benchmark::State& state) {
  const std::string& doc = Document();
  // One call with Z_FINISH has to fit all the output; compressBound plus a margin makes room for
  // it, so a result other than Z_STREAM_END means failure.
  std::vector<uint8_t> out(compressBound(static_cast<uLong>(doc.size())) + 64);
  int64_t packed = 0;
  for (auto _ : state) {
    z_stream z{};
    // Negative window bits (-15) ask zlib for raw deflate with no zlib header or trailer, at level
    // 9 with memory level 8.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(doc.data()));
    z.avail_in = static_cast<uInt>(doc.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("deflate failed");
    packed = static_cast<int64_t>(z.total_out);
    deflateEnd(&z);
  }
  Report(state);
  state.counters["zip_MB"] = static_cast<double>(packed) / 1e6;
}
BENCHMARK(BM_ZlibDeflate8MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
