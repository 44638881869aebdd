// zlib buffers and streams, the hardening of inflate against hostile data, and CRC-32.
#include "foundation/compression.h"

#include <chrono>
#include <cstring>
#include <future>
#include <random>

#include <gtest/gtest.h>

namespace {
// Bytes alternate in 512-byte stretches: even stretches hold i / 97 cut to a byte, and odd ones
// take bytes from the Mersenne Twister. The same n and seed always give the same bytes, so two
// calls can be compared.
std::vector<uint8_t> Sample(size_t n, unsigned seed = 1) {
  // Half noise, half runs: compressible but not trivially.
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = (i / 512) % 2 ? uint8_t(rng()) : uint8_t(i / 97);
  return v;
}

// No level is passed, so ZCompressBuffer uses the default its declaration gives.
std::vector<uint8_t> ZLib(const std::vector<uint8_t>& data) { return ZCompressBuffer(data.data(), data.size()); }

// Runs F with a time bound, so a decoder that loops forever fails instead of hanging the suite.
template <class F>
void WithinSeconds(int seconds, F f) {
  auto fut = std::async(std::launch::async, f);
  ASSERT_EQ(fut.wait_for(std::chrono::seconds(seconds)), std::future_status::ready) << "no progress";
  // get() rethrows on this thread any exception f threw, so it fails the test here rather than
  // being lost with the future.
  fut.get();
}

// Returns the code from an EZLibError thrown by f, or 0 (zlib's Z_OK) when f returns normally. Any
// other exception passes through to the test.
int CodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EZLibError& e) {
    return e.Code();
  }
  return 0;
}
}  // namespace

// "123456789" is the usual CRC-32 check input and 0xCBF43926 its check value. Entries 1 and 255
// belong to the reflected table zlib uses, and the last check compares against zlib's own crc32.
TEST(Crc32, MatchesTheCheckValueAndTheStandardTable) {
  const char* s = "123456789";
  EXPECT_EQ(Crc32(s, 9), 0xCBF43926u);
  EXPECT_EQ(Crc32Table()[1], 0x77073096u);
  EXPECT_EQ(Crc32Table()[255], 0x2D02EF8Du);
  auto data = Sample(100000);
  EXPECT_EQ(Crc32(data.data(), data.size()), uint32_t(crc32(0, data.data(), uInt(data.size()))));
}

TEST(ZBuffers, RoundTripAtEveryLevelIncludingEmptyInput) {
  for (auto level : {TZCompressionLevel::zclNone, TZCompressionLevel::zclFastest, TZCompressionLevel::zclDefault,
                     TZCompressionLevel::zclMax}) {
    // 0 and 1 are the smallest inputs, 65535 and 65536 sit on either side of 64 KiB, and 300001
    // spans several 64 KiB lengths without ending on a boundary.
    for (size_t n : {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(300001)}) {
      auto data = Sample(n);
      auto packed = ZCompressBuffer(data.data(), n, level);
      EXPECT_GE(packed.size(), 8u);  // a zlib header, an empty block and the Adler-32 at least
      EXPECT_EQ(ZDecompressBuffer(packed.data(), packed.size()), data) << n;
    }
  }
}

TEST(ZBuffers, HostileInputRaisesTheRightErrors) {
  auto data = Sample(50000);
  auto packed = ZLib(data);
  auto damaged = packed;
  // XOR with 0x5A damages 30 bytes after the 2-byte zlib header, inside the deflate data. Inflate
  // must report Z_DATA_ERROR rather than return wrong bytes.
  for (size_t i = 10; i < 40; ++i) damaged[i] ^= 0x5A;
  EXPECT_EQ(CodeOf([&] { ZDecompressBuffer(damaged.data(), damaged.size()); }), Z_DATA_ERROR);
  // The message is fixed text plus the numeric code; Z_DATA_ERROR is -3 in zlib.
  EXPECT_STREQ(EZLibError(Z_DATA_ERROR).what(), "ZLib Error -3");

  // Cut short: the input ends before the stream does.
  EXPECT_EQ(CodeOf([&] { ZDecompressBuffer(packed.data(), packed.size() / 2); }), Z_DATA_ERROR);

  // A bomb: 64 MB of zeros in a few kilobytes, capped at 1 MB.
  std::vector<uint8_t> zeros(64 << 20, 0);
  // 64 << 20 is 67108864 zero bytes, and deflate packs such a run into far fewer than 100000
  // bytes.
  auto bomb = ZLib(zeros);
  EXPECT_LT(bomb.size(), 100000u);
  // The fourth argument caps the output at 1 << 20 = 1048576 bytes, and going past the cap is
  // reported as Z_MEM_ERROR.
  EXPECT_EQ(CodeOf([&] { ZDecompressBuffer(bomb.data(), bomb.size(), 0, 1 << 20); }), Z_MEM_ERROR);
  // The exact size still fits.
  EXPECT_EQ(ZDecompressBuffer(bomb.data(), bomb.size(), 0, 64 << 20).size(), zeros.size());
}

// A zlib header with FDICT set and any dictionary id: inflate asks for the dictionary.
static const uint8_t DictionaryStream[] = {0x78, 0xBB, 0x00, 0x00, 0x00, 0x01, 0x4B, 0x04, 0x00};

// Both checks run under WithinSeconds. A dictionary request with no dictionary supplied must end
// as Z_DATA_ERROR, and bytes after a complete stream must be left undecoded.
TEST(ZBuffers, DictionaryRequestAndTrailingBytesEndAtOnce) {
  WithinSeconds(10, [] {
    EXPECT_EQ(CodeOf([] { ZDecompressBuffer(DictionaryStream, sizeof DictionaryStream); }), Z_DATA_ERROR);
  });
  auto data = Sample(1000);
  auto packed = ZLib(data);
  // The five bytes follow the Adler-32 trailer, so decoding must stop at the stream end and return
  // exactly the 1000 bytes.
  packed.insert(packed.end(), {'t', 'r', 'a', 'i', 'l'});
  WithinSeconds(10, [&] { EXPECT_EQ(ZDecompressBuffer(packed.data(), packed.size()), data); });
}

// 3 * 65536 + 777 = 197385 bytes are written in pieces of 1, 65535, 65536 and 30000, then the
// remaining 100783. dest's position is moved between writes, so the stream must keep writing where
// it left off, and the 4-byte prefix must survive.
TEST(ZStreams, RoundTripAcrossTheBufferEdgeWithTheCompanionStreamMoved) {
  auto data = Sample(3 * 65536 + 777);
  TMemoryStream dest;
  dest.WriteBuffer("head", 4);
  {
    TZCompressionStream z(dest);
    int progress = 0;
    z.OnProgress = [&](TCustomZStream&) { ++progress; };
    size_t at = 0;
    for (size_t piece : {size_t(1), size_t(65535), size_t(65536), size_t(30000)}) {
      z.Write(data.data() + at, int64_t(piece));
      at += piece;
      dest.SetPosition(0);  // someone else uses the stream between calls
    }
    z.Write(data.data() + at, int64_t(data.size() - at));
    // On a compression stream Seek does not move. Seek(0, soBeginning) reports the uncompressed
    // bytes written so far, 197385 here.
    EXPECT_EQ(z.Seek(0, TSeekOrigin::soBeginning), int64_t(data.size()));
    // Finish completes the zlib stream, and any Write after it throws EZLibError.
    z.Finish();
    EXPECT_GE(progress, 1);
    EXPECT_THROW(z.Write("x", 1), EZLibError);
  }
  ASSERT_EQ(std::memcmp(dest.Memory(), "head", 4), 0);
  // After the 4-byte prefix, the rest of dest must be one complete zlib stream.
  EXPECT_EQ(ZDecompressBuffer(dest.Memory() + 4, size_t(dest.Size() - 4)), data);

  // Reading starts at position 4, where the compressed data begins.
  dest.SetPosition(4);
  TZDecompressionStream z(dest);
  std::vector<uint8_t> back(data.size());
  size_t at = 0;
  // Reads of 3, 65536 and 65540 bytes must each return exactly what was asked, although dest is
  // moved to 0 between them.
  for (size_t piece : {size_t(3), size_t(65536), size_t(65540)}) {
    ASSERT_EQ(z.Read(back.data() + at, int64_t(piece)), int64_t(piece));
    at += piece;
    dest.SetPosition(0);
  }
  ASSERT_EQ(z.Read(back.data() + at, int64_t(back.size() - at)), int64_t(back.size() - at));
  EXPECT_EQ(back, data);
  uint8_t more;
  // After all 197385 bytes, a further read returns 0 rather than throwing.
  EXPECT_EQ(z.Read(&more, 1), 0);
}

TEST(ZStreams, DestructorFinishesWithoutFinishAndNeverThrows) {
  auto data = Sample(1000);
  TMemoryStream dest;
  { TZCompressionStream(dest).Write(data.data(), int64_t(data.size())); }
  EXPECT_EQ(ZDecompressBuffer(dest.Memory(), size_t(dest.Size())), data);
}

// The payload sits between a 6-byte prefix and a second stream. InputLimit caps the compressed
// bytes taken from source, so a read asking for 10000 bytes more than data still returns exactly
// 200000. Source must end up at 6 + packed.size(), and InputRead counts what was consumed.
TEST(ZStreams, InputLimitReturnsExactlyThePayloadAndStopsAfterIt) {
  auto data = Sample(200000);
  auto packed = ZLib(data);
  TMemoryStream source;
  source.WriteBuffer("prefix", 6);
  source.WriteBuffer(packed.data(), int64_t(packed.size()));
  auto other = ZLib(Sample(5000, 7));  // more data that must not be taken
  source.WriteBuffer(other.data(), int64_t(other.size()));
  source.SetPosition(6);
  TZDecompressionStream z(source);
  z.InputLimit = int64_t(packed.size());
  std::vector<uint8_t> out(data.size() + 10000);
  EXPECT_EQ(z.Read(out.data(), int64_t(out.size())), int64_t(data.size()));
  out.resize(data.size());
  EXPECT_EQ(out, data);
  EXPECT_EQ(source.Position(), int64_t(6 + packed.size()));
  EXPECT_EQ(z.InputRead, int64_t(packed.size()));
}

// These are the same two cases as the buffer test, through a stream. The dictionary request
// throws, and 3000 trailing 0xAB bytes are left alone: the read returns 1000, AtStreamEnd is true,
// and the next read returns 0.
TEST(ZStreams, DictionaryRequestAndTrailingBytesEndAtOnce) {
  WithinSeconds(10, [] {
    TBytesViewStream src(DictionaryStream, sizeof DictionaryStream);
    TZDecompressionStream z(src);
    uint8_t buf[100];
    EXPECT_THROW(z.Read(buf, sizeof buf), EZLibError);
  });
  WithinSeconds(10, [] {
    auto data = Sample(1000);
    auto packed = ZLib(data);
    packed.insert(packed.end(), 3000, 0xAB);
    TBytesViewStream src(packed.data(), packed.size());
    TZDecompressionStream z(src);
    std::vector<uint8_t> out(5000);
    EXPECT_EQ(z.Read(out.data(), 5000), 1000);
    EXPECT_TRUE(z.AtStreamEnd());
    EXPECT_EQ(z.Read(out.data(), 5000), 0);
  });
}

// Unlike ZDecompressBuffer, which throws on truncation, a stream read on half the compressed bytes
// returns a short, non-zero count without an exception.
TEST(ZStreams, TruncatedSourceGivesAShortRead) {
  auto data = Sample(100000);
  auto packed = ZLib(data);
  TBytesViewStream src(packed.data(), packed.size() / 2);
  TZDecompressionStream z(src);
  std::vector<uint8_t> out(data.size());
  int64_t n = z.Read(out.data(), int64_t(out.size()));
  EXPECT_GT(n, 0);
  EXPECT_LT(n, int64_t(data.size()));
}

// Only the 10 source bytes after the prefix belong to the payload, through InputLimit. Seek to 0
// restarts decoding at source position 10, so the next read gives data's first bytes. Forward
// seeks decode and discard: 10000, then +5000, reaches 15000. A later seek back to 100 leaves the
// position at 15000.
TEST(ZStreams, SeekRestartsAtThePayloadStartAndSkipsForward) {
  auto data = Sample(20000);
  auto packed = ZLib(data);
  TMemoryStream source;
  source.WriteBuffer("0123456789", 10);  // the payload sits inside a file
  source.WriteBuffer(packed.data(), int64_t(packed.size()));
  source.SetPosition(10);
  TZDecompressionStream z(source);
  z.InputLimit = int64_t(packed.size());
  std::vector<uint8_t> out(20000);
  ASSERT_EQ(z.Read(out.data(), 20000), 20000);
  EXPECT_EQ(z.Seek(0, TSeekOrigin::soBeginning), 0);
  uint8_t first[16];
  ASSERT_EQ(z.Read(first, 16), 16);
  EXPECT_EQ(std::memcmp(first, data.data(), 16), 0);
  EXPECT_EQ(z.Seek(10000, TSeekOrigin::soBeginning), 10000);  // forward, from the beginning
  EXPECT_EQ(z.Seek(5000, TSeekOrigin::soCurrent), 15000);
  EXPECT_EQ(z.Seek(100, TSeekOrigin::soBeginning), 15000);  // backward: nothing happens
  ASSERT_EQ(z.Read(first, 16), 16);
  EXPECT_EQ(std::memcmp(first, data.data() + 15000, 16), 0);
}

TEST(ZStreams, SmallReadsDrainInflateAfterTheSourceRunsDry) {
  // The whole payload sits in the first input block; later reads must still get the output that
  // inflate holds back, though the source has nothing more to give.
  auto data = Sample(5000);
  auto packed = ZLib(data);
  TBytesViewStream src(packed.data(), packed.size());
  TZDecompressionStream z(src);
  std::vector<uint8_t> back;
  uint8_t b[3];
  // The loop reads 3 bytes at a time until Read returns 0. 5000 = 3 * 1666 + 2, so the last full
  // read returns 2 and the following one returns 0.
  for (int64_t n; (n = z.Read(b, 3)) > 0;) back.insert(back.end(), b, b + n);
  EXPECT_EQ(back, data);
}
