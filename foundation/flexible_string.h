// TFlexibleString: a growable byte buffer tuned for many small instances.
// Small lengths get one of six fixed capacities; above 256 bytes the capacity is the length plus
// a quarter (SetLengthExact leaves the quarter out once). The block follows the length both ways
// (it shrinks too) and is freed at length 0.
// The smallest capacity (8) lives inside the object, so the short texts of most paragraphs take
// no heap block; a pointer into such a buffer is valid only while the object stays where it is.
// A text written once may take its block from an arena instead (SetBytesIn); its first change of
// length moves it to a heap block of its own.
// The object is 12 bytes, as a paragraph holds two of them: the capacity is not stored but follows
// from the length (the rule's, or the length itself for an exact block), and a length is below
// 1 GiB (a longer one is refused as out of memory).
// No operation checks its positions: callers pass valid ones.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class TTextArena;

class TFlexibleString {
 public:
  TFlexibleString() = default;
  TFlexibleString(const TFlexibleString&) = delete;
  TFlexibleString& operator=(const TFlexibleString&) = delete;
  TFlexibleString(TFlexibleString&& other) noexcept;
  TFlexibleString& operator=(TFlexibleString&& other) noexcept;
  ~TFlexibleString();

  // Capacity rule: see CapacityFor. New bytes are not cleared.
  TFlexibleString& SetLength(int32_t newLength);
  // As SetLength, but a length above the inline capacity gets a block of exactly that many bytes:
  // for text written once that seldom grows, such as a document just read, whose slack would
  // only be memory touched for nothing. The next change of length follows the rule again.
  TFlexibleString& SetLengthExact(int32_t newLength);

  void Append(const TFlexibleString& source) { AppendBytes(source.Bytes(), source.GetLength()); }
  void AppendByte(uint8_t b);
  void AppendWord(uint16_t w);
  void AppendDWord(uint32_t d);
  void AppendBytes(const void* src, int32_t count);
  void InsertBytes(const void* src, int32_t pos, int32_t count);
  void DeleteBytes(int32_t pos, int32_t count);
  void Assign(const TFlexibleString& source) { SetBytes(source.Bytes(), source.GetLength()); }
  void SetBytes(const void* src, int32_t count);
  // As SetBytes with SetLengthExact, but a length above the inline capacity takes its block from
  // Arena, which must outlive this buffer or its first change of length (that moves the text to a
  // heap block of its own and gives the arena's back).
  void SetBytesIn(TTextArena& arena, const void* src, int32_t count);
  void GetBytes(void* dest, int32_t pos, int32_t count) const;

  // Runs a caller-owned block through the capacity rule: Size is taken as both the block's length
  // and its capacity; the possibly moved block and its new capacity come back. This buffer is left
  // as it was.
  void ResizeExternal(uint8_t*& block, uint32_t& size, int32_t newLength);

  // The capacity the rule gives for a length (0 for 0).
  static uint32_t CapacityFor(int32_t length);

  uint32_t GetCapacity() const;
  int32_t GetLength() const { return static_cast<int32_t>(Bits_ & LengthMask); }
  bool IsEmpty() const { return GetLength() == 0; }
  // Nil while empty.
  uint8_t* Bytes() { return IsInline() ? Storage_ : HeapBytes(); }
  const uint8_t* Bytes() const { return IsInline() ? Storage_ : HeapBytes(); }
  // Whether the block came from an arena (SetBytesIn).
  bool IsInArena() const { return (Bits_ & BorrowedBit) != 0; }
  uint8_t& operator[](int32_t i) { return Bytes()[i]; }
  uint8_t operator[](int32_t i) const { return Bytes()[i]; }
  std::string_view View() const {
    const int32_t n = GetLength();
    return n ? std::string_view(reinterpret_cast<const char*>(Bytes()), static_cast<size_t>(n)) : std::string_view();
  }
  std::string ToString() const { return std::string(View()); }
  void SetText(std::string_view s) { SetBytes(s.data(), static_cast<int32_t>(s.size())); }

 private:
  // The capacity the rule gives to every length from 1 to 8; no heap block is ever that small.
  static constexpr uint32_t InlineCapacity = 8;
  static constexpr uint32_t LengthMask = 0x3FFFFFFFu;
  static constexpr uint32_t ExactBit = 0x40000000u;     // the block is exactly the length
  static constexpr uint32_t BorrowedBit = 0x80000000u;  // from an arena: given back there, never freed or resized in place
  static constexpr int32_t MaxLength = static_cast<int32_t>(LengthMask);

  bool IsInline() const { return (Bits_ & LengthMask) - 1u < InlineCapacity; }
  uint8_t* HeapBytes() const {
    uint8_t* p;
    std::memcpy(&p, Storage_, sizeof p);
    return p;
  }
  void SetHeapBytes(uint8_t* p) { std::memcpy(Storage_, &p, sizeof p); }
  // Moves the content into a block of Wanted bytes (0: none, 8: the inline bytes; otherwise the
  // rule's capacity for NewLength or NewLength itself) and sets the length.
  void Reshape(uint32_t wanted, int32_t newLength);
  // Frees or gives back the block, leaving the fields as they are.
  void FreeBlock();
  bool Contains(const void* p) const {
    const uint8_t* d = Bytes();
    return GetLength() > 0 && p >= d && p < d + GetLength();
  }

  // The heap block's address (nil at length 0) or, at lengths 1 to 8, the bytes themselves; kept
  // as bytes so that the object needs no more than 4-byte alignment.
  alignas(4) uint8_t Storage_[8] = {};
  uint32_t Bits_ = 0;  // the length, ExactBit, BorrowedBit
};

// Writes an 8-byte format tag at the end: byte 0, Kind as 16 bits little-endian (so the auxiliary
// byte is 0), Value as 32 bits little-endian, byte 1.
void AppendFormatTag(TFlexibleString& text, uint8_t kind, uint32_t value);
// Opens 8 bytes at Pos and writes byte 0, Kind, Value at Pos + 3 and byte 1 at Pos + 7; the
// auxiliary byte at Pos + 2 keeps whatever the moved bytes left there.
void InsertFormatTag(TFlexibleString& text, int32_t pos, uint8_t kind, uint32_t value);
