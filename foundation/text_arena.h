// TTextArena: blocks for the texts of one owner (a document's paragraphs), carved one after
// another out of large chunks that are freed together with the arena. A text file read into a
// document makes two blocks per paragraph that stay as they are until the document closes; taken
// from here they cost neither an allocator call and header each nor a heap grown page by page.
// A block given back is not reused: its bytes stay with the arena until it goes (a block is given
// back once, when its text first changes length, so the waste is bounded by what was taken).
// Under AddressSanitizer the bytes of a block given back, and those between blocks, are poisoned,
// so that a stale pointer into a text is caught as it would be in a freed heap block.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/bulk_memory.h"

class TTextArena {
 public:
  TTextArena() = default;
  ~TTextArena();
  TTextArena(const TTextArena&) = delete;
  TTextArena& operator=(const TTextArena&) = delete;

  // A block of Size bytes (Size > 0), its bytes not cleared; never nil (OutOfMemoryError).
  uint8_t* Allocate(uint32_t size);
  // Marks a block from Allocate as given back; its bytes are not used again.
  static void Release(uint8_t* block, uint32_t size);

  // Bytes of the chunks taken from the heap.
  size_t GetReservedBytes() const { return Reserved_; }
  // Bytes handed out by Allocate (given back ones included).
  size_t GetAllocatedBytes() const { return Allocated_; }

  // The size of an ordinary chunk, a huge page (the first is smaller); a block above a quarter of
  // the chunk being filled gets a chunk of its own.
  static constexpr size_t ChunkSize = bulkmem::HugePageSize;

 private:
  uint8_t* NewChunk(size_t size);

  struct TChunk {
    uint8_t* Bytes;
    size_t Size;
  };
  std::vector<TChunk> Chunks_;
  uint8_t* Next_ = nullptr;  // the free part of the last ordinary chunk
  size_t Left_ = 0;
  size_t Reserved_ = 0;
  size_t Allocated_ = 0;
};
