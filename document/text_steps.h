// The steps that reorder paragraphs and change a picture's geometry. Like every step, each run
// performs its change and leaves the step ready to perform the inverse on the next run.
#pragma once
#include <cstdint>

#include "foundation/quick_list.h"
#include "document/operations.h"
#include "document/undo.h"
#include "document/value_not_set.h"

// Sorts paragraphs First..Last by their plain texts in the system's collation (the first run) and
// records the exchanges made, which later runs replay; the list is reversed after every run so
// that the next replay undoes the permutation.
class TSortParsOperation : public TSelfInvertingOperation {
 public:
  TSortParsOperation(TDocument& doc, int32_t first, int32_t last, bool descending);
  int32_t GetMemorySize() const override;

  int32_t FirstChanged = ValueNotSet;
  TQuickList Swaps;  // paragraph indices, two per exchange
  int32_t First, Last;
  bool Descending;
  bool Done = false;

 protected:
  void Run(TDocUpdateInfo& update) override;

 private:
  void Exchange(int32_t a, int32_t b);
};

// A picture's or object's size and scales, exchanged with the saved ones at every run.
class TFormatObjectOperation : public TSelfInvertingOperation {
 public:
  // Geometry: what the object gets on the first run.
  TFormatObjectOperation(TDocument& doc, int32_t objectId, int32_t paragraph, const TObjectGeometry& geometry);
  int32_t GetMemorySize() const override { return int32_t(sizeof(*this)); }

  int32_t ObjectId;  // the object manager's id (the value of the object's tag)
  TObjectGeometry Saved;
  int32_t Paragraph;

 protected:
  void Run(TDocUpdateInfo& update) override;
};

// The order of two paragraphs' whole plain texts (marks included): the system's collation, and
// where it sees no difference the shorter text first, then the byte order, so that the order
// is total and a sort gives the same result every time.
int CompareParagraphTexts(const class TParagraph& a, const class TParagraph& b);
