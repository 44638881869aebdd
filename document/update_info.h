// The record in which every change reports what must be laid out, repaginated, repainted and
// selected afterwards, and the rules for merging the records of several steps.
#pragma once
#include <cstdint>

#include "document/value_not_set.h"

class TDocument;

struct TDocUpdateInfo {
  uint8_t FullRepaint = 0;                  // repaginate everything, repaint the whole view
  int32_t RepaginateFromPar = ValueNotSet;  // first paragraph whose placement changed
  int32_t RepaginateFromPage = ValueNotSet; // page that paragraph's first line lay on
  int32_t SelStartPar = ValueNotSet;        // ValueNotSet: leave the selection alone
  int32_t SelStartPos = ValueNotSet;
  int32_t SelEndPar = 0, SelEndPos = 0;
  int32_t CaretPar = 0, CaretPos = 0, CaretLine = 0;  // CaretLine is the caret's line hint

  bool Repaginates() const { return RepaginateFromPar != ValueNotSet; }
  bool HasSelection() const { return SelStartPar != ValueNotSet; }
};

inline constexpr TDocUpdateInfo EmptyDocUpdateInfo{};

// A line queued for repainting by a fast layout path.
struct TParLineRepaintInfo {
  int32_t Par = 0;
  int32_t Line = 0;
  bool operator==(const TParLineRepaintInfo&) const = default;
};

// Folds Source (a later step) into Target: a full repaint absorbs any repagination, the earliest
// repaginated paragraph wins, and the caret and selection come from the later step.
void MergeUpdateInfo(TDocUpdateInfo& target, const TDocUpdateInfo& source);

// Marks Update to repaginate from paragraph Par, or from the start of the keep-with-next chain it
// ends; nothing when that paragraph has no lines on a page. The page is always one that exists.
void SetRepaginateFrom(const TDocument& doc, TDocUpdateInfo& update, int32_t par);
