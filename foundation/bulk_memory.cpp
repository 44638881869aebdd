#include "foundation/bulk_memory.h"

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
