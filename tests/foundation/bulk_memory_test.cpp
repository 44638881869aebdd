// Bulk memory: blocks aligned as asked and never overlapping, a small first chunk, huge-page
// chunks after it, and a large block in a chunk of its own that leaves the chunk being filled.
#include "foundation/bulk_memory.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(BulkMemory, BlocksAreAlignedApartAndChunksGrowToHugePages) {
  TBulkResource bulk;
  struct TCase {
    size_t Size, Alignment, Reserved;  // Reserved: what the resource holds afterwards
  };
  constexpr size_t first = bulkmem::FirstChunkSize, huge = bulkmem::HugePageSize;
  const TCase cases[] = {
      {24, 8, first},
      {1, 1, first},
      {100, 16, first},
      {first / 4 - 200, 16, first},
      {first / 2, 16, first},
      {first, 64, first + huge},                     // no room left: the first huge page
      {huge / 2, 16, first + huge + huge / 2 + 16},  // over a quarter: a chunk of its own
      {512, 16, first + huge + huge / 2 + 16},       // still from the huge page being filled
      {3 * huge, 16, first + 5 * huge + huge / 2 + 16},  // its own chunk, in whole huge pages
  };
  std::vector<std::pair<uintptr_t, size_t>> blocks;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Size);
    void* p = bulk.allocate(c.Size, c.Alignment);
    const auto at = reinterpret_cast<uintptr_t>(p);
    EXPECT_EQ(at % c.Alignment, 0u);
    std::memset(p, 0xA5, c.Size);
    for (const auto& [start, size] : blocks) EXPECT_TRUE(at + c.Size <= start || start + size <= at);
    blocks.emplace_back(at, c.Size);
    EXPECT_EQ(bulk.GetReservedBytes(), c.Reserved);
  }
  // A huge chunk starts on a huge page.
  void* own = bulkmem::AllocateHuge(1);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(own) % huge, 0u);
  bulkmem::FreeHuge(own);
}

}  // namespace
