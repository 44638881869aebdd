// Not built yet: each routine records nothing, so its operation is dropped.
#include "document/block_ops.h"
#include "document/format_ops.h"

void FormatPicture(TDocument& doc, TParPoint at, const TObjectGeometry& geometry, TDocUpdateInfo& update,
                   TOperation* op) {}
void SortParagraphs(TDocument& doc, int32_t first, int32_t last, bool descending, TDocUpdateInfo& update,
                    TOperation* op) {}
