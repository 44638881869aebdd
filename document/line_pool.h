// TLinePool: the memory of one document's laid-out lines. Laying out a file makes one line object
// and one boundary buffer per printed line, and breaking a paragraph again replaces some of them on
// every keystroke; here both come from the document's own pools over bulk memory (no allocator call
// and header each, no heap grown page by page), and the lines a re-break replaced are kept whole,
// with their boundary buffers, for the next one to fill. Everything goes with the pool, with its
// document.
#pragma once
#include <cstddef>
#include <memory>
#include <memory_resource>
#include <vector>

#include "foundation/bulk_memory.h"

class TParLine;
class TParagraph;

class TLinePool {
 public:
  TLinePool();
  // Every line made from the pool must be gone by then, but the kept ones.
  ~TLinePool();
  TLinePool(const TLinePool&) = delete;
  TLinePool& operator=(const TLinePool&) = delete;

  // A line of Par: a kept one made anew with its boundary buffer emptied, or a new one.
  std::unique_ptr<TParLine> Take(TParagraph& par);
  // Keeps Line, taken off its page, for a later Take; a line with a large boundary buffer, or
  // one more than the pool keeps, is freed instead.
  void Give(std::unique_ptr<TParLine> line);

  // Where the boundary buffers of the pool's lines live.
  std::pmr::memory_resource& Memory() { return Pools_; }

  // TParLine's allocation: a block for one line, and a block given back (to the pool it came
  // from, or to the heap when a line was made without one).
  void* Allocate(size_t size);
  static void Free(void* payload, size_t size);
  static void* AllocateOnHeap(size_t size);

  size_t GetReservedBytes() const { return Bulk_.GetReservedBytes(); }
  size_t GetKeptCount() const { return Kept_.size(); }

  // Each block starts with the pool it came from (none for the heap), so that a line's delete
  // finds where its storage goes back to.
  static constexpr size_t HeaderSize = alignof(std::max_align_t);
  static constexpr size_t MaxKept = 2048, MaxKeptBoundaries = 1024;

 private:
  TBulkResource Bulk_;
  std::pmr::unsynchronized_pool_resource Pools_;
  std::vector<std::unique_ptr<TParLine>> Kept_;  // last, so that the kept lines go first
};
