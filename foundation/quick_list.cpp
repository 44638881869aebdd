/*
 * A list of TListSlot values stored in two inline slots while the capacity is at most 2, and in a
 * block from malloc above that. Count and capacity are kept apart: lowering the count never
 * shrinks the block, and only Clear gives it back. The block grows by steps that widen with its
 * size. Indexes are not checked, so callers keep them in 0..Count-1, or 0..Count for inserts. A
 * moved-from list is left empty with no block.
 */
#include "foundation/quick_list.h"

#include <cstring>
#include <utility>

#include "foundation/errors.h"

TQuickList::TQuickList(TQuickList&& other) noexcept
    : Count_(std::exchange(other.Count_, 0)),
      Capacity_(std::exchange(other.Capacity_, 0)),
      Heap_(std::exchange(other.Heap_, nullptr)) {
  // Both inline slots are copied whether in use or not; the source keeps no block, so its
  // destructor frees nothing.
  InlineItems_[0] = other.InlineItems_[0];
  InlineItems_[1] = other.InlineItems_[1];
}

TQuickList& TQuickList::operator=(TQuickList&& other) noexcept {
  if (this != &other) {
    // The list's own block is freed before the source's is taken, and moving a list into itself
    // does nothing.
    std::free(Heap_);
    Count_ = std::exchange(other.Count_, 0);
    Capacity_ = std::exchange(other.Capacity_, 0);
    Heap_ = std::exchange(other.Heap_, nullptr);
    InlineItems_[0] = other.InlineItems_[0];
    InlineItems_[1] = other.InlineItems_[1];
  }
  return *this;
}

TQuickList::~TQuickList() { std::free(Heap_); }

void TQuickList::Grow(int32_t requested) {
  // Used by Clear: the block goes and the capacity drops to zero.
  if (requested <= 0) {
    std::free(Heap_);
    Heap_ = nullptr;
    Capacity_ = 0;
    return;
  }
  // Up to two items stay inline and need no block.
  if (requested <= 2 && Capacity_ <= 2) {
    Capacity_ = requested;
    return;
  }
  if (Capacity_ <= 2) {
    auto* block = static_cast<TListSlot*>(std::malloc(sizeof(TListSlot) * static_cast<size_t>(requested)));
    if (!block) OutOfMemoryError();
    // Leaving the inline slots: those in use are copied into a block of exactly the requested
    // size, so 3 gives a block of 3.
    std::memcpy(block, InlineItems_, sizeof(TListSlot) * static_cast<size_t>(Capacity_));
    Heap_ = block;
    Capacity_ = requested;
    return;
  }
  // Step from the capacity: 3 grows to 7, 8 to 24, 64 to 80 and 100 to 125. A larger request is
  // taken as it stands.
  const int32_t delta = Capacity_ < 8 ? 4 : Capacity_ < 64 ? 16 : Capacity_ / 4;
  const int32_t newCapacity = requested > Capacity_ + delta ? requested : Capacity_ + delta;
  auto* block = static_cast<TListSlot*>(std::realloc(Heap_, sizeof(TListSlot) * static_cast<size_t>(newCapacity)));
  if (!block) OutOfMemoryError();
  Heap_ = block;
  Capacity_ = newCapacity;
}

TQuickList& TQuickList::SetCount(int32_t newCount) {
  // Only growth changes the storage; a smaller count keeps the capacity.
  if (newCount > Capacity_) Grow(newCount);
  Count_ = newCount;
  return *this;
}

void TQuickList::AddValue(TListSlot value) {
  SetCount(Count_ + 1);
  Slots()[Count_ - 1] = value;
}

void TQuickList::InsertValue(int32_t index, TListSlot value) {
  SetCount(Count_ + 1);
  TListSlot* s = Slots();
  // Moves Count-1-index slots up by one: inserting at 1 into [a, b, c] gives [a, x, b, c].
  std::memmove(s + index + 1, s + index, sizeof(TListSlot) * static_cast<size_t>(Count_ - 1 - index));
  s[index] = value;
}

void TQuickList::Delete(int32_t index) {
  TListSlot* s = Slots();
  std::memmove(s + index, s + index + 1, sizeof(TListSlot) * static_cast<size_t>(Count_ - 1 - index));
  // The slots above move down first, then the count drops; the capacity stays.
  SetCount(Count_ - 1);
}

void TQuickList::Remove(void* item) {
  const int32_t i = IndexOf(item);
  if (i >= 0) Delete(i);
}

void TQuickList::Exchange(int32_t index1, int32_t index2) {
  TListSlot* s = Slots();
  std::swap(s[index1], s[index2]);
}

void TQuickList::Move(int32_t curIndex, int32_t newIndex) {
  // Taken before the delete, then inserted into the shortened list: Move(0, 2) on [a, b, c] gives
  // [b, c, a].
  const TListSlot v = Slots()[curIndex];
  Delete(curIndex);
  InsertValue(newIndex, v);
}

int32_t TQuickList::IndexOfValue(TListSlot value) const {
  const TListSlot* s = Slots();
  // From the end, so with duplicates the last one is found.
  for (int32_t i = Count_ - 1; i >= 0; --i)
    if (s[i] == value) return i;
  return -1;
}

// A binary search that needs the values in ascending order; with duplicates it returns any one of
// them. Looking for 5 in [1, 3, 5, 7] checks 3, then finds 5 at index 2.
int32_t TQuickList::IndexOfSorted(TListSlot value) const {
  const TListSlot* s = Slots();
  int32_t lo = 0, hi = Count_ - 1;
  while (lo <= hi) {
    const int32_t mid = (lo + hi) / 2;
    if (s[mid] > value)
      hi = mid - 1;
    else if (s[mid] == value)
      return mid;
    else
      lo = mid + 1;
  }
  return -1;
}

void TQuickList::Assign(const TQuickList& source) {
  if (&source == this) return;
  SetCount(source.Count_);
  if (Count_) std::memcpy(Slots(), source.Slots(), sizeof(TListSlot) * static_cast<size_t>(Count_));
}

void TQuickList::AssignFromBuffer(const void* src, int32_t byteCount) {
  // Four bytes per value, and a remainder is dropped: 10 bytes give 2 values. Each is read in the
  // machine's byte order, memcpy allowing any alignment.
  const int32_t n = byteCount / 4;
  SetCount(n);
  const auto* p = static_cast<const uint8_t*>(src);
  TListSlot* s = Slots();
  for (int32_t i = 0; i < n; ++i) {
    int32_t v;
    std::memcpy(&v, p + 4 * i, 4);
    s[i] = v;
  }
}

void TQuickList::InsertSpace(int32_t index, int32_t n) {
  if (n <= 0) return;
  const int32_t old = Count_;
  SetCount(Count_ + n);
  TListSlot* s = Slots();
  // Opens a gap of N slots at Index; the gap keeps whatever the slots held.
  std::memmove(s + index + n, s + index, sizeof(TListSlot) * static_cast<size_t>(old - index));
}

void TQuickList::DeleteRange(int32_t index, int32_t n) {
  if (n <= 0) return;
  TListSlot* s = Slots();
  std::memmove(s + index, s + index + n, sizeof(TListSlot) * static_cast<size_t>(Count_ - index - n));
  SetCount(Count_ - n);
}

void TQuickList::Sort(TIndexCompareEvent compare, void* context) {
  // The callback and its context are wrapped into the comparison SortWith takes.
  SortWith([&](const TQuickList& list, int32_t a, int32_t b) { return compare(context, list, a, b); });
}

void TQuickList::SortByValue() {
  SortWith([](const TQuickList& list, int32_t a, int32_t b) {
    const TListSlot x = list.GetValue(a), y = list.GetValue(b);
    // Ascending, answering -1, 0 or 1.
    return x < y ? -1 : (x > y ? 1 : 0);
  });
}

void TQuickList::Clear() {
  Count_ = 0;
  // The count goes first, so the block can be freed with nothing in it.
  Grow(0);
}

void TQuickList::FreeMemItems() {
  // Each item is passed to free as a pointer, last to first. The list's own block stays.
  for (int32_t i = Count_ - 1; i >= 0; --i) std::free(GetItem(i));
  Count_ = 0;
}

void TQuickList::FreeMemItemsAndSelf(TQuickList*& list) {
  // A null list does nothing; otherwise the caller's pointer is set to null after the delete.
  if (!list) return;
  list->FreeMemItems();
  delete list;
  list = nullptr;
}
