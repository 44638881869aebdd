/*
 * Combines the update records that successive steps report and chooses the paragraph and page
 * where repagination starts. SetRepaginateFrom reads paragraph formats, placed lines and the page
 * count from the document, so it must run while the paragraph's lines still point at their pages.
 */
#include "document/update_info.h"

#include <algorithm>

#include "document/document.h"
#include "document/pages.h"
#include "document/paragraph.h"

void MergeUpdateInfo(TDocUpdateInfo& target, const TDocUpdateInfo& source) {
  // Once either record asks for a full repaint, both repagination fields are cleared, because a
  // full repaint already lays out every page.
  target.FullRepaint = (target.FullRepaint || source.FullRepaint) ? 1 : 0;
  if (target.FullRepaint) {
    target.RepaginateFromPar = ValueNotSet;
    target.RepaginateFromPage = ValueNotSet;
  } else if (source.Repaginates() &&
             (!target.Repaginates() || target.RepaginateFromPar > source.RepaginateFromPar)) {
    // The earliest paragraph wins. Example: target from paragraph 7 and source from paragraph 3
    // gives 3, with the page taken from the same record as the paragraph.
    target.RepaginateFromPar = source.RepaginateFromPar;
    target.RepaginateFromPage = source.RepaginateFromPage;
  }
  target.SelStartPar = source.SelStartPar;
  target.SelStartPos = source.SelStartPos;
  target.SelEndPar = source.SelEndPar;
  target.SelEndPos = source.SelEndPos;
  target.CaretPar = source.CaretPar;
  target.CaretPos = source.CaretPos;
  target.CaretLine = source.CaretLine;
}

void SetRepaginateFrom(const TDocument& doc, TDocUpdateInfo& update, int32_t par) {
  // Cleared first, so every early return below leaves a record that does not repaginate.
  update.RepaginateFromPar = ValueNotSet;
  update.RepaginateFromPage = ValueNotSet;
  const int32_t count = doc.GetParagraphCount();
  if (count == 0) return;
  // An out-of-range Par is clamped to a paragraph that exists: -5 becomes 0, and 99 in 10
  // paragraphs becomes 9.
  par = std::clamp(par, 0, count - 1);
  auto keepsWithNext = [&](int32_t i) {
    const int32_t v = doc.GetParagraph(i)->Format[paKeepWithNext];
    return v != ValueNotSet && v != 0;
  };
  while (par > 0 && keepsWithNext(par - 1)) --par;
  const TParagraph& p = *doc.GetParagraph(par);
  if (!p.HasPlacedLines()) return;
  // The line's page may be one a later step has freed; the last page there is stands in for it.
  const int32_t pages = doc.GetPageCount();
  if (pages == 0) return;
  update.RepaginateFromPar = par;
  // Clamped to the last page that exists.
  update.RepaginateFromPage = std::clamp(p.GetLine(0)->Page->Index, 0, pages - 1);
}
