// Not built yet: each routine records nothing, so its operation is dropped.
#include "document/convert_ops.h"

#include "document/hot_calculator.h"

void ConvertText(TDocument& doc, uint8_t mode, const TTextRange& range, const std::optional<TConversionParams>& params,
                 uint8_t flags, TDocUpdateInfo& update, TOperation* op) {}
void CalculateExpression(TDocument& doc, const TTextRange& range, TDocUpdateInfo& update, TOperation* op) {}

TCalculationResult Calculate(TDocument& doc, const TTextRange& range, bool inBlock, TDocUpdateInfo& update,
                             TOperation* op) {
  return {};
}
