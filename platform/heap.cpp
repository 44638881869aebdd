#include "platform/heap.h"

#include <cstdlib>  // defines __GLIBC__ on the GNU C library
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

int Open = 0;

#if defined(__GLIBC__)
// Large enough for the biggest page buffer of a long document; the memory is held only while a
// scope is open.
constexpr int RetainedTrim = 256 * 1024 * 1024;
constexpr int RetainedMmapThreshold = 32 * 1024 * 1024;  // the most the C library accepts
// The C library's own starting values.
constexpr int DefaultTrim = 128 * 1024;
constexpr int DefaultMmapThreshold = 128 * 1024;
#endif

}  // namespace

THeapRetentionScope::THeapRetentionScope() {
  if (Open++ > 0) return;
#if defined(__GLIBC__)
  mallopt(M_TRIM_THRESHOLD, RetainedTrim);
  mallopt(M_MMAP_THRESHOLD, RetainedMmapThreshold);
#endif
}

THeapRetentionScope::~THeapRetentionScope() {
  if (--Open > 0) return;
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, DefaultMmapThreshold);
  mallopt(M_TRIM_THRESHOLD, DefaultTrim);
  malloc_trim(0);
#endif
}
