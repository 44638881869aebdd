// TLinePool: the storage of one document's laid-out lines. Laying out a file makes one line object
// per printed line, and breaking a paragraph again replaces some of them on every keystroke; from
// here they are carved out of chunks, huge pages past the first (bulk_memory.h), with no heap call
// each, and the lines a re-break replaced are kept whole, with their boundary buffers, for the
// next one to fill. Everything goes when the pool goes, with its document. The boundary buffers
// stay on the heap: their sizes vary, and rounded into a pool's size classes on huge pages they
// would hold more memory than the heap does.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

class TParLine;
class TParagraph;

class TLinePool {
 public:
  TLinePool() = default;
  // Every line made from the pool must be gone by then, but the kept ones.
  ~TLinePool();
  TLinePool(const TLinePool&) = delete;
  TLinePool& operator=(const TLinePool&) = delete;

  // A line of Par: a kept one made anew with its boundary buffer emptied, or a new one.
  std::unique_ptr<TParLine> Take(TParagraph& par);
  // Keeps Line, taken off its page, for a later Take; a line with a large boundary buffer, or
  // one more than the pool keeps, is freed instead.
  void Give(std::unique_ptr<TParLine> line);

  // TParLine's allocation: a block for one line, and a block given back (from any pool, or
  // from the heap when a line was made without one).
  void* Allocate(size_t size);
  static void Free(void* payload);
  static void* AllocateOnHeap(size_t size);

  size_t GetChunkCount() const { return Chunks_.size(); }
  size_t GetKeptCount() const { return Kept_.size(); }

  // Each block starts with the pool it came from (none for the heap), so that a line's delete
  // finds where to give its storage back; lines need no more alignment than that pointer's.
  static constexpr size_t HeaderSize = sizeof(void*);
  static constexpr size_t LinesPerChunk = 512;  // in the first chunk
  static constexpr size_t MaxKept = 2048, MaxKeptBoundaries = 1024;

 private:
  void* NewBlock();

  std::vector<std::byte*> Chunks_;  // the first from the heap, the rest huge pages
  std::byte* Next_ = nullptr;  // the unused part of the last chunk
  size_t Left_ = 0;            // blocks there
  void* FreeList_ = nullptr;  // blocks given back, linked through their payloads' first bytes
  std::vector<std::unique_ptr<TParLine>> Kept_;
};
