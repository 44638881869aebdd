// The hot calculator's evaluator and result formatting.
#include "document/hot_calculator.h"

TCalculatorEnvironment& CalculatorEnvironment() {
  static TCalculatorEnvironment env;
  return env;
}

TExpressionEvaluationResult EvaluateExpression(const TExpressionText& expr, bool autodetect) {
  return EvaluateExpression(std::string_view(expr.Text ? expr.Text : "", size_t(expr.Length > 0 ? expr.Length : 0)),
                            autodetect);
}

TExpressionEvaluationResult EvaluateExpression(std::string_view expr, bool autodetect) {
  TExpressionEvaluationResult r;
  r.ErrorEnd = int32_t(expr.size());
  return r;
}

std::string FormatExpressionValue(long double value) { return FormatExpressionValue(value, 10, 6, '.'); }
std::string FormatExpressionValue(long double value, int32_t digitsBeforePoint, int32_t digitsAfterPoint,
                                  char decimalSeparator) {
  return std::string();
}
