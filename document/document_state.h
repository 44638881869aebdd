// The 56 state bits of a document, through which other parts suspend or redirect its behaviour.
#pragma once
#include <bitset>
#include <cstdint>
#include <initializer_list>

enum TDocState : uint8_t {
  dsCreating = 0,
  dsOpenedAsCopy = 1,
  dsReadOnly = 2,
  dsPrinting = 3,
  dsSampleDrawing = 4,
  dsShowSpecialSymbols = 5,
  dsScrollBarsPending = 6,
  dsCaretTracking = 7,
  dsFreezeScroll = 8,
  dsDeferViewRepaint = 9,
  dsNoZoomRepaint = 10,
  dsNoObjectSelect = 11,
  dsPaginating = 12,
  dsNoView = 13,
  dsJustLoaded = 14,
  dsPaginationSuspended = 15,
  dsNoProgress = 16,
  dsPaginatedToEnd = 17,
  dsPaginationPending = 18,
  dsTypingFormatPending = 19,
  dsKeepCaretFormat = 20,
  dsPainting = 21,
  dsRepaintAgain = 22,
  dsKeepCaretShape = 23,
  dsNoScrollToCaret = 24,
  dsClickTypeDone = 25,
  dsTypingScroll = 26,
  dsUndoRedo = 27,
  dsKeepDeletedObjects = 28,
  dsLangFromClipboard = 29,
  dsLangSystemDefault = 30,
  dsLangKeep = 31,
  dsNewDocument = 32,
  dsOfferProperties = 33,
  dsOpening = 34,
  dsDataLost = 35,
  dsSaveFormatAsked = 36,
  dsHeadless = 37,
  dsWholeDocument = 38,
  dsRestoredFromSafeCopy = 39,
  dsAutosaveExists = 40,
  dsAutosaveEncrypted = 41,
  dsChangedSinceAutosave = 42,
  dsAutosaving = 43,
  dsSaving = 44,
  dsClippyBank = 45,
  dsNoCopyQuestion = 46,
  dsNoFormatQuestion = 47,
  dsPicturesAtOnce = 48,
  dsOperationCommitted = 49,
  dsNoOverwrite = 50,
  dsFreeFormOnDestroy = 51,
  // A reader, or an insertion of Unicode text, put characters that no code page holds in as a
  // fallback ("?"); pasting says so.
  dsCharsReplaced = 52,
};

constexpr int DocStateBitCount = 56;

// A set of state bits (also used for the sets passed to IncludeStates / ExcludeStates).
class TDocStates {
 public:
  TDocStates() = default;
  TDocStates(std::initializer_list<int> bits) {
    for (int b : bits) Include(b);
  }
  bool Has(int bit) const { return bit >= 0 && bit < DocStateBitCount && Bits_.test(static_cast<size_t>(bit)); }
  void Include(int bit) {
    if (bit >= 0 && bit < DocStateBitCount) Bits_.set(static_cast<size_t>(bit));
  }
  void Exclude(int bit) {
    if (bit >= 0 && bit < DocStateBitCount) Bits_.reset(static_cast<size_t>(bit));
  }
  void Set(int bit, bool on) { on ? Include(bit) : Exclude(bit); }
  TDocStates operator+(const TDocStates& o) const { return TDocStates(Bits_ | o.Bits_); }
  TDocStates operator-(const TDocStates& o) const { return TDocStates(Bits_ & ~o.Bits_); }
  bool operator==(const TDocStates&) const = default;
  bool Empty() const { return Bits_.none(); }

 private:
  explicit TDocStates(std::bitset<DocStateBitCount> b) : Bits_(b) {}
  std::bitset<DocStateBitCount> Bits_;
};
