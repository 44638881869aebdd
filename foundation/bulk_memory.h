// Memory for a document's bulk (the texts read from a file, the laid-out lines). A large file
// fills tens of megabytes at once, and in a fresh process each 4 KiB page of them costs a page
// fault: past a first small chunk, the allocators of that bulk take chunks the size of a huge page,
// aligned to it and marked for huge pages, so that the kernel can fill them 2 MiB at a time. A
// small document stays within its first chunk and costs no more than the heap would.
#pragma once
#include <cstddef>

namespace bulkmem {

inline constexpr size_t HugePageSize = size_t(2) << 20;
inline constexpr size_t FirstChunkSize = size_t(256) << 10;

// Size bytes (rounded up to whole huge pages), aligned to a huge page; never nil
// (OutOfMemoryError). FreeHuge gives them back; std::free does too.
void* AllocateHuge(size_t size);
void FreeHuge(void* block);

}  // namespace bulkmem
