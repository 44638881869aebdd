// Memory for a document's bulk (the texts read from a file, the laid-out lines). A large file
// fills tens of megabytes at once, and in a fresh process each 4 KiB page of them costs a page
// fault: past a first small chunk, the allocators of that bulk take chunks the size of a huge page,
// aligned to it and marked for huge pages, so that the kernel can fill them 2 MiB at a time. A
// small document stays within its first chunk and costs no more than the heap would.
#pragma once
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define QM_BULK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_BULK_ASAN 1
#endif
#endif
#ifdef QM_BULK_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace bulkmem {

inline constexpr size_t HugePageSize = size_t(2) << 20;
inline constexpr size_t FirstChunkSize = size_t(256) << 10;

// Size bytes (rounded up to whole huge pages), aligned to a huge page; never nil
// (OutOfMemoryError). They are mapped for themselves, not taken from the heap, so that they go
// back to the system as soon as FreeHuge (given the same Size) frees them and no alignment slack
// stays mapped beside them.
void* AllocateHuge(size_t size);
void FreeHuge(void* block, size_t size);
// Bytes of the blocks AllocateHuge has mapped and FreeHuge not yet freed (for memory figures: the
// heap's own counts do not see them).
size_t GetMappedBytes();

// Bytes that the bulk's allocators hold but have not handed out are poisoned under
// AddressSanitizer, so that a stale pointer into them is caught as in a freed heap block.
inline constexpr bool UnderAddressSanitizer =
#ifdef QM_BULK_ASAN
    true;
#else
    false;
#endif
inline void Poison([[maybe_unused]] const void* p, [[maybe_unused]] size_t n) {
#ifdef QM_BULK_ASAN
  ASAN_POISON_MEMORY_REGION(p, n);
#endif
}
inline void Unpoison([[maybe_unused]] const void* p, [[maybe_unused]] size_t n) {
#ifdef QM_BULK_ASAN
  ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
}

}  // namespace bulkmem
