#include "foundation/bulk_memory.h"

#include <atomic>
#include <cstdint>
#include <sys/mman.h>

#include "foundation/errors.h"

namespace bulkmem {

namespace {

std::atomic<size_t> Mapped{0};

size_t RoundedSize(size_t size) { return (size + HugePageSize - 1) / HugePageSize * HugePageSize; }

}  // namespace

void* AllocateHuge(size_t size) {
  const size_t rounded = RoundedSize(size);
  // A huge page more than needed, then the parts before the first aligned address and after the
  // block are unmapped again.
  void* mapped = ::mmap(nullptr, rounded + HugePageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) OutOfMemoryError();
  const auto start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + HugePageSize - 1) / HugePageSize * HugePageSize;
  if (aligned > start) ::munmap(mapped, aligned - start);
  if (const size_t tail = HugePageSize - (aligned - start)) ::munmap(reinterpret_cast<void*>(aligned + rounded), tail);
  void* block = reinterpret_cast<void*>(aligned);
  // Only advice: where huge pages are off or short, the block is filled page by page as before.
  ::madvise(block, rounded, MADV_HUGEPAGE);
  Mapped += rounded;
  return block;
}

void FreeHuge(void* block, size_t size) {
  if (!block) return;
  const size_t rounded = RoundedSize(size);
  ::munmap(block, rounded);
  Mapped -= rounded;
}

size_t GetMappedBytes() { return Mapped.load(); }

}  // namespace bulkmem
