// Format detection of a 1 MB text file and reading it into paragraphs through the load buffer
// with the coding conversion of each block.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/codepage.h"
#include "formats/codings.h"
#include "formats/document_loading.h"
#include "formats/text_reader.h"
#include "tests/support/samples.h"

namespace {

// About 1 MB of Russian lines in KOI8-R.
std::string MakeText() { return samples::RussianText(codepage::CP_KOI8_R, 1u << 20); }

// Built once, on the first call, and shared by both benchmarks; the lambda loads the shipped
// codings text into the manager before it is stored.
const TCodingManager& Codings() {
  static TCodingManager m = [] {
    TCodingManager c(1251, 866);
    c.LoadCodingsFromText(samples::ShippedCodingsText());
    return c;
  }();
  return m;
}

// Serves reads from a string it only refers to, so that string must outlive the source; each
// benchmark iteration makes a new source over the same text.
class MemorySource : public ILoadSource {
 public:
  explicit MemorySource(const std::string& d) : d_(d) {}
  int64_t Read(uint8_t* dest, int64_t max) override {
    // Gives at most what is left. For example, with 1,048,576 bytes and the position at 1,000,000,
    // a request for 65,536 gets 48,576 bytes, and the next one gets 0.
    int64_t n = std::min<int64_t>(max, static_cast<int64_t>(d_.size()) - pos_);
    std::memcpy(dest, d_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
  }
  // Moves the read position and reports success.
  bool Seek(int64_t o) override {
    pos_ = o;
    return true;
  }

 private:
  const std::string& d_;
  int64_t pos_ = 0;
};

// Only detection is timed: the whole 1 MB text is handed over as the probe's head, with no buffer
// or reading.
void BM_DetectCoding1MB(benchmark::State& state) {
  std::string text = MakeText();
  const TCodingManager& m = Codings();
  for (auto _ : state) {
    TFormatProbe probe;
    probe.Head = reinterpret_cast<const uint8_t*>(text.data());
    probe.HeadCount = static_cast<int>(text.size());
    probe.DataSize = static_cast<int64_t>(text.size());
    benchmark::DoNotOptimize(DetectFormatBySignature(probe, m));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_DetectCoding1MB);

// Each iteration runs the whole read. The first fill gives the head for the probe, the detected
// format picks the coding hook, and the buffer is then restarted so the text is read again with
// that hook converting each block, while the splitter counts the lines.
void BM_DetectAndReadText1MB(benchmark::State& state) {
  std::string text = MakeText();
  const TCodingManager& m = Codings();
  size_t paragraphs = 0;
  for (auto _ : state) {
    MemorySource src(text);
    TLoadBuffer buf;
    buf.AttachSource(&src, static_cast<int64_t>(text.size()));
    buf.FirstFill();
    TFormatProbe probe = MakeFormatProbe(buf, {});
    int format = DetectFormatBySignature(probe, m);
    buf.SetBlockHook(MakeCodingHook(m, format));
    buf.Restart();
    TTextLineSplitter splitter([&](std::string_view) { ++paragraphs; });
    ReadTextFromBuffer(buf, splitter);
  }
  // The count adds up over all iterations; it is only kept so the reading is not optimized away.
  benchmark::DoNotOptimize(paragraphs);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_DetectAndReadText1MB);

}  // namespace
