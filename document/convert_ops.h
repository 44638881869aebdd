// The routines of text conversions (case, keyboard layouts, character sets, code pages) and of
// calculating an expression in the text, with the convention of document/format_ops.h.
#pragma once
#include <cstdint>
#include <optional>

#include "document/operations.h"

void ConvertText(TDocument& doc, uint8_t mode, const TTextRange& range, const std::optional<TConversionParams>& params,
                 uint8_t flags, TDocUpdateInfo& update, TOperation* op);
void CalculateExpression(TDocument& doc, const TTextRange& range, TDocUpdateInfo& update, TOperation* op);
