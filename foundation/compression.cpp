/*
 * Wraps zlib three ways that share the level mapping and error checks. The one-shot buffer
 * functions grow an output vector while feeding input in slices of at most 1 GiB, because zlib's
 * counters are 32-bit. The compression stream deflates each write into a 64 KiB buffer and flushes
 * it to the destination whenever it fills. The decompression stream refills that same buffer from
 * its source and inflates straight into the caller's memory. Both streams put the wrapped stream
 * back at their remembered position before any work, so other code may move it between calls.
 */
#include "foundation/compression.h"

#include <algorithm>
#include <cstring>
#include <string>

// The raw code is kept in Code_ as well as in the message text.
EZLibError::EZLibError(int code) : EQuillmarError("ZLib Error " + std::to_string(code)), Code_(code) {}

// Negative results throw. Zero and positive ones (Z_OK, Z_STREAM_END, Z_NEED_DICT) pass through
// unchanged, so callers must still handle those themselves.
int CheckZLibResult(int code) {
  if (code < 0) throw EZLibError(code);
  return code;
}

// zclDefault falls to the default branch and so gets Z_DEFAULT_COMPRESSION, which zlib resolves
// itself.
int ZLibLevel(TZCompressionLevel level) {
  switch (level) {
    case TZCompressionLevel::zclNone: return 0;
    case TZCompressionLevel::zclFastest: return 1;
    case TZCompressionLevel::zclMax: return 9;
    default: return Z_DEFAULT_COMPRESSION;
  }
}

namespace {
// 1 becomes 256, 256 stays 256, and 257 becomes 512.
size_t RoundUp256(size_t n) { return (n + 255) / 256 * 256; }

// Ends a zlib stream whatever happens to the work in between.
struct DeflateGuard {
  z_stream* z;
  ~DeflateGuard() { deflateEnd(z); }
};
// Same as DeflateGuard, for inflate. Both guards let the throws inside the loops leave without
// leaking zlib's internal state.
struct InflateGuard {
  z_stream* z;
  ~InflateGuard() { inflateEnd(z); }
};
}  // namespace

std::vector<uint8_t> ZCompressBuffer(const void* inBuf, size_t inBytes, TZCompressionLevel level) {
  z_stream z{};
  CheckZLibResult(deflateInit(&z, ZLibLevel(level)));
  DeflateGuard guard{&z};
  // The first block is the input plus a tenth plus 12, rounded up to 256 and never below 256. For
  // 1000 input bytes that is 1112, rounded to 1280. Data that does not compress can still exceed
  // it, so the loop grows it.
  std::vector<uint8_t> out(std::max<size_t>(RoundUp256(inBytes + inBytes / 10 + 12), 256));
  z.next_in = static_cast<Bytef*>(const_cast<void*>(inBuf));
  // zlib counts in 32 bits; feed very large inputs in slices.
  size_t inLeft = inBytes;
  for (;;) {
    // The next slice is handed over only after zlib has taken all of the previous one.
    if (z.avail_in == 0 && inLeft > 0) {
      z.avail_in = static_cast<uInt>(std::min<size_t>(inLeft, 1u << 30));
      inLeft -= z.avail_in;
    }
    // Growth is 256 bytes at a time. next_out is recomputed from total_out because resize may move
    // the vector's memory.
    if (z.avail_out == 0) {
      if (z.total_out >= out.size()) out.resize(out.size() + 256);
      z.next_out = out.data() + z.total_out;
      z.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - z.total_out, 1u << 30));
    }
    // Z_FINISH is requested only once every slice has been handed over; until then Z_NO_FLUSH lets
    // deflate hold data back.
    int rc = deflate(&z, inLeft == 0 ? Z_FINISH : Z_NO_FLUSH);
    if (rc == Z_STREAM_END) break;
    if (rc == Z_BUF_ERROR) continue;  // out of room: the next turn grows the block
    CheckZLibResult(rc);
  }
  // Trims the block to the bytes actually produced.
  out.resize(z.total_out);
  return out;
}

std::vector<uint8_t> ZDecompressBuffer(const void* inBuf, size_t inBytes, size_t outEstimate, int64_t maxOut) {
  z_stream z{};
  CheckZLibResult(inflateInit(&z));
  InflateGuard guard{&z};
  // The growth step is the input size rounded up to 256, and at least 256.
  const size_t step = std::max<size_t>(RoundUp256(inBytes), 256);
  // A negative maxOut gives a cap of zero, so the first turn already throws Z_MEM_ERROR.
  const size_t cap = maxOut < 0 ? 0 : static_cast<size_t>(maxOut);
  // The first block is outEstimate, or one step when outEstimate is 0, and never more than the
  // cap.
  std::vector<uint8_t> out(std::min(outEstimate ? outEstimate : step, cap));
  z.next_in = static_cast<Bytef*>(const_cast<void*>(inBuf));
  size_t inLeft = inBytes;
  for (;;) {
    if (z.avail_in == 0 && inLeft > 0) {
      z.avail_in = static_cast<uInt>(std::min<size_t>(inLeft, 1u << 30));
      inLeft -= z.avail_in;
    }
    // The block grows only when full. Once it already equals the cap, nothing more can fit, so the
    // call fails rather than passing maxOut.
    if (z.total_out >= out.size()) {
      if (out.size() >= cap) throw EZLibError(Z_MEM_ERROR);
      // Grow geometrically: a fixed step makes high-ratio data quadratic to copy.
      size_t grown = std::max(out.size() + step, out.size() + out.size() / 2);
      // Example: with a 4096 step, a 100000-byte block grows to 150000 rather than 104096; the cap
      // clips the last growth.
      out.resize(std::min(grown, cap));
    }
    // next_out is set on every turn from total_out, since the block may have moved.
    z.next_out = out.data() + z.total_out;
    z.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - z.total_out, 1u << 30));
    // These totals let a Z_OK that took and gave nothing count as no progress, just like
    // Z_BUF_ERROR.
    uLong inBefore = z.total_in, outBefore = z.total_out;
    int rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) break;
    // No preset dictionary is ever supplied, so a stream that asks for one counts as damaged data.
    if (rc == Z_NEED_DICT) throw EZLibError(Z_DATA_ERROR);
    if (rc == Z_BUF_ERROR || (rc == Z_OK && z.total_in == inBefore && z.total_out == outBefore)) {
      // No progress: the block is full (grow it) or the input ended before the stream did.
      if (z.avail_out == 0) continue;
      throw EZLibError(Z_DATA_ERROR);
    }
    CheckZLibResult(rc);
  }
  out.resize(z.total_out);
  // Asks to drop the spare capacity left by geometric growth.
  out.shrink_to_fit();
  return out;
}

// Remembers where the wrapped stream stands now; the first piece of work resumes there.
TCustomZStream::TCustomZStream(TStream& stream) : Stream_(stream), StreamPos_(stream.Position()), Buffer_(BufferSize) {}

void TCustomZStream::DoProgress() {
  if (OnProgress) OnProgress(*this);
}

void TCustomZStream::RestorePosition() {
  // Seeks only when something else has moved the shared stream.
  if (Stream_.Position() != StreamPos_) Stream_.SetPosition(StreamPos_);
}

TZCompressionStream::TZCompressionStream(TStream& dest, TZCompressionLevel level) : TCustomZStream(dest) {
  CheckZLibResult(deflateInit(&ZRec_, ZLibLevel(level)));
  // At first, the whole buffer is room for deflate output.
  ZRec_.next_out = Buffer_.data();
  ZRec_.avail_out = BufferSize;
}

TZCompressionStream::~TZCompressionStream() {
  if (!Finished_) {
    try {
      Finish();
    } catch (...) {
      // A destructor must not throw; callers that need to know call Finish themselves.
    }
  }
  // Runs after the attempt to finish, so zlib's state is freed whether or not finishing succeeded.
  deflateEnd(&ZRec_);
}

void TZCompressionStream::FlushBuffer() {
  // pending is what deflate has placed since the last flush: 65536 minus the room left. StreamPos_
  // then records where the next write continues.
  size_t pending = BufferSize - ZRec_.avail_out;
  if (pending) Stream_.WriteBuffer(Buffer_.data(), static_cast<int64_t>(pending));
  StreamPos_ = Stream_.Position();
  ZRec_.next_out = Buffer_.data();
  ZRec_.avail_out = BufferSize;
  DoProgress();
}

int64_t TZCompressionStream::Write(const void* buffer, int64_t count) {
  if (Finished_) throw EZLibError(Z_STREAM_ERROR);
  // Zero or negative counts write nothing and leave the destination's position alone.
  if (count <= 0) return 0;
  RestorePosition();
  const auto* p = static_cast<const Bytef*>(buffer);
  int64_t left = count;
  while (left > 0) {
    // Slices of at most 1 GiB fit avail_in's 32-bit type; a 3 GiB write runs as three slices.
    uInt slice = static_cast<uInt>(std::min<int64_t>(left, 1 << 30));
    ZRec_.next_in = const_cast<Bytef*>(p);
    ZRec_.avail_in = slice;
    // deflate may stop with input still left when the output buffer fills, so this loop flushes
    // and calls again until the slice is fully taken.
    while (ZRec_.avail_in > 0) {
      CheckZLibResult(deflate(&ZRec_, Z_NO_FLUSH));
      if (ZRec_.avail_out == 0) FlushBuffer();
    }
    p += slice;
    left -= slice;
  }
  // Reports the whole count, since every byte has been handed to deflate, though some may stay
  // inside zlib until Finish.
  return count;
}

int64_t TZCompressionStream::Seek(int64_t, TSeekOrigin) { return static_cast<int64_t>(ZRec_.total_in); }

void TZCompressionStream::Finish() {
  if (Finished_) return;
  // Set before any work, so a throw partway through still blocks later writes and keeps the
  // destructor from trying again.
  Finished_ = true;
  RestorePosition();
  ZRec_.next_in = nullptr;
  ZRec_.avail_in = 0;
  for (;;) {
    int rc = deflate(&ZRec_, Z_FINISH);
    // Z_BUF_ERROR here only means there is no room, so it is not thrown; the flush below makes
    // room.
    if (rc != Z_BUF_ERROR) CheckZLibResult(rc);
    if (rc == Z_STREAM_END) break;
    if (ZRec_.avail_out == 0) FlushBuffer();
  }
  // Writes the last, partly filled buffer.
  FlushBuffer();
}

// StartPos_ is the source position at construction: the payload start that Seek(0) returns to.
TZDecompressionStream::TZDecompressionStream(TStream& source) : TCustomZStream(source), StartPos_(StreamPos_) {
  CheckZLibResult(inflateInit(&ZRec_));
}

TZDecompressionStream::~TZDecompressionStream() { inflateEnd(&ZRec_); }

int64_t TZDecompressionStream::Read(void* buffer, int64_t count) {
  // After the stream end nothing more is read, so bytes that follow the zlib data in the source
  // stay untouched.
  if (count <= 0 || Ended_) return 0;
  RestorePosition();
  auto* out = static_cast<Bytef*>(buffer);
  int64_t produced = 0;
  while (produced < count) {
    // With the source dry inflate still runs: it may hold bits that give more output.
    bool dry = false;
    if (ZRec_.avail_in == 0) {
      // The refill is capped at InputLimit minus InputRead. Once the limit is reached, want is 0
      // and the source counts as dry.
      int64_t want = std::min<int64_t>(BufferSize, InputLimit - InputRead);
      int64_t got = want > 0 ? Stream_.Read(Buffer_.data(), want) : 0;
      if (got <= 0) {
        dry = true;
      } else {
        InputRead += got;
        StreamPos_ = Stream_.Position();
        ZRec_.next_in = Buffer_.data();
        ZRec_.avail_in = static_cast<uInt>(got);
        DoProgress();
      }
    }
    // Output goes straight into the caller's buffer, at most 1 GiB per turn.
    uInt room = static_cast<uInt>(std::min<int64_t>(count - produced, 1 << 30));
    ZRec_.next_out = out + produced;
    ZRec_.avail_out = room;
    // inBefore and room let the checks below tell whether inflate moved at all.
    uInt inBefore = ZRec_.avail_in;
    int rc = inflate(&ZRec_, Z_NO_FLUSH);
    produced += room - ZRec_.avail_out;
    if (rc == Z_STREAM_END) {
      Ended_ = true;
      break;
    }
    if (rc == Z_NEED_DICT) throw EZLibError(Z_DATA_ERROR);
    if (rc == Z_BUF_ERROR) {
      // Without progress and with input at hand the data cannot go on.
      if (ZRec_.avail_in != 0 && ZRec_.avail_in == inBefore && ZRec_.avail_out == room) throw EZLibError(Z_DATA_ERROR);
      // With a dry source, Z_BUF_ERROR means no more output can come now, so the read returns what
      // it has.
      if (dry) break;
      continue;
    }
    CheckZLibResult(rc);
    // A successful call that produced nothing from a dry source also ends the read, since no new
    // input can arrive.
    if (dry && ZRec_.avail_out == room) break;
  }
  // This may be less than count, even 0, when the source is truncated or the input limit is
  // reached; no error is raised then.
  return produced;
}

int64_t TZDecompressionStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t delivered = static_cast<int64_t>(ZRec_.total_out);
  if (offset == 0 && origin == TSeekOrigin::soBeginning) {
    // inflateReset discards zlib's window and counters, so total_out starts again at 0. Input
    // already in the buffer is dropped as well.
    CheckZLibResult(inflateReset(&ZRec_));
    ZRec_.next_in = nullptr;
    ZRec_.avail_in = 0;
    // Back to where the payload starts, which need not be the start of the source.
    StreamPos_ = StartPos_;
    Stream_.SetPosition(StartPos_);
    InputRead = 0;
    Ended_ = false;
    return 0;
  }
  // Only forward moves are made, by inflating into scrap and discarding it. Backward and
  // end-relative requests just report the position. Example: with 1000 bytes delivered, Seek(5000,
  // soBeginning) skips 4000 bytes.
  int64_t distance = -1;
  if (origin == TSeekOrigin::soCurrent && offset >= 0) distance = offset;
  if (origin == TSeekOrigin::soBeginning && offset > delivered) distance = offset - delivered;
  if (distance > 0) {
    uint8_t scrap[4096];
    while (distance > 0) {
      int64_t n = Read(scrap, std::min<int64_t>(distance, sizeof scrap));
      // Stops early at the stream end or when the source runs dry; the returned total then shows
      // how far it got.
      if (n <= 0) break;
      distance -= n;
    }
  }
  return static_cast<int64_t>(ZRec_.total_out);
}

const std::array<uint32_t, 256>& Crc32Table() {
  // A function-local static, built once on the first call; C++ makes its initialisation
  // thread-safe.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      // For each byte value, eight shifts to the right, XORing in the polynomial constant whenever
      // the low bit was set.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

// Only forces the table to be built early.
void BuildCrc32Table() { (void)Crc32Table(); }

// The table has static storage; nothing to free.
void FreeCrc32Table() {}

uint32_t UpdateCrc32(uint32_t crc, const void* data, size_t size) {
  const auto& t = Crc32Table();
  const auto* p = static_cast<const uint8_t*>(data);
  // Each byte is XORed into the low byte of the running value to pick a table entry, and the value
  // shifts right by 8.
  for (size_t i = 0; i < size; ++i) crc = t[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

// Chaining UpdateCrc32 over pieces, with the same preset and one final inversion, gives the same
// result as one call over all the bytes.
uint32_t Crc32(const void* data, size_t size) { return UpdateCrc32(0xFFFFFFFFu, data, size) ^ 0xFFFFFFFFu; }
