// Memory for a document's bulk (the texts read from a file, the laid-out lines). A large file
// fills tens of megabytes at once, and in a fresh process each 4 KiB page of them costs a page
// fault: past the first small chunk, chunks here are the size of a huge page, aligned to it and
// marked for huge pages, so that the kernel can fill them 2 MiB at a time. A small document stays
// within its first chunk and costs no more than the heap would.
#pragma once
#include <cstddef>
#include <memory_resource>
#include <vector>

namespace bulkmem {

inline constexpr size_t HugePageSize = size_t(2) << 20;
inline constexpr size_t FirstChunkSize = size_t(256) << 10;

// Size bytes (rounded up to whole huge pages), aligned to a huge page; never nil
// (OutOfMemoryError). FreeHuge gives them back.
void* AllocateHuge(size_t size);
void FreeHuge(void* block);

}  // namespace bulkmem

// Blocks carved one after another out of chunks: the first FirstChunkSize from the heap, the
// rest huge pages; a block bigger than a quarter of a chunk gets a chunk of its own. A block given
// back is not reused (the pool resource above it does that); everything goes with the resource.
class TBulkResource : public std::pmr::memory_resource {
 public:
  TBulkResource() = default;
  ~TBulkResource() override;
  TBulkResource(const TBulkResource&) = delete;
  TBulkResource& operator=(const TBulkResource&) = delete;

  // Bytes of the chunks taken.
  size_t GetReservedBytes() const { return Reserved_; }

 private:
  void* do_allocate(size_t bytes, size_t alignment) override;
  void do_deallocate(void*, size_t, size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
  std::byte* NewChunk(size_t size);

  struct TChunk {
    std::byte* Bytes;
    bool Huge;
  };
  std::vector<TChunk> Chunks_;
  std::byte* Next_ = nullptr;
  size_t Left_ = 0;
  size_t Reserved_ = 0;
};
