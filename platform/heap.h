// Keeping the C library's heap from handing memory back to the system while a burst of large,
// short-lived allocations runs (a print job's page buffers); afterwards the held memory goes back.
#pragma once

// While one of these lives, freed blocks stay in the heap and large blocks come from it, not from
// fresh mappings: growing and shrinking the heap through the kernel for every page costs more
// than the work on the page. Scopes nest; the last one to end restores the defaults and trims.
class THeapRetentionScope {
 public:
  THeapRetentionScope();
  ~THeapRetentionScope();
  THeapRetentionScope(const THeapRetentionScope&) = delete;
  THeapRetentionScope& operator=(const THeapRetentionScope&) = delete;
};
