/*
 * TStream builds Size, Remaining, all-or-nothing buffer transfers and copying on the three virtual
 * calls Read, Write and Seek that each stream supplies. TMemoryStream keeps its bytes in a vector
 * that Write grows. TBytesViewStream reads from the caller's bytes and takes no writes, so
 * WriteBuffer on it always raises EStreamError. Both clamp a seek at zero but let the position
 * pass the end, where Read then returns 0.
 */
#include "foundation/streams.h"

#include <algorithm>
#include <cstring>

// Seeks to the end and back, so the position is unchanged afterwards.
int64_t TStream::Size() {
  int64_t pos = Position();
  int64_t end = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return end;
}

int64_t TStream::Remaining() {
  int64_t rest = Size() - Position();
  return rest > 0 ? rest : 0;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  auto* p = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    int64_t n = Read(p, count);
    // A Read that moves nothing before Count is met, such as one at the end, raises instead of
    // looping forever.
    if (n <= 0) throw EStreamError("Stream read error");
    p += n;
    count -= n;
  }
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  auto* p = static_cast<const uint8_t*>(buffer);
  while (count > 0) {
    int64_t n = Write(p, count);
    if (n <= 0) throw EStreamError("Stream write error");
    p += n;
    count -= n;
  }
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // Count 0 rewinds the source first, so a copy of all of it starts at byte 0 whatever its
  // position was.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // At most 64 KiB at a time: 150000 bytes go over as 65536, 65536 and 18928.
  std::vector<uint8_t> block(static_cast<size_t>(std::min<int64_t>(count, 65536)));
  int64_t left = count;
  while (left > 0) {
    int64_t n = std::min<int64_t>(left, static_cast<int64_t>(block.size()));
    source.ReadBuffer(block.data(), n);
    WriteBuffer(block.data(), n);
    left -= n;
  }
  return count;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  int64_t size = Size();
  if (count <= 0 || Pos_ >= size) return 0;
  int64_t n = std::min(count, size - Pos_);
  std::memcpy(buffer, Data_.data() + Pos_, static_cast<size_t>(n));
  Pos_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // A write past the end grows the vector, and any gap a Seek left before the position comes out
  // zeroed by resize.
  if (Pos_ + count > Size()) Data_.resize(static_cast<size_t>(Pos_ + count));
  std::memcpy(Data_.data() + Pos_, buffer, static_cast<size_t>(count));
  Pos_ += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? Pos_ : Size();
  int64_t target = base + offset;
  if (target < 0) target = 0;
  Pos_ = target;
  return Pos_;
}

void TMemoryStream::Reserve(int64_t count) {
  if (count > 0 && Pos_ + count > int64_t(Data_.capacity())) Data_.reserve(static_cast<size_t>(Pos_ + count));
}

void TMemoryStream::SetSize(int64_t size) {
  Data_.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
  // Shrinking below the position pulls the position back to the new end.
  if (Pos_ > Size()) Pos_ = Size();
}

void TMemoryStream::Clear() {
  Data_.clear();
  Data_.shrink_to_fit();
  Pos_ = 0;
}

int64_t TBytesViewStream::Read(void* buffer, int64_t count) {
  int64_t size = Size();
  if (count <= 0 || Pos_ >= size) return 0;
  int64_t n = std::min(count, size - Pos_);
  std::memcpy(buffer, Data_ + Pos_, static_cast<size_t>(n));
  Pos_ += n;
  return n;
}

int64_t TBytesViewStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? Pos_ : Size();
  int64_t target = base + offset;
  if (target < 0) target = 0;
  Pos_ = target;
  return Pos_;
}
