/*
 * Hands out fixed-size blocks for line objects, each behind a header that names its pool, so the
 * static Free can send any block back to its own pool's free list, or to the heap when the header
 * is null. Blocks come from the free list first, then from the unused tail of the newest chunk.
 * Free payloads stay poisoned through bulk_memory until they are handed out again. Take and Give
 * recycle whole lines with their boundary buffers, and the destructor empties that kept list
 * before it releases the chunks.
 */
#include "document/line_pool.h"

#include <new>

#include "foundation/bulk_memory.h"
#include "foundation/errors.h"
#include "document/par_line.h"

namespace {

constexpr size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }
// Rounded to HeaderSize so that each payload, which follows a header of that size, keeps the
// header's alignment; with 8-byte pointers a 100-byte line takes 104 bytes and its block 112.
constexpr size_t LineBytes = RoundUp(sizeof(TParLine), TLinePool::HeaderSize);
constexpr size_t BlockBytes = TLinePool::HeaderSize + LineBytes;
constexpr size_t ChunkBytes = BlockBytes * TLinePool::LinesPerChunk;

struct THeader {
  TLinePool* Pool;
};
static_assert(sizeof(THeader) <= TLinePool::HeaderSize && alignof(TParLine) <= TLinePool::HeaderSize);

THeader* HeaderOf(void* payload) { return reinterpret_cast<THeader*>(static_cast<std::byte*>(payload) - TLinePool::HeaderSize); }
void* PayloadOf(void* block) { return static_cast<std::byte*>(block) + TLinePool::HeaderSize; }
// While a block is free, its payload's first bytes hold the next free block.
void*& NextFreeOf(void* block) { return *static_cast<void**>(PayloadOf(block)); }

}  // namespace

TLinePool::~TLinePool() {
  // Cleared first: destroying the kept lines gives their blocks back through Free, which writes
  // into the chunks released below.
  Kept_.clear();
  for (size_t i = 0; i < Chunks_.size(); ++i) {
    // Free blocks are left poisoned, so each chunk is unpoisoned whole before release; the first
    // is ChunkBytes long and each later one a huge page.
    bulkmem::Unpoison(Chunks_[i], i == 0 ? ChunkBytes : bulkmem::HugePageSize);
    if (i == 0)
      delete[] Chunks_[i];
    else
      bulkmem::FreeHuge(Chunks_[i], bulkmem::HugePageSize);
  }
}

void* TLinePool::AllocateOnHeap(size_t size) {
  void* block = ::operator new(HeaderSize + size);
  auto* h = static_cast<THeader*>(block);
  h->Pool = nullptr;
  return PayloadOf(block);
}

void* TLinePool::NewBlock() {
  if (FreeList_) {
    void* block = FreeList_;
    // Only the link word is unpoisoned so it can be read; Allocate unpoisons the requested size
    // afterwards.
    bulkmem::Unpoison(PayloadOf(block), sizeof(void*));
    FreeList_ = NextFreeOf(block);
    return block;
  }
  if (Left_ == 0) {
    // The first chunk from the heap; a document with more lines gets huge pages (bulk_memory.h).
    const bool first = Chunks_.empty();
    auto* chunk = first ? new (std::nothrow) std::byte[ChunkBytes]
                        : static_cast<std::byte*>(bulkmem::AllocateHuge(bulkmem::HugePageSize));
    if (!chunk) OutOfMemoryError();
    Chunks_.push_back(chunk);
    Next_ = chunk;
    // A huge page holds HugePageSize / BlockBytes blocks, and a remainder smaller than a block
    // stays unused.
    Left_ = first ? LinesPerChunk : bulkmem::HugePageSize / BlockBytes;
    for (size_t i = 0; i < Left_; ++i) bulkmem::Poison(Next_ + i * BlockBytes + HeaderSize, LineBytes);
  }
  void* block = Next_;
  Next_ += BlockBytes;
  --Left_;
  return block;
}

void* TLinePool::Allocate(size_t size) {
  // A request larger than a block's payload goes to the heap with a null header, which Free
  // recognises.
  if (size > LineBytes) return AllocateOnHeap(size);
  void* block = NewBlock();
  static_cast<THeader*>(block)->Pool = this;
  bulkmem::Unpoison(PayloadOf(block), size);
  return PayloadOf(block);
}

void TLinePool::Free(void* payload) {
  if (!payload) return;
  THeader* h = HeaderOf(payload);
  TLinePool* pool = h->Pool;
  if (!pool) {
    ::operator delete(h);
    return;
  }
  // The block joins the free list of the pool its header names, whichever pool that is, since Free
  // has no pool of its own.
  NextFreeOf(h) = pool->FreeList_;
  pool->FreeList_ = h;
  bulkmem::Poison(payload, LineBytes);
}

std::unique_ptr<TParLine> TLinePool::Take(TParagraph& par) {
  // With nothing kept, a fresh line is built in this pool's storage.
  if (Kept_.empty()) return std::unique_ptr<TParLine>(new (*this) TParLine(&par));
  std::unique_ptr<TParLine> line = std::move(Kept_.back());
  Kept_.pop_back();
  // Made anew in its own storage, keeping only the buffer.
  TBoundaryArray charX = std::move(line->CharX);
  charX.clear();
  // The line is destroyed and rebuilt so that it starts from its constructor's state, while the
  // moved-out buffer keeps its capacity.
  line->~TParLine();
  ::new (line.get()) TParLine(&par);
  line->CharX = std::move(charX);
  return line;
}

void TLinePool::Give(std::unique_ptr<TParLine> line) {
  if (!line) return;
  line->Unplace();
  // A line that is not kept is freed when the pointer leaves this scope, and its block goes back
  // through Free.
  if (Kept_.size() < MaxKept && line->CharX.capacity() <= MaxKeptBoundaries) Kept_.push_back(std::move(line));
}
