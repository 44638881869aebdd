// TSharedParFormat: a paragraph's format as a counted reference to one interned, immutable
// record. A long document has millions of paragraphs and a handful of distinct formats, so each
// paragraph holds 4 bytes instead of its own 60-byte copy. The records live in one program-wide
// table (the document engine runs on one thread); a record goes when its last reference does.
// Reading goes through the record; every change interns the changed format and leaves the old
// record to the paragraphs still using it, so a reference to a record read from a paragraph stays
// valid only until that paragraph's format changes.
#pragma once
#include <cstdint>

#include "document/formats.h"

// The table's records: a format and the count of references to it, 64 bytes, in blocks of 256
// that never move (Chunks points at the table of blocks, which grows).
struct TParFormatRecord {
  TParFormatAttrs Format;
  uint32_t References;
};
extern TParFormatRecord* const* ParFormatChunks;
inline constexpr uint32_t ParFormatChunkBits = 8;

class TSharedParFormat {
 public:
  // DefaultParFormat as it stands now.
  TSharedParFormat();
  explicit TSharedParFormat(const TParFormatAttrs& format);
  TSharedParFormat(const TSharedParFormat& other);
  TSharedParFormat& operator=(const TSharedParFormat& other);
  TSharedParFormat& operator=(const TParFormatAttrs& format);
  ~TSharedParFormat();

  const TParFormatAttrs& Get() const {
    return ParFormatChunks[Id_ >> ParFormatChunkBits][Id_ & ((1u << ParFormatChunkBits) - 1)].Format;
  }
  operator const TParFormatAttrs&() const { return Get(); }  // NOLINT
  int32_t operator[](int slot) const { return Get()[slot]; }
  // The format with one slot changed (nothing happens when it holds Value already).
  void Set(int slot, int32_t value);

  // One slot of a format that may change: reads as its value, and an assignment is Set.
  class TSlot {
   public:
    operator int32_t() const { return Owner_.Get()[Slot_]; }  // NOLINT
    TSlot& operator=(int32_t value) {
      Owner_.Set(Slot_, value);
      return *this;
    }
    TSlot& operator=(const TSlot& other) { return *this = int32_t(other); }

   private:
    friend class TSharedParFormat;
    TSlot(TSharedParFormat& owner, int slot) : Owner_(owner), Slot_(slot) {}
    TSharedParFormat& Owner_;
    int Slot_;
  };
  TSlot operator[](int slot) { return TSlot(*this, slot); }

  // Interned records are unique, so two references to equal formats hold the same id.
  friend bool operator==(const TSharedParFormat& a, const TSharedParFormat& b) { return a.Id_ == b.Id_; }
  friend bool operator==(const TSharedParFormat& a, const TParFormatAttrs& b) { return a.Get() == b; }

  // The records in the table and the references to them, for tests and the memory benchmark.
  static int32_t GetRecordCount();
  uint32_t GetReferenceCount() const;

 private:
  uint32_t Id_;
};
