#include "foundation/flexible_string.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "foundation/errors.h"

TFlexibleString::TFlexibleString(TFlexibleString&& other) noexcept
    : Capacity_(std::exchange(other.Capacity_, 0)),
      Data_(std::exchange(other.Data_, nullptr)),
      Length_(std::exchange(other.Length_, 0)) {}

TFlexibleString& TFlexibleString::operator=(TFlexibleString&& other) noexcept {
  if (this != &other) {
    std::free(Data_);
    Capacity_ = std::exchange(other.Capacity_, 0);
    Data_ = std::exchange(other.Data_, nullptr);
    Length_ = std::exchange(other.Length_, 0);
  }
  return *this;
}

TFlexibleString::~TFlexibleString() { std::free(Data_); }

uint32_t TFlexibleString::CapacityFor(int32_t n) {
  if (n <= 0) return 0;
  if (n < 16) return 16;
  if (n < 32) return 32;
  if (n < 64) return 64;
  if (n < 128) return 128;
  if (n < 256) return 256;
  return static_cast<uint32_t>(n) + static_cast<uint32_t>(n) / 4;
}

TFlexibleString& TFlexibleString::SetLength(int32_t newLength) {
  Length_ = newLength;
  if (static_cast<uint32_t>(newLength) == Capacity_) return *this;  // exact fit
  if (newLength == 0) {
    std::free(Data_);
    Data_ = nullptr;
    Capacity_ = 0;
    return *this;
  }
  const uint32_t wanted = CapacityFor(newLength);
  if (wanted == Capacity_) return *this;
  void* block = std::realloc(Data_, wanted);
  if (!block) OutOfMemoryError();
  Data_ = static_cast<uint8_t*>(block);
  Capacity_ = wanted;
  return *this;
}

void TFlexibleString::AppendByte(uint8_t b) {
  SetLength(Length_ + 1);
  Data_[Length_ - 1] = b;
}

void TFlexibleString::AppendWord(uint16_t w) {
  const uint8_t b[2] = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)};
  AppendBytes(b, 2);
}

void TFlexibleString::AppendDWord(uint32_t d) {
  const uint8_t b[4] = {static_cast<uint8_t>(d), static_cast<uint8_t>(d >> 8), static_cast<uint8_t>(d >> 16),
                        static_cast<uint8_t>(d >> 24)};
  AppendBytes(b, 4);
}

void TFlexibleString::AppendBytes(const void* src, int32_t count) {
  if (count <= 0) return;
  const int32_t old = Length_;
  // The source may live inside this buffer, which the reallocation can move.
  if (Data_ && src >= Data_ && src < Data_ + Length_) {
    const int32_t offset = static_cast<int32_t>(static_cast<const uint8_t*>(src) - Data_);
    SetLength(old + count);
    std::memmove(Data_ + old, Data_ + offset, static_cast<size_t>(count));
    return;
  }
  SetLength(old + count);
  std::memcpy(Data_ + old, src, static_cast<size_t>(count));
}

void TFlexibleString::InsertBytes(const void* src, int32_t pos, int32_t count) {
  if (count <= 0) return;
  std::string keep;
  if (Data_ && src >= Data_ && src < Data_ + Length_) {
    keep.assign(static_cast<const char*>(src), static_cast<size_t>(count));
    src = keep.data();
  }
  const int32_t old = Length_;
  SetLength(old + count);
  std::memmove(Data_ + pos + count, Data_ + pos, static_cast<size_t>(old - pos));
  std::memcpy(Data_ + pos, src, static_cast<size_t>(count));
}

void TFlexibleString::DeleteBytes(int32_t pos, int32_t count) {
  if (count <= 0) return;
  std::memmove(Data_ + pos, Data_ + pos + count, static_cast<size_t>(Length_ - pos - count));
  SetLength(Length_ - count);
}

void TFlexibleString::SetBytes(const void* src, int32_t count) {
  if (count > 0 && Data_ && src >= Data_ && src < Data_ + Length_) {
    // Taking a part of itself: move it to the front first.
    std::memmove(Data_, src, static_cast<size_t>(count));
    SetLength(count);
    return;
  }
  SetLength(count);
  if (count > 0) std::memcpy(Data_, src, static_cast<size_t>(count));
}

void TFlexibleString::GetBytes(void* dest, int32_t pos, int32_t count) const {
  if (count > 0) std::memcpy(dest, Data_ + pos, static_cast<size_t>(count));
}

void TFlexibleString::ResizeExternal(uint8_t*& block, uint32_t& size, int32_t newLength) {
  const uint32_t savedCapacity = Capacity_;
  uint8_t* const savedData = Data_;
  const int32_t savedLength = Length_;
  Capacity_ = size;
  Data_ = block;
  Length_ = static_cast<int32_t>(size);
  try {
    SetLength(newLength);
  } catch (...) {
    Capacity_ = savedCapacity;
    Data_ = savedData;
    Length_ = savedLength;
    throw;
  }
  block = Data_;
  size = Capacity_;
  Capacity_ = savedCapacity;
  Data_ = savedData;
  Length_ = savedLength;
}

void AppendFormatTag(TFlexibleString& text, uint8_t kind, uint32_t value) {
  const int32_t pos = text.GetLength();
  text.SetLength(pos + 8);
  uint8_t* p = text.Bytes() + pos;
  p[0] = 0;
  p[1] = kind;
  p[2] = 0;
  std::memcpy(p + 3, &value, 4);  // the tag's value is unaligned; x86-64 and ARM are little-endian
  p[7] = 1;
}

void InsertFormatTag(TFlexibleString& text, int32_t pos, uint8_t kind, uint32_t value) {
  const int32_t old = text.GetLength();
  text.SetLength(old + 8);
  uint8_t* d = text.Bytes();
  std::memmove(d + pos + 8, d + pos, static_cast<size_t>(old - pos));
  d[pos] = 0;
  d[pos + 1] = kind;
  std::memcpy(d + pos + 3, &value, 4);
  d[pos + 7] = 1;
}
