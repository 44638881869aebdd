// The routines behind the formatting operations: page setup, character and paragraph formats,
// stepped sizes, the format brush, tabs, indents, styles, picture geometry and the default
// language. Each adds its steps to Op (a null Op: the change is made without being recorded) and
// fills Update, which arrives as EmptyDocUpdateInfo.
#pragma once
#include <cstdint>
#include <memory>

#include "document/operations.h"

void ChangePageParams(TDocument& doc, const TPageParams& params, TDocUpdateInfo& update, TOperation* op);
void FormatParagraphs(TDocument& doc, const TTextRange& range, const TParFormatAttrs& delta, TDocUpdateInfo& update,
                      TOperation* op);
// Flags bit 0: clear the selection afterwards.
void FormatText(TDocument& doc, const TTextRange& range, const TCharFormatAttrs& delta, TFormatTextFlags flags,
                TDocUpdateInfo& update, TOperation* op);
void StepCharAttribute(TDocument& doc, const TTextRange& range, TCharAttr slot, int32_t step, TDocUpdateInfo& update,
                       TOperation* op);
// The set slots of Delta become the format the next typed text takes; nothing is recorded.
void SetTypingFormat(TDocument& doc, const TCharFormatAttrs& delta);
void FormatBrush(TDocument& doc, const TCharFormatAttrs& charFormat, const TParFormatAttrs& parFormat,
                 TDocUpdateInfo& update, TOperation* op);
void ShrinkPageCount(TDocument& doc, TDocUpdateInfo& update, TOperation* op);
void FormatTabs(TDocument& doc, const TFormatTabsParams& change, TDocUpdateInfo& update, TOperation* op);
void ResetFormat(TDocument& doc, const TTextRange& range, bool charFormat, TDocUpdateInfo& update, TOperation* op);
void StepIndents(TDocument& doc, const TTextRange& range, TStepIndentsMode mode, int32_t step, TDocUpdateInfo& update,
                 TOperation* op);
void ApplyStyle(TDocument& doc, const TTextRange& range, int32_t styleIndex, bool withCharFormat,
                TDocUpdateInfo& update, TOperation* op);
void FormatStyleList(TDocument& doc, const TTextRange& range, std::shared_ptr<TFormatStyleListInfo> info,
                     TDocUpdateInfo& update, TOperation* op);
void UpdateStyle(TDocument& doc, TDocUpdateInfo& update, TOperation* op);
void FormatPicture(TDocument& doc, TParPoint at, const TObjectGeometry& geometry, TDocUpdateInfo& update,
                   TOperation* op);
void ChangeDefLangCoding(TDocument& doc, int32_t language, TDocUpdateInfo& update, TOperation* op);
// Whether a style-list change brings a new style list (its caption differs from applying a style).
bool FormatStyleListCarriesNewList(const TFormatStyleListInfo* info);
