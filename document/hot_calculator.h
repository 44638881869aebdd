// The hot calculator: evaluates an arithmetic expression written in the text (8-bit, ANSI code
// page) in 80-bit extended precision, formats its value under the calculator settings, and the
// document routine that calculates a range of the text (alone or as one line of a block sum).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "document/text_position.h"

class TDocument;
class TOperation;
struct TDocUpdateInfo;

// Function codes 0..93: 0 is the plain bracket (the empty name), 1..93 the functions, compared
// without regard to case; the constants Pi (0) and E (1).
inline constexpr int CalculatorFunctionCount = 94;
extern const std::array<const char*, CalculatorFunctionCount> CalculatorFunctionNames;
extern const std::array<const char*, 2> CalculatorConstantNames;

// The input: a piece of text, no terminating zero needed.
struct TExpressionText {
  const char* Text = nullptr;
  int32_t Length = 0;
};

struct TExpressionEvaluationResult {
  bool Success = false;
  long double Value = 0;
  bool IsText = false;  // the result is Text (DecToHex and the like), not a number
  std::string Text;
  // The part of the expression an error refers to, as offsets from its start.
  int32_t ErrorStart = 0, ErrorEnd = 0;
  // The error's message number (6920 .. 7240) and its own text, as the error box shows it.
  int32_t ErrorMessage = 0;
  std::string ErrorText;
};

// Evaluates Expr. A failure is shown as error box 6900 (through the dialog services) with the
// error's text, except with Autodetect (the caller is only trying candidates).
// The decimal separator is the document environment's.
TExpressionEvaluationResult EvaluateExpression(const TExpressionText& expr, bool autodetect);
TExpressionEvaluationResult EvaluateExpression(std::string_view expr, bool autodetect);

// The text of a numeric result under DigitsBeforePoint / DigitsAfterPoint (the options' values when
// not given) and the document environment's decimal separator.
std::string FormatExpressionValue(long double value);
std::string FormatExpressionValue(long double value, int32_t digitsBeforePoint, int32_t digitsAfterPoint,
                                  char decimalSeparator);

// Calculate over a range of the text (cut to its first paragraph). InBlock: one line of a block
// sum, so the result goes nowhere and the caller adds Value up. On failure the evaluator has shown
// its error and the erroneous part is selected at once (the window shows it even when the
// operation records nothing). An empty range looks for an expression around the caret instead.
struct TCalculationResult {
  long double Value = 0;
  bool Success = false;
};
TCalculationResult Calculate(TDocument& doc, const TTextRange& range, bool inBlock, TDocUpdateInfo& update,
                             TOperation* op);
