// TParagraphPool: the storage of one document's paragraph objects and of their laid-out state
// (TParLayout). A file of line ends makes a paragraph of every few bytes; carved out of chunks, huge
// pages past the first (bulk_memory.h), they cost no allocator call, header or rounding each.
// Blocks given back are reused; the chunks go with the pool, with its document.
#pragma once
#include <cstddef>
#include <vector>

class TParagraphPool {
 public:
  // Big enough for a paragraph and for its laid-out state, and aligned for either.
  static constexpr size_t BlockSize = 48;

  TParagraphPool() = default;
  // Every block must have been given back by then.
  ~TParagraphPool();
  TParagraphPool(const TParagraphPool&) = delete;
  TParagraphPool& operator=(const TParagraphPool&) = delete;

  // BlockSize bytes, not cleared; never nil (OutOfMemoryError).
  void* Allocate();
  void Free(void* block);

  size_t GetChunkCount() const { return Chunks_.size(); }

 private:
  std::vector<std::byte*> Chunks_;  // the first from the heap, the rest huge pages
  std::byte* Next_ = nullptr;       // the unused part of the last chunk
  size_t Left_ = 0;                 // blocks there
  void* FreeList_ = nullptr;        // blocks given back, linked through their first bytes
};
