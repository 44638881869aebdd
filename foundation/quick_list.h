// TQuickList: a growable array of pointer-sized slots holding object pointers or plain integers.
// The first two slots live inside the object, so most small lists never allocate. The list never
// owns its items: only the Free* operations destroy them, always from the last to the first.
// No operation checks its indexes: callers pass valid ones.
#pragma once
#include <cstdint>
#include <cstdlib>

using TListSlot = std::intptr_t;

class TQuickList {
 public:
  TQuickList() = default;
  TQuickList(const TQuickList&) = delete;
  TQuickList& operator=(const TQuickList&) = delete;
  // Moving carries the inline slots along, so the moved-to list never points into the old one.
  TQuickList(TQuickList&& other) noexcept;
  TQuickList& operator=(TQuickList&& other) noexcept;
  ~TQuickList();

  int32_t GetCount() const { return Count_; }
  int32_t GetCapacity() const { return Capacity_; }

  // Grows the storage only beyond Capacity, never shrinks; new slots keep stale values.
  TQuickList& SetCount(int32_t newCount);

  void* GetItem(int32_t index) const { return reinterpret_cast<void*>(Slots()[index]); }
  void SetItem(int32_t index, void* item) { Slots()[index] = reinterpret_cast<TListSlot>(item); }
  TListSlot GetValue(int32_t index) const { return Slots()[index]; }
  void SetValue(int32_t index, TListSlot value) { Slots()[index] = value; }
  template <class T>
  T* Get(int32_t index) const {
    return static_cast<T*>(GetItem(index));
  }

  void Add(void* item) { AddValue(reinterpret_cast<TListSlot>(item)); }
  void AddValue(TListSlot value);
  void Insert(int32_t index, void* item) { InsertValue(index, reinterpret_cast<TListSlot>(item)); }
  void InsertValue(int32_t index, TListSlot value);
  void Delete(int32_t index);
  void Remove(void* item);
  void Exchange(int32_t index1, int32_t index2);
  void Move(int32_t curIndex, int32_t newIndex);
  // Index of the LAST slot equal to the item (searching from the end); -1 when absent.
  int32_t IndexOf(const void* item) const { return IndexOfValue(reinterpret_cast<TListSlot>(item)); }
  int32_t IndexOfValue(TListSlot value) const;
  bool Contains(const void* item) const { return IndexOf(item) != -1; }
  // Binary search in a list sorted ascending by signed slot value; -1 when absent.
  int32_t IndexOfSorted(TListSlot value) const;
  void Assign(const TQuickList& source);
  // Loads ByteCount / 4 little-endian 32-bit values (id tables from resources), sign-extended.
  void AssignFromBuffer(const void* src, int32_t byteCount);
  void InsertSpace(int32_t index, int32_t n);
  void DeleteRange(int32_t index, int32_t n);

  // Compare(sender, i, j) < 0 / 0 / > 0; the list is passed as the sender.
  using TIndexCompareEvent = int (*)(void* context, const TQuickList& sender, int32_t index1, int32_t index2);
  void Sort(TIndexCompareEvent compare, void* context = nullptr);
  template <class Cmp>
  void SortWith(Cmp&& compare);
  void SortByValue();

  // Count 0 and the storage released; items not freed.
  void Clear();

  // Destroy objects through their own (virtual) destructors; T is their common base.
  template <class T>
  void FreeAndDelete(int32_t index) {
    delete Get<T>(index);
    Delete(index);
  }
  template <class T>
  void FreeItems() {
    for (int32_t i = Count_ - 1; i >= 0; --i) delete Get<T>(i);
    Count_ = 0;
  }
  // For lists whose items all have one class T.
  template <class T>
  void FreeSameClassItems() {
    FreeItems<T>();
  }
  template <class T>
  void FreeSameClassRange(int32_t index, int32_t n) {
    if (n <= 0) return;
    for (int32_t i = index + n - 1; i >= index; --i) delete Get<T>(i);
    DeleteRange(index, n);
  }
  template <class T>
  static void FreeItemsAndSelf(TQuickList*& list) {
    if (!list) return;
    list->FreeItems<T>();
    delete list;
    list = nullptr;
  }
  template <class T>
  static void FreeSameClassItemsAndSelf(TQuickList*& list) {
    FreeItemsAndSelf<T>(list);
  }
  // Items are raw blocks from malloc.
  void FreeMemItems();
  static void FreeMemItemsAndSelf(TQuickList*& list);

 private:
  TListSlot* Slots() { return Capacity_ <= 2 ? InlineItems_ : Heap_; }
  const TListSlot* Slots() const { return Capacity_ <= 2 ? InlineItems_ : Heap_; }
  void Grow(int32_t requested);

  int32_t Count_ = 0;
  int32_t Capacity_ = 0;
  TListSlot InlineItems_[2] = {0, 0};
  TListSlot* Heap_ = nullptr;  // used while Capacity >= 3
};

// Sorts the items Lo..Hi of any indexable collection, touching it only through Compare(i, j) and
// Swap(i, j). Not stable. The pivot is an index that follows its item through the swaps.
template <class Cmp, class Swp>
void QuickSortIndexed(int32_t lo, int32_t hi, Cmp&& compare, Swp&& swap) {
  while (true) {
    if (lo + 1 == hi) {
      if (compare(lo, hi) > 0) swap(lo, hi);
      return;
    }
    if (lo >= hi) return;
    int32_t i = lo, j = hi;
    int32_t pivot = lo + (hi - lo) / 2;
    do {
      while (compare(i, pivot) < 0) ++i;
      while (compare(j, pivot) > 0) --j;
      if (i <= j) {
        if (i != j) {
          if (i == pivot)
            pivot = j;
          else if (j == pivot)
            pivot = i;
          swap(i, j);
        }
        ++i;
        --j;
      }
    } while (j >= i);
    // The smaller part first by recursion; the larger one by looping keeps the depth logarithmic.
    if ((j - lo) < (hi - i)) {
      QuickSortIndexed(lo, j, compare, swap);
      lo = i;
    } else {
      QuickSortIndexed(i, hi, compare, swap);
      hi = j;
    }
  }
}

template <class Cmp>
void TQuickList::SortWith(Cmp&& compare) {
  if (Count_ < 2) return;
  QuickSortIndexed(
      0, Count_ - 1, [&](int32_t a, int32_t b) { return compare(*this, a, b); },
      [&](int32_t a, int32_t b) { Exchange(a, b); });
}
