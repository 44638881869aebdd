#include "foundation/flexible_string.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "foundation/errors.h"
#include "foundation/text_arena.h"

TFlexibleString::TFlexibleString(TFlexibleString&& other) noexcept
    : Capacity_(other.Capacity_), Length_(other.Length_) {
  std::memcpy(Inline_, other.Inline_, sizeof Inline_);  // the block and its origin, or the inline bytes
  other.Heap_ = {nullptr, false};
  other.Capacity_ = 0;
  other.Length_ = 0;
}

TFlexibleString& TFlexibleString::operator=(TFlexibleString&& other) noexcept {
  if (this != &other) {
    FreeBlock();
    std::memcpy(Inline_, other.Inline_, sizeof Inline_);
    Capacity_ = std::exchange(other.Capacity_, 0);
    Length_ = std::exchange(other.Length_, 0);
    other.Heap_ = {nullptr, false};
  }
  return *this;
}

TFlexibleString::~TFlexibleString() { FreeBlock(); }

void TFlexibleString::FreeBlock() {
  if (Capacity_ == InlineCapacity || !Heap_.Bytes) return;
  if (Heap_.Borrowed)
    TTextArena::Release(Heap_.Bytes, Capacity_);
  else
    std::free(Heap_.Bytes);
}

void TFlexibleString::SetBytesIn(TTextArena& arena, const void* src, int32_t count) {
  if (count <= static_cast<int32_t>(InlineCapacity)) {
    SetBytes(src, count);
    return;
  }
  uint8_t* block = arena.Allocate(static_cast<uint32_t>(count));
  std::memcpy(block, src, static_cast<size_t>(count));  // before the old block goes: Src may lie in it
  FreeBlock();
  Heap_ = {block, true};
  Capacity_ = static_cast<uint32_t>(count);
  Length_ = count;
}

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
  Reshape(static_cast<uint32_t>(newLength) == Capacity_ ? Capacity_ : CapacityFor(newLength), newLength);
  return *this;
}

TFlexibleString& TFlexibleString::SetLengthExact(int32_t newLength) {
  if (newLength <= static_cast<int32_t>(InlineCapacity)) return SetLength(newLength);
  Reshape(static_cast<uint32_t>(newLength), newLength);
  return *this;
}

void TFlexibleString::Reshape(uint32_t wanted, int32_t newLength) {
  if (wanted != Capacity_) {
    // The length changes only once the storage is there, so a failed allocation leaves the buffer
    // as it was.
    const auto keep = static_cast<size_t>(std::min<uint32_t>(static_cast<uint32_t>(Length_), wanted));
    if (wanted == 0) {
      FreeBlock();
      Heap_ = {nullptr, false};
    } else if (wanted == InlineCapacity) {
      const THeapBlock old = Heap_;  // Heap_ and Inline_ share their bytes
      if (old.Bytes) {
        std::memcpy(Inline_, old.Bytes, keep);
        if (old.Borrowed)
          TTextArena::Release(old.Bytes, Capacity_);
        else
          std::free(old.Bytes);
      }
    } else if (Capacity_ == InlineCapacity || Heap_.Borrowed) {
      // An arena's block is never resized in place: the text moves to a heap block of its own.
      auto* block = static_cast<uint8_t*>(std::malloc(wanted));
      if (!block) OutOfMemoryError();
      std::memcpy(block, Bytes(), keep);
      FreeBlock();
      Heap_ = {block, false};
    } else {
      void* block = std::realloc(Heap_.Bytes, wanted);
      if (!block) OutOfMemoryError();
      Heap_.Bytes = static_cast<uint8_t*>(block);
    }
    Capacity_ = wanted;
  }
  Length_ = newLength;
}

void TFlexibleString::AppendByte(uint8_t b) {
  SetLength(Length_ + 1);
  Bytes()[Length_ - 1] = b;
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
  if (Contains(src)) {
    const int32_t offset = static_cast<int32_t>(static_cast<const uint8_t*>(src) - Bytes());
    SetLength(old + count);
    std::memmove(Bytes() + old, Bytes() + offset, static_cast<size_t>(count));
    return;
  }
  SetLength(old + count);
  std::memcpy(Bytes() + old, src, static_cast<size_t>(count));
}

void TFlexibleString::InsertBytes(const void* src, int32_t pos, int32_t count) {
  if (count <= 0) return;
  std::string keep;
  if (Contains(src)) {
    keep.assign(static_cast<const char*>(src), static_cast<size_t>(count));
    src = keep.data();
  }
  const int32_t old = Length_;
  SetLength(old + count);
  uint8_t* d = Bytes();
  std::memmove(d + pos + count, d + pos, static_cast<size_t>(old - pos));
  std::memcpy(d + pos, src, static_cast<size_t>(count));
}

void TFlexibleString::DeleteBytes(int32_t pos, int32_t count) {
  if (count <= 0) return;
  uint8_t* d = Bytes();
  std::memmove(d + pos, d + pos + count, static_cast<size_t>(Length_ - pos - count));
  SetLength(Length_ - count);
}

void TFlexibleString::SetBytes(const void* src, int32_t count) {
  if (count > 0 && Contains(src)) {
    // Taking a part of itself: move it to the front first.
    std::memmove(Bytes(), src, static_cast<size_t>(count));
    SetLength(count);
    return;
  }
  SetLength(count);
  if (count > 0) std::memcpy(Bytes(), src, static_cast<size_t>(count));
}

void TFlexibleString::GetBytes(void* dest, int32_t pos, int32_t count) const {
  if (count > 0) std::memcpy(dest, Bytes() + pos, static_cast<size_t>(count));
}

void TFlexibleString::ResizeExternal(uint8_t*& block, uint32_t& size, int32_t newLength) {
  // The caller's block is a heap block of its own: it never moves into this buffer's inline bytes,
  // so the rule runs on it alone.
  if (static_cast<uint32_t>(newLength) == size) return;
  if (newLength == 0) {
    std::free(block);
    block = nullptr;
    size = 0;
    return;
  }
  const uint32_t wanted = CapacityFor(newLength);
  if (wanted == size) return;
  void* moved = std::realloc(block, wanted);
  if (!moved) OutOfMemoryError();
  block = static_cast<uint8_t*>(moved);
  size = wanted;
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
