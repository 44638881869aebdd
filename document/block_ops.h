// The routines of rectangular blocks, moving and duplicating text, joining, splitting and sorting
// paragraphs and Click & Type, with the convention of document/format_ops.h.
#pragma once
#include <cstdint>

#include "document/operations.h"

void FormatRectBlock(TDocument& doc, const TBlockSelection& block, const TCharFormatAttrs& delta,
                     TDocUpdateInfo& update, TOperation* op);
void DeleteRectBlock(TDocument& doc, const TBlockSelection& block, TDocUpdateInfo& update, TOperation* op);
// The block's lines into Holder, each line's span followed by a paragraph end; false when a span
// could not be copied.
bool CopyRectBlock(TDocument& doc, const TBlockSelection& block, TDocument& holder);
// The block on the clipboard as text of one paragraph per line with the rectangular marker;
// message 460 when that fails.
void CopyRectBlockToClipboard(TDocument& doc, const TBlockSelection& block);
// The numbers of the block's lines added up, the sum put on the clipboard; the text is not changed.
void CalculateRectBlock(TDocument& doc, const TBlockSelection& block, TDocUpdateInfo& update, TOperation* op);
void DragText(TDocument& doc, TParPoint start, TParPoint end, TParPoint target, TEditFlags flags,
              TDocUpdateInfo& update, TOperation* op);
void DuplicateText(TDocument& doc, TParPoint start, TParPoint end, TParPoint target, TEditFlags flags,
                   TDocUpdateInfo& update, TOperation* op);
void JoinParagraphs(TDocument& doc, int32_t first, int32_t last, TDocUpdateInfo& update, TOperation* op);
void SplitParagraphs(TDocument& doc, int32_t first, int32_t last, TDocUpdateInfo& update, TOperation* op);
void SortParagraphs(TDocument& doc, int32_t first, int32_t last, bool descending, TDocUpdateInfo& update,
                    TOperation* op);
void ClickTypeFormatting(TDocument& doc, const TClickTypePlan& plan, TDocUpdateInfo& update, TOperation* op);
// The caret to where the last done operation left it; with every operation undone, to where the
// first one began; with no history it stays. The selection is dropped.
void GoToLastEditPosition(TDocument& doc);
