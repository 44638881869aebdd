#include "foundation/bulk_memory.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

#include "foundation/errors.h"

namespace bulkmem {

void* AllocateHuge(size_t size) {
  const size_t rounded = (size + HugePageSize - 1) / HugePageSize * HugePageSize;
  void* block = std::aligned_alloc(HugePageSize, rounded);
  if (!block) OutOfMemoryError();
  // Only advice: where huge pages are off or short, the block is filled page by page as before.
  ::madvise(block, rounded, MADV_HUGEPAGE);
  return block;
}

void FreeHuge(void* block) { std::free(block); }

}  // namespace bulkmem

TBulkResource::~TBulkResource() {
  for (const TChunk& c : Chunks_) {
    if (c.Huge)
      bulkmem::FreeHuge(c.Bytes);
    else
      std::free(c.Bytes);
  }
}

std::byte* TBulkResource::NewChunk(size_t size) {
  const bool huge = size >= bulkmem::HugePageSize;
  void* bytes = huge ? bulkmem::AllocateHuge(size) : std::malloc(size);
  if (!bytes) OutOfMemoryError();
  Chunks_.push_back({static_cast<std::byte*>(bytes), huge});
  Reserved_ += huge ? (size + bulkmem::HugePageSize - 1) / bulkmem::HugePageSize * bulkmem::HugePageSize : size;
  return static_cast<std::byte*>(bytes);
}

namespace {
std::byte* AlignedUp(std::byte* p, size_t alignment) {
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  return p + (alignment - at % alignment) % alignment;
}
}  // namespace

void* TBulkResource::do_allocate(size_t bytes, size_t alignment) {
  const size_t chunk = Chunks_.empty() ? bulkmem::FirstChunkSize : bulkmem::HugePageSize;
  // A large block gets a chunk of its own; the chunk being filled stays the one to fill.
  if (bytes + alignment > chunk / 4) return AlignedUp(NewChunk(bytes + alignment), alignment);
  std::byte* block = Next_ ? AlignedUp(Next_, alignment) : nullptr;
  if (!block || size_t(block - Next_) + bytes > Left_) {
    Next_ = NewChunk(chunk);
    Left_ = chunk;
    block = AlignedUp(Next_, alignment);
  }
  Left_ -= size_t(block - Next_) + bytes;
  Next_ = block + bytes;
  return block;
}
