// Not built yet: each routine records nothing, so its operation is dropped.
#include "document/block_ops.h"

void FormatRectBlock(TDocument& doc, const TBlockSelection& block, const TCharFormatAttrs& delta,
                     TDocUpdateInfo& update, TOperation* op) {}
void DeleteRectBlock(TDocument& doc, const TBlockSelection& block, TDocUpdateInfo& update, TOperation* op) {}
void CalculateRectBlock(TDocument& doc, const TBlockSelection& block, TDocUpdateInfo& update, TOperation* op) {}
void DragText(TDocument& doc, TParPoint start, TParPoint end, TParPoint target, uint8_t flags,
              TDocUpdateInfo& update, TOperation* op) {}
void DuplicateText(TDocument& doc, TParPoint start, TParPoint end, TParPoint target, uint8_t flags,
                   TDocUpdateInfo& update, TOperation* op) {}
void JoinParagraphs(TDocument& doc, int32_t first, int32_t last, TDocUpdateInfo& update, TOperation* op) {}
void SplitParagraphs(TDocument& doc, int32_t first, int32_t last, TDocUpdateInfo& update, TOperation* op) {}
void ClickTypeFormatting(TDocument& doc, const TClickTypePlan& plan, TDocUpdateInfo& update, TOperation* op) {}
