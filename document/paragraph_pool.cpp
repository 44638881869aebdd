/*
 * Hands out fixed BlockSize blocks carved in order from chunks, the first chunk from the heap and
 * every later one a huge page. Blocks given back go onto a free list that Allocate takes from
 * before carving, and blocks not in use are kept poisoned.
 */
#include "document/paragraph_pool.h"

#include <new>

#include "foundation/bulk_memory.h"
#include "foundation/errors.h"

namespace {

// Integer division: any bytes of FirstChunkSize past the last whole block stay unused.
constexpr size_t FirstChunkBlocks = bulkmem::FirstChunkSize / TParagraphPool::BlockSize;

}  // namespace

TParagraphPool::~TParagraphPool() {
  for (size_t i = 0; i < Chunks_.size(); ++i) {
    // Whole chunks are unpoisoned before they are freed, since unused and freed blocks are still
    // poisoned.
    bulkmem::Unpoison(Chunks_[i], i == 0 ? FirstChunkBlocks * BlockSize : bulkmem::HugePageSize);
    if (i == 0)
      delete[] Chunks_[i];
    else
      bulkmem::FreeHuge(Chunks_[i], bulkmem::HugePageSize);
  }
}

void* TParagraphPool::Allocate() {
  if (FreeList_) {
    void* block = FreeList_;
    bulkmem::Unpoison(block, BlockSize);
    // A freed block's first pointer-sized bytes hold the next free block, so the block is
    // unpoisoned before that link is read.
    FreeList_ = *static_cast<void**>(block);
    return block;
  }
  if (Left_ == 0) {
    // The first chunk from the heap, so that a small document costs what the heap would; a
    // document with more paragraphs gets huge pages (bulk_memory.h).
    const bool first = Chunks_.empty();
    auto* chunk = first ? new (std::nothrow) std::byte[FirstChunkBlocks * BlockSize]
                        : static_cast<std::byte*>(bulkmem::AllocateHuge(bulkmem::HugePageSize));
    if (!chunk) OutOfMemoryError();
    Chunks_.push_back(chunk);
    Next_ = chunk;
    Left_ = first ? FirstChunkBlocks : bulkmem::HugePageSize / BlockSize;
    // The fresh chunk is poisoned as a whole; each block is unpoisoned only when it is handed out.
    bulkmem::Poison(Next_, Left_ * BlockSize);
  }
  void* block = Next_;
  Next_ += BlockSize;
  --Left_;
  bulkmem::Unpoison(block, BlockSize);
  return block;
}

void TParagraphPool::Free(void* block) {
  if (!block) return;
  *static_cast<void**>(block) = FreeList_;
  FreeList_ = block;
  // The link bytes stay readable so that Allocate and the next Free can follow the list.
  bulkmem::Poison(static_cast<std::byte*>(block) + sizeof(void*), BlockSize - sizeof(void*));
}
