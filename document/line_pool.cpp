#include "document/line_pool.h"

#include <new>

#include "document/par_line.h"

namespace {

// Boundary buffers run to a few hundred entries; the pools take any below this size.
constexpr size_t LargestPooledBlock = size_t(64) << 10;

struct THeader {
  TLinePool* Pool;
};
static_assert(sizeof(THeader) <= TLinePool::HeaderSize);

THeader* HeaderOf(void* payload) { return reinterpret_cast<THeader*>(static_cast<std::byte*>(payload) - TLinePool::HeaderSize); }
void* PayloadOf(void* block) { return static_cast<std::byte*>(block) + TLinePool::HeaderSize; }

std::pmr::pool_options PoolOptions() {
  std::pmr::pool_options o;
  o.largest_required_pool_block = LargestPooledBlock;
  return o;
}

}  // namespace

TLinePool::TLinePool() : Pools_(PoolOptions(), &Bulk_) {}

TLinePool::~TLinePool() { Kept_.clear(); }

void* TLinePool::AllocateOnHeap(size_t size) {
  void* block = ::operator new(HeaderSize + size);
  static_cast<THeader*>(block)->Pool = nullptr;
  return PayloadOf(block);
}

void* TLinePool::Allocate(size_t size) {
  void* block = Pools_.allocate(HeaderSize + size, alignof(std::max_align_t));
  static_cast<THeader*>(block)->Pool = this;
  return PayloadOf(block);
}

void TLinePool::Free(void* payload, size_t size) {
  if (!payload) return;
  THeader* h = HeaderOf(payload);
  if (TLinePool* pool = h->Pool)
    pool->Pools_.deallocate(h, HeaderSize + size, alignof(std::max_align_t));
  else
    ::operator delete(h);
}

std::unique_ptr<TParLine> TLinePool::Take(TParagraph& par) {
  if (Kept_.empty()) return std::unique_ptr<TParLine>(new (*this) TParLine(&par));
  std::unique_ptr<TParLine> line = std::move(Kept_.back());
  Kept_.pop_back();
  // Made anew in its own storage, keeping only the buffer (which is this pool's, as the new
  // line's is: the move takes it over).
  std::pmr::vector<uint32_t> charX = std::move(line->CharX);
  charX.clear();
  line->~TParLine();
  ::new (line.get()) TParLine(&par);
  line->CharX = std::move(charX);
  return line;
}

void TLinePool::Give(std::unique_ptr<TParLine> line) {
  if (!line) return;
  line->Unplace();
  if (Kept_.size() < MaxKept && line->CharX.capacity() <= MaxKeptBoundaries) Kept_.push_back(std::move(line));
}
