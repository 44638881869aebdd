// Bulk memory: huge-page blocks, and the text arena's chunks that start small and grow to them.
#include "foundation/bulk_memory.h"

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "foundation/text_arena.h"

namespace {

TEST(BulkMemory, HugeBlocksAreAlignedToAHugePageWritableWholeAndGivenBack) {
  const size_t before = bulkmem::GetMappedBytes();
  for (const size_t size : {size_t(1), bulkmem::HugePageSize, bulkmem::HugePageSize + 1}) {
    SCOPED_TRACE(size);
    void* block = bulkmem::AllocateHuge(size);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % bulkmem::HugePageSize, 0u);
    // Whole huge pages are mapped, and nothing for the alignment.
    const size_t pages = (size + bulkmem::HugePageSize - 1) / bulkmem::HugePageSize;
    EXPECT_EQ(bulkmem::GetMappedBytes() - before, pages * bulkmem::HugePageSize);
    std::memset(block, 0xA5, size);
    bulkmem::FreeHuge(block, size);
    EXPECT_EQ(bulkmem::GetMappedBytes(), before);
  }
}

TEST(BulkMemory, AnArenaStartsSmallAndGrowsByHugePages) {
  TTextArena arena;
  arena.Allocate(1000);
  EXPECT_EQ(arena.GetReservedBytes(), bulkmem::FirstChunkSize);
  uint8_t* block = nullptr;
  while (arena.GetReservedBytes() == bulkmem::FirstChunkSize) block = arena.Allocate(1000);
  // The block that did not fit opens the second chunk: a huge page, filled from its start.
  EXPECT_EQ(arena.GetReservedBytes(), bulkmem::FirstChunkSize + TTextArena::ChunkSize);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % bulkmem::HugePageSize, 0u);
}

}  // namespace
