/*
 * Keeps a byte string either in the inline bytes of Storage_ or in a block whose address takes
 * their place, chosen by length alone: a length up to InlineCapacity is inline. The capacity is
 * never stored; GetCapacity derives it from the length and ExactBit, so every resize must leave a
 * block of exactly that size. Blocks come from malloc, or from a TTextArena when BorrowedBit is
 * set, and each kind goes back to its own owner. SetLength and Reshape do all resizing; the byte
 * editors build on them and allow a source inside the string itself.
 */
#include "foundation/flexible_string.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "foundation/errors.h"
#include "foundation/text_arena.h"

TFlexibleString::TFlexibleString(TFlexibleString&& other) noexcept : Bits_(other.Bits_) {
  // Zeroing the source and its Bits_ gives it length 0, so its FreeBlock does nothing and the
  // block has one owner.
  std::memcpy(Storage_, other.Storage_, sizeof Storage_);  // the block, or the inline bytes
  std::memset(other.Storage_, 0, sizeof other.Storage_);
  other.Bits_ = 0;
}

TFlexibleString& TFlexibleString::operator=(TFlexibleString&& other) noexcept {
  if (this != &other) {
    // Frees this string's own block before taking the other's.
    FreeBlock();
    std::memcpy(Storage_, other.Storage_, sizeof Storage_);
    Bits_ = std::exchange(other.Bits_, 0);
    std::memset(other.Storage_, 0, sizeof other.Storage_);
  }
  return *this;
}

TFlexibleString::~TFlexibleString() { FreeBlock(); }

uint32_t TFlexibleString::GetCapacity() const {
  const int32_t n = GetLength();
  // An empty string reports 0, and any other short one InlineCapacity, which tells Reshape it is
  // inline.
  if (n <= static_cast<int32_t>(InlineCapacity)) return n ? InlineCapacity : 0;
  return (Bits_ & ExactBit) ? static_cast<uint32_t>(n) : CapacityFor(n);
}

void TFlexibleString::FreeBlock() {
  // Inline and empty strings own no block.
  if (GetLength() <= static_cast<int32_t>(InlineCapacity)) return;
  if (IsInArena())
    TTextArena::Release(HeapBytes(), GetCapacity());
  else
    std::free(HeapBytes());
}

void TFlexibleString::SetBytesIn(TTextArena& arena, const void* src, int32_t count) {
  if (count <= static_cast<int32_t>(InlineCapacity)) {
    SetBytes(src, count);
    return;
  }
  if (count > MaxLength) OutOfMemoryError();
  // The arena block has exactly count bytes, hence ExactBit with BorrowedBit.
  uint8_t* block = arena.Allocate(static_cast<uint32_t>(count));
  std::memcpy(block, src, static_cast<size_t>(count));  // before the old block goes: Src may lie in it
  FreeBlock();
  SetHeapBytes(block);
  Bits_ = static_cast<uint32_t>(count) | ExactBit | BorrowedBit;
}

// The growth rule that GetCapacity relies on: for example, lengths 16 to 31 get 32 bytes, and a
// length of 400 gets 500.
uint32_t TFlexibleString::CapacityFor(int32_t n) {
  if (n <= 0) return 0;
  if (n <= 8) return InlineCapacity;
  if (n < 16) return 16;
  if (n < 32) return 32;
  if (n < 64) return 64;
  if (n < 128) return 128;
  if (n < 256) return 256;
  return static_cast<uint32_t>(n) + static_cast<uint32_t>(n) / 4;
}

TFlexibleString& TFlexibleString::SetLength(int32_t newLength) {
  // Keeping a capacity equal to the new length preserves an exact block. Otherwise, going from
  // length 20 to 25 stays at 32 and only rewrites Bits_, while going to 40 asks for 64.
  Reshape(static_cast<uint32_t>(newLength) == GetCapacity() ? GetCapacity() : CapacityFor(newLength), newLength);
  return *this;
}

TFlexibleString& TFlexibleString::SetLengthExact(int32_t newLength) {
  // A short string is inline whatever the request.
  if (newLength <= static_cast<int32_t>(InlineCapacity)) return SetLength(newLength);
  Reshape(static_cast<uint32_t>(newLength), newLength);
  return *this;
}

void TFlexibleString::Reshape(uint32_t wanted, int32_t newLength) {
  if (newLength > MaxLength) OutOfMemoryError();
  const uint32_t capacity = GetCapacity();
  if (wanted != capacity) {
    // The length changes only once the storage is there, so a failed allocation leaves the buffer
    // as it was.
    const int32_t length = GetLength();
    const auto keep = static_cast<size_t>(std::min<uint32_t>(static_cast<uint32_t>(length), wanted));
    // Capacity equals InlineCapacity only for an inline string, so inline bytes are never passed
    // to free or realloc.
    const bool inline_ = capacity == InlineCapacity;
    if (wanted == 0) {
      FreeBlock();
      SetHeapBytes(nullptr);
    } else if (wanted == InlineCapacity) {
      // Capacity 0 means no block, so old is null and there is nothing to copy.
      uint8_t* old = HeapBytes();  // the block's address and the inline bytes share their place
      if (old) {
        std::memcpy(Storage_, old, keep);
        if (IsInArena())
          TTextArena::Release(old, capacity);
        else
          std::free(old);
      }
    } else if (inline_ || IsInArena()) {
      // An arena's block is never resized in place: the text moves to a heap block of its own.
      auto* block = static_cast<uint8_t*>(std::malloc(wanted));
      if (!block) OutOfMemoryError();
      std::memcpy(block, Bytes(), keep);
      FreeBlock();
      SetHeapBytes(block);
    } else {
      void* block = std::realloc(HeapBytes(), wanted);
      if (!block) OutOfMemoryError();
      SetHeapBytes(static_cast<uint8_t*>(block));
    }
    // The block is now a heap block of the rule's or exact size, so BorrowedBit is dropped.
    Bits_ = static_cast<uint32_t>(newLength) |
            (wanted > InlineCapacity && wanted == static_cast<uint32_t>(newLength) ? ExactBit : 0u);
    return;
  }
  // The same block: its kind (exact or by the rule) follows from the new length.
  Bits_ = static_cast<uint32_t>(newLength) | (Bits_ & BorrowedBit) |
          (wanted > InlineCapacity && wanted == static_cast<uint32_t>(newLength) ? ExactBit : 0u);
}

void TFlexibleString::AppendByte(uint8_t b) {
  const int32_t old = GetLength();
  SetLength(old + 1);
  Bytes()[old] = b;
}

void TFlexibleString::AppendWord(uint16_t w) {
  // Low byte first: 0x1234 appends 0x34 then 0x12.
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
  const int32_t old = GetLength();
  // The source may live inside this buffer, which the reallocation can move.
  if (Contains(src)) {
    // An offset survives the move of the block where a pointer would not.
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
    // A copy is needed because the memmove below also shifts bytes the source could point at.
    keep.assign(static_cast<const char*>(src), static_cast<size_t>(count));
    src = keep.data();
  }
  const int32_t old = GetLength();
  SetLength(old + count);
  uint8_t* d = Bytes();
  std::memmove(d + pos + count, d + pos, static_cast<size_t>(old - pos));
  std::memcpy(d + pos, src, static_cast<size_t>(count));
}

// Requires pos + count to be no more than the length.
void TFlexibleString::DeleteBytes(int32_t pos, int32_t count) {
  if (count <= 0) return;
  uint8_t* d = Bytes();
  std::memmove(d + pos, d + pos + count, static_cast<size_t>(GetLength() - pos - count));
  SetLength(GetLength() - count);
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
  // For example, a 64-byte block at length 50 stays as it is.
  if (wanted == size) return;
  void* moved = std::realloc(block, wanted);
  if (!moved) OutOfMemoryError();
  block = static_cast<uint8_t*>(moved);
  size = wanted;
}

// Appends an 8-byte tag: byte 0 is 0, byte 1 is kind, byte 2 is 0, bytes 3 to 6 hold value, and
// byte 7 is 1.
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
  // The bytes from pos onward move 8 places to the right to make room for the tag.
  std::memmove(d + pos + 8, d + pos, static_cast<size_t>(old - pos));
  d[pos] = 0;
  d[pos + 1] = kind;
  std::memcpy(d + pos + 3, &value, 4);
  d[pos + 7] = 1;
}
