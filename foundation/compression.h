// zlib compression for pictures, PNG data and payloads in files: one-shot buffers, a write-only
// compression stream, a read-only decompression stream with an input limit, and the CRC-32 table.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <zlib.h>

#include "foundation/errors.h"
#include "foundation/streams.h"

enum class TZCompressionLevel { zclNone = 0, zclFastest = 1, zclDefault = 2, zclMax = 3 };

// Every negative zlib result; the text is "ZLib Error " and the code.
class EZLibError : public EQuillmarError {
 public:
  explicit EZLibError(int code);
  int Code() const { return Code_; }

 private:
  int Code_;
};

// What an inflate may produce at most unless the caller says otherwise (1 GiB).
constexpr int64_t ZDefaultOutputLimit = int64_t(1) << 30;

int CheckZLibResult(int code);
int ZLibLevel(TZCompressionLevel level);

// One-shot deflate with a zlib header.
std::vector<uint8_t> ZCompressBuffer(const void* inBuf, size_t inBytes,
                                     TZCompressionLevel level = TZCompressionLevel::zclDefault);
// One-shot inflate. OutEstimate sizes the first block (0: from the input). Output beyond MaxOut
// raises EZLibError(Z_MEM_ERROR); a dictionary request, a truncated stream or damaged data raise
// EZLibError(Z_DATA_ERROR). Bytes after the end of the zlib stream are ignored.
std::vector<uint8_t> ZDecompressBuffer(const void* inBuf, size_t inBytes, size_t outEstimate = 0,
                                       int64_t maxOut = ZDefaultOutputLimit);

// Base of both streams. Stream is the compressed side (not owned); before each piece of work it is
// put back where this object last left it, so others may use it between calls.
class TCustomZStream : public TStream {
 public:
  static constexpr size_t BufferSize = 65536;
  std::function<void(TCustomZStream&)> OnProgress;

  TCustomZStream(const TCustomZStream&) = delete;
  TCustomZStream& operator=(const TCustomZStream&) = delete;

 protected:
  explicit TCustomZStream(TStream& stream);
  void DoProgress();
  void RestorePosition();

  TStream& Stream_;
  int64_t StreamPos_;
  z_stream ZRec_{};
  std::vector<uint8_t> Buffer_;
};

class TZCompressionStream : public TCustomZStream {
 public:
  TZCompressionStream(TStream& dest, TZCompressionLevel level = TZCompressionLevel::zclDefault);
  // Finishes the stream when Finish was not called, swallowing errors: call Finish to see them.
  ~TZCompressionStream() override;

  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void* buffer, int64_t count) override;
  // Ignores its arguments; returns the uncompressed bytes written so far.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(ZRec_.total_in); }
  // Writes all pending output and the stream end. Writing after it raises EZLibError(Z_STREAM_ERROR).
  void Finish();

 private:
  void FlushBuffer();
  bool Finished_ = false;
};

class TZDecompressionStream : public TCustomZStream {
 public:
  explicit TZDecompressionStream(TStream& source);
  ~TZDecompressionStream() override;

  // Inflates up to Count bytes; fewer at the end of the zlib stream, of the input limit or of the
  // source. Bytes after the zlib stream's end are never taken as more data.
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void*, int64_t) override { return 0; }
  // Offset 0 from the beginning restarts at the payload's start; forward moves skip. Returns the
  // uncompressed bytes delivered so far.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return -1; }

  bool AtStreamEnd() const { return Ended_; }
  // The most compressed bytes this stream may take from its source, and how many it took.
  int64_t InputLimit = 2147483647;
  int64_t InputRead = 0;

 private:
  int64_t StartPos_;
  bool Ended_ = false;
};

// The standard (ISO-HDLC, reflected EDB88320) CRC-32 table, built on first use.
const std::array<uint32_t, 256>& Crc32Table();
void BuildCrc32Table();
void FreeCrc32Table();
// Runs the table over bytes: start from 0xFFFFFFFF and invert the result (Crc32 does both).
uint32_t UpdateCrc32(uint32_t crc, const void* data, size_t size);
uint32_t Crc32(const void* data, size_t size);
