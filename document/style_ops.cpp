// Not built yet: each routine records nothing, so its operation is dropped.
#include "document/format_ops.h"

void ResetFormat(TDocument& doc, const TTextRange& range, bool charFormat, TDocUpdateInfo& update, TOperation* op) {}
void ApplyStyle(TDocument& doc, const TTextRange& range, int32_t styleIndex, bool withCharFormat,
                TDocUpdateInfo& update, TOperation* op) {}
void FormatStyleList(TDocument& doc, const TTextRange& range, std::shared_ptr<TFormatStyleListInfo> info,
                     TDocUpdateInfo& update, TOperation* op) {}
void UpdateStyle(TDocument& doc, TDocUpdateInfo& update, TOperation* op) {}
bool FormatStyleListCarriesNewList(const TFormatStyleListInfo* info) { return false; }
