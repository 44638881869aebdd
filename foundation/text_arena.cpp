#include "foundation/text_arena.h"

#include <cstdlib>

#include "foundation/bulk_memory.h"
#include "foundation/errors.h"

// Poisoned bytes after every block under AddressSanitizer, so that running off its end is caught.
constexpr size_t RedZone = bulkmem::UnderAddressSanitizer ? 16 : 0;

TTextArena::~TTextArena() {
  for (const TChunk& c : Chunks_) {
    bulkmem::Unpoison(c.Bytes, c.Size);
    if (c.Size == ChunkSize)
      bulkmem::FreeHuge(c.Bytes, c.Size);
    else
      std::free(c.Bytes);
  }
}

uint8_t* TTextArena::NewChunk(size_t size) {
  // Past the first small chunk, a whole chunk is a huge page (bulk_memory.h).
  auto* chunk = static_cast<uint8_t*>(size == ChunkSize ? bulkmem::AllocateHuge(size) : std::malloc(size));
  if (!chunk) OutOfMemoryError();
  Chunks_.push_back({chunk, size});
  Reserved_ += size;
  bulkmem::Poison(chunk, size);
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
  bulkmem::Unpoison(block, size);
  return block;
}

void TTextArena::Release(uint8_t* block, uint32_t size) { bulkmem::Poison(block, size); }
