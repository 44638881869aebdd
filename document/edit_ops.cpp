// Not built yet: each routine records nothing, so its operation is dropped.
#include "document/edit_ops.h"

void InsertTextAt(TDocument& doc, std::string_view text, TParPoint at, uint8_t flags, int32_t parMarkCount,
                  TDocUpdateInfo& update, TOperation* op) {}
void InsertPlainTextAt(TDocument& doc, std::string_view text, TParPoint at, uint8_t flags, TDocUpdateInfo& update,
                       TOperation* op) {}
void DeleteRange(TDocument& doc, TParPoint start, TParPoint end, uint8_t flags, TDocUpdateInfo& update,
                 TOperation* op) {}
void ReplaceRangeTagged(TDocument& doc, TParPoint start, TParPoint end, uint8_t flags, int32_t parMarkCount,
                        std::string_view text, TDocUpdateInfo& update, TOperation* op) {}
void ReplaceRange(TDocument& doc, TParPoint start, TParPoint end, uint8_t flags, std::string_view text,
                  TDocUpdateInfo& update, TOperation* op) {}
void InsertText(TDocument& doc, std::string_view text, int32_t parMarkCount, uint8_t flags, TDocUpdateInfo& update,
                TOperation* op) {}
void TypeText(TDocument& doc, std::string_view text, uint8_t flags, TDocUpdateInfo& update, TOperation* op) {}
