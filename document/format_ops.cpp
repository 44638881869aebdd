// Not built yet: each routine records nothing, so its operation is dropped.
#include "document/format_ops.h"

void ChangePageParams(TDocument& doc, const TPageParams& params, TDocUpdateInfo& update, TOperation* op) {}
void FormatParagraphs(TDocument& doc, const TTextRange& range, const TParFormatAttrs& delta, TDocUpdateInfo& update,
                      TOperation* op) {}
void FormatText(TDocument& doc, const TTextRange& range, const TCharFormatAttrs& delta, uint8_t flags,
                TDocUpdateInfo& update, TOperation* op) {}
void StepCharAttribute(TDocument& doc, const TTextRange& range, int32_t slot, int32_t step, TDocUpdateInfo& update,
                       TOperation* op) {}
void FormatBrush(TDocument& doc, const TCharFormatAttrs& charFormat, const TParFormatAttrs& parFormat,
                 TDocUpdateInfo& update, TOperation* op) {}
void ShrinkPageCount(TDocument& doc, TDocUpdateInfo& update, TOperation* op) {}
void FormatTabs(TDocument& doc, const TFormatTabsParams& change, TDocUpdateInfo& update, TOperation* op) {}
void StepIndents(TDocument& doc, const TTextRange& range, uint8_t mode, int32_t step, TDocUpdateInfo& update,
                 TOperation* op) {}
void ChangeDefLangCoding(TDocument& doc, int32_t language, TDocUpdateInfo& update, TOperation* op) {}
