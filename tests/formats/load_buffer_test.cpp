/*
 * Exercises TLoadBuffer, which holds input either from an ILoadSource or from a caller's memory
 * block. A load calls AttachSource or AttachMemory, then FirstFill. A reader then loops over
 * Chars()+Position(), Advance and FillInputBuffer until AtEnd, and FillInputBuffer refills when
 * the consumed part allows it. A block hook set before Restart sees every byte once, at increasing
 * offsets. A read-error handler decides between retrying and failing. The first live buffer uses a
 * shared block, and a buffer made while it lives gets its own.
 */
#include "formats/load_buffer.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/rtf_vocabulary.h"

namespace {

// Read returns -1 while failuresLeft_ is above 0, and each such call uses up one failure. After
// that it copies up to max bytes from the current position, and returns 0 at the end.
class VectorSource : public ILoadSource {
 public:
  explicit VectorSource(std::string d) : data_(std::move(d)) {}
  int64_t Read(uint8_t* dest, int64_t max) override {
    if (failuresLeft_ > 0) {
      --failuresLeft_;
      return -1;
    }
    int64_t n = std::min<int64_t>(max, static_cast<int64_t>(data_.size()) - pos_);
    std::memcpy(dest, data_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
  }
  // Seek only moves the position and always reports success.
  bool Seek(int64_t o) override {
    pos_ = o;
    return true;
  }
  int failuresLeft_ = 0;

 private:
  std::string data_;
  int64_t pos_ = 0;
};

// Gives letters a to z only, and the i/251 term shifts the cycle so the sequence does not repeat
// every 26 bytes: i = 251 gives (1757 + 1) % 26 = 16, which is 'q'. A misplaced block therefore
// does not compare equal.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return s;
}

// Reads everything by consuming Step bytes at a time, refilling after each step.
std::string ReadAll(TLoadBuffer& buf, int step) {
  std::string out;
  while (!buf.AtEnd()) {
    // A refill is called before every step and must succeed; a step takes at most Left() bytes.
    EXPECT_TRUE(buf.FillInputBuffer());
    int n = std::min(step, buf.Left());
    out.append(buf.Chars() + buf.Position(), static_cast<size_t>(n));
    buf.Advance(n);
  }
  return out;
}

TEST(LoadBuffer, ReadsFilesWholeAtTheRefillBoundaries) {
  // The largest refill: 31 bytes kept plus a rest of 65,568 bytes read at once.
  for (size_t size : {size_t{0}, size_t{1}, size_t{65536}, size_t{65536 + 33}, size_t{65568}, size_t{65569},
                      size_t{65536 + 65568}, size_t{65536 + 65569}, size_t{300000}}) {
    for (int step : {1, 31, 4096, 65536}) {
      // Single-byte steps are skipped for the large sizes, only to keep the run short.
      if (step == 1 && size > 140000) continue;
      std::string data = Pattern(size);
      VectorSource src(data);
      TLoadBuffer buf;
      buf.AttachSource(&src, static_cast<int64_t>(size));
      ASSERT_TRUE(buf.FirstFill());
      EXPECT_EQ(ReadAll(buf, step), data) << size << " " << step;
      // The buffer keeps a zero byte right after its content, so the capacity limit leaves one
      // byte for it.
      EXPECT_EQ(buf.Data()[buf.Count()], 0) << "zero byte after the content";
      EXPECT_LE(buf.Count(), LoadBufferCapacity - 1);
    }
  }
}

TEST(LoadBuffer, AControlWordAcrossTheBlockEdgeIsWholeAfterTheRefill) {
  // Puts the backslash shortly before, right at, or just past the end of the first 65536-byte
  // block.
  for (int at : {65536 - 12, 65536 - 5, 65536 - 1, 65536}) {
    std::string data = Pattern(static_cast<size_t>(at));
    data += "\\widowctrl1 ";
    data += Pattern(70000);
    VectorSource src(data);
    TLoadBuffer buf;
    buf.AttachSource(&src, static_cast<int64_t>(data.size()));
    ASSERT_TRUE(buf.FirstFill());
    // A reader advances and refills until it meets the backslash.
    while (buf.ReadOffset() < at) {
      buf.Advance(1);
      ASSERT_TRUE(buf.FillInputBuffer());
    }
    const char* p = buf.Chars() + buf.Position();
    const char* end = buf.Chars() + buf.Count();
    ASSERT_EQ(IsControlWordStart(p, end), 'w') << at;
    TRtfToken t = ScanControlWord(p + 1, end);
    EXPECT_EQ(RtfFormattingWords.Lookup(t), RtfFormattingWords.Lookup("widowctrl", 9)) << at;
    EXPECT_EQ(ControlWordValue(t), 1) << at;
    // \widowctrl1 is 11 bytes long, and the end index counts from the backslash.
    EXPECT_EQ(t.EndIndex, 11) << at;
  }
}

TEST(LoadBuffer, TheHookSeesEachNewBlockOnceAfterTheFirstFill) {
  std::string data = Pattern(200000);
  VectorSource src(data);
  TLoadBuffer buf;
  buf.AttachSource(&src, static_cast<int64_t>(data.size()));
  std::vector<std::pair<int64_t, int>> calls;
  buf.SetBlockHook([&](uint8_t* p, int n, int64_t off) {
    calls.emplace_back(off, n);
    // Pattern gives lowercase letters only, so subtracting 32 turns each into a capital, which
    // shows that the hook can change bytes in place.
    for (int i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(p[i] - 32);  // to capitals
  });
  ASSERT_TRUE(buf.FirstFill());
  EXPECT_TRUE(calls.empty());  // the format is not known at the first fill
  // Restart reads again from the start, now through the hook.
  ASSERT_TRUE(buf.Restart());
  std::string got = ReadAll(buf, 1000);
  std::string want = data;
  for (char& c : want) c = static_cast<char>(c - 32);
  EXPECT_EQ(got, want);
  int64_t covered = 0;
  for (auto& c : calls) {
    // Calls must come in order without gaps or overlaps, and together they must cover all 200000
    // bytes exactly once.
    EXPECT_EQ(c.first, covered);
    covered += c.second;
  }
  EXPECT_EQ(covered, 200000);
}

TEST(LoadBuffer, AReadErrorAsksAndRetriesOrCancels) {
  std::string data = Pattern(100000);
  {
    VectorSource src(data);
    src.failuresLeft_ = 1;
    TLoadBuffer buf;
    buf.AttachSource(&src, static_cast<int64_t>(data.size()));
    int asked = 0;
    // The handler returns true only the first time it is asked, which means retry.
    buf.SetReadErrorHandler([&] { return ++asked == 1; });
    ASSERT_TRUE(buf.FirstFill());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ReadAll(buf, 5000), data);
  }
  {
    VectorSource src(data);
    TLoadBuffer buf;
    buf.AttachSource(&src, static_cast<int64_t>(data.size()));
    buf.SetReadErrorHandler([] { return false; });
    ASSERT_TRUE(buf.FirstFill());
    // Advancing close to the block end forces the next FillInputBuffer to read from the source,
    // where the failure is waiting.
    buf.Advance(65536 - 10);
    src.failuresLeft_ = 1;
    // With a handler that returns false, the refill fails instead of retrying.
    EXPECT_FALSE(buf.FillInputBuffer());
  }
  {
    // The file shrank under us: a short read is an error, not silent truncation.
    VectorSource src(data.substr(0, 1000));
    TLoadBuffer buf;
    buf.AttachSource(&src, static_cast<int64_t>(data.size()));
    // The source holds fewer bytes than the size declared to AttachSource, so the first fill
    // fails.
    EXPECT_FALSE(buf.FirstFill());
  }
}

TEST(LoadBuffer, MemoryLoadsReadTheCallersBlockInPlace) {
  std::string data = Pattern(70000);
  TLoadBuffer buf;
  buf.AttachMemory(reinterpret_cast<const uint8_t*>(data.data()), static_cast<int64_t>(data.size()));
  EXPECT_TRUE(buf.FromMemory());
  // A memory load reads the caller's bytes where they are: Chars is the caller's pointer, there is
  // no writable data, and Count covers all 70000 bytes at once.
  EXPECT_EQ(buf.Chars(), data.data());
  EXPECT_EQ(buf.MutableData(), nullptr);
  EXPECT_EQ(buf.Count(), 70000);
  EXPECT_TRUE(buf.FillInputBuffer());
  // Advancing past the end is allowed and leaves the buffer at its end.
  buf.Advance(100000);
  EXPECT_TRUE(buf.AtEnd());
}

TEST(LoadBuffer, ALoadInsideALoadGetsABlockOfItsOwn) {
  TLoadBuffer outer;
  // The first buffer alive uses the shared block, and one made while it lives must get its own.
  EXPECT_TRUE(outer.UsesSharedBlock());
  const uint8_t* shared = outer.Data();
  {
    TLoadBuffer inner;
    EXPECT_FALSE(inner.UsesSharedBlock());
    EXPECT_NE(inner.Data(), shared);
  }
}

}  // namespace
