#include "foundation/text_arena.h"

#include <cstdlib>

#include "foundation/bulk_memory.h"
#include "foundation/errors.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_ARENA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QM_ARENA_ASAN 1
#endif

#ifdef QM_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#define ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
// Poisoned bytes after every block, so that running off its end is caught too.
constexpr size_t RedZone = 16;
#else
#define ARENA_POISON(p, n) ((void)(p), (void)(n))
#define ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
constexpr size_t RedZone = 0;
#endif

TTextArena::~TTextArena() {
  for (const TChunk& c : Chunks_) {
    ARENA_UNPOISON(c.Bytes, c.Size);
    std::free(c.Bytes);
  }
}

uint8_t* TTextArena::NewChunk(size_t size) {
  // Past the first small chunk, a whole chunk is a huge page (bulk_memory.h); std::free takes both.
  auto* chunk = static_cast<uint8_t*>(size == ChunkSize ? bulkmem::AllocateHuge(size) : std::malloc(size));
  if (!chunk) OutOfMemoryError();
  Chunks_.push_back({chunk, size});
  Reserved_ += size;
  ARENA_POISON(chunk, size);
  return chunk;
}

uint8_t* TTextArena::Allocate(uint32_t size) {
  const size_t need = size_t(size) + RedZone;
  uint8_t* block;
  const size_t chunk = Chunks_.empty() ? bulkmem::FirstChunkSize : ChunkSize;
  if (need > chunk / 4) {
    block = NewChunk(need);  // the ordinary chunk being filled stays the one to fill
  } else {
    if (need > Left_) {
      Next_ = NewChunk(chunk);
      Left_ = chunk;
    }
    block = Next_;
    Next_ += need;
    Left_ -= need;
  }
  Allocated_ += size;
  ARENA_UNPOISON(block, size);
  return block;
}

void TTextArena::Release(uint8_t* block, uint32_t size) { ARENA_POISON(block, size); }
