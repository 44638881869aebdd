// The hot calculator's evaluator and result formatting.
//
// The evaluator splits a piece of the expression at its lowest-precedence operators outside
// brackets and evaluates every operand by recursion. Pieces are offsets into the one expression
// text, so every error can name the part it refers to.
#include "document/hot_calculator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "foundation/dialog_services.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "foundation/text_utils.h"
#include "document/document.h"

// Position i holds the name of function code i, and entry 0, the empty name, matches a bracket
// with nothing before it. FunctionCall compares names without regard to case and takes the first
// match, so "tan" and "tg" are separate codes that ApplyFunction treats alike.
const std::array<const char*, CalculatorFunctionCount> CalculatorFunctionNames = {
    "",            "cos",          "sin",          "tan",           "tg",            "cotan",      "ctg",
    "arccos",      "arcsin",       "arctan",       "arctg",         "cosh",          "sinh",       "tanh",
    "tgh",         "arccosh",      "arcsinh",      "arctanh",       "arctgh",        "ln",         "lg",
    "logb",        "exp",          "sqrt",         "abs",           "trunc",         "round",      "frac",
    "DegToRad",    "RadToDeg",     "BinToDec",     "OctToDec",      "HexToDec",      "RomanToArabic",
    "DecToBin",    "DecToOct",     "DecToHex",     "ArabicToRoman", "CmToInch",      "CmToFoot",   "CmToYard",
    "CmToMetre",   "InchToCm",     "InchToFoot",   "InchToYard",    "InchToMetre",   "FootToCm",   "FootToInch",
    "FootToYard",  "FootToMetre",  "YardToCm",     "YardToInch",    "YardToFoot",    "YardToMetre", "YardToKm",
    "YardToMile",  "MetreToCm",    "MetreToInch",  "MetreToFoot",   "MetreToYard",   "MetreToKm",  "MetreToMile",
    "KmToYard",    "KmToMetre",    "KmToMile",     "MileToYard",    "MileToMetre",   "MileToKm",   "GramToOunce",
    "GramToPound", "GramToKg",     "OunceToGram",  "OunceToPound",  "OunceToKg",     "PoundToGram", "PoundToOunce",
    "PoundToKg",   "PoundToTonne", "KgToGram",     "KgToOunce",     "KgToPound",     "KgToTonne",  "TonneToPound",
    "TonneToKg",   "PintToLitre",  "PintToGallon", "LitreToPint",   "LitreToGallon", "GallonToPint",
    "GallonToLitre", "FahrToCels", "CelsToFahr",   "AcreToHect",    "HectToAcre",
};
// Index 0 is pi and 1 is e; NameOrNumber compares without regard to case, so "PI" and "e" work
// too.
const std::array<const char*, 2> CalculatorConstantNames = {"Pi", "E"};

namespace {

// Message numbers of the evaluator's errors.
constexpr int32_t MsgArgumentRange = msgArgumentMustBeIn;
constexpr int32_t MsgArgumentInteger = msgArgumentMustBeInteger;
constexpr int32_t MsgArgumentPositiveInteger = msgArgumentMustBePositive;
constexpr int32_t MsgInvalidLiteral = msgIsNotValidConstant;
constexpr int32_t MsgNotationNames = msgBinary;  // + 20 per notation: binary, octal, hexadecimal, roman
constexpr int32_t MsgTextFunctionNested = msgFunctionCannotBeUsed;

// Deeper bracket nesting than this is refused before evaluating, so that the recursion (and the
// rescanning of long pieces at every level) stays bounded; the depth limit below is the net under
// it for nesting without brackets.
constexpr int MaxBracketNesting = 200;
// Every recursive Evaluate call, through Operand and FunctionCall as well, passes depth + 1, so
// this bounds the call chain whatever the shape of the text.
constexpr int MaxEvaluationDepth = 1000;

// DecToBin, DecToOct, DecToHex convert their argument to int32_t only inside this interval; trunc
// and round are held to the same interval.
constexpr long double Int32Low = -2147483648.0L, Int32High = 2147483647.0L;
constexpr const char* Int32Interval = "[-2147483648, 2147483647]";

// Codes equal positions in CalculatorFunctionNames; from fcFirstUnit on they are unit conversions,
// of which fcFahrToCels and fcCelsToFahr are computed by formula rather than by a factor.
enum TFunctionCode : int {
  fcBracket = 0, fcCos, fcSin, fcTan, fcTg, fcCotan, fcCtg, fcArccos, fcArcsin, fcArctan, fcArctg, fcCosh, fcSinh,
  fcTanh, fcTgh, fcArccosh, fcArcsinh, fcArctanh, fcArctgh, fcLn, fcLg, fcLogb, fcExp, fcSqrt, fcAbs, fcTrunc,
  fcRound, fcFrac, fcDegToRad, fcRadToDeg, fcBinToDec, fcOctToDec, fcHexToDec, fcRomanToArabic, fcDecToBin,
  fcDecToOct, fcDecToHex, fcArabicToRoman, fcFirstUnit = 38, fcFahrToCels = 90, fcCelsToFahr = 91,
};

// Factors of the unit conversions 38..93; a negative entry -n stands for multiplying by 1/n.
constexpr long double UnitFactors[] = {
    -2.54L,      -30.48L,     -91.44L,     0.01L,        2.54L,        -12.0L,      -36.0L,      0.0254L,
    30.48L,      12.0L,       -3.0L,       -3.28L,       91.44L,       36.0L,       3.0L,        0.9144L,
    0.0009144L,  -1760.0L,    100.0L,      39.37L,       -0.3048L,     -0.9144L,    0.001L,      -1609.34L,
    1094.0L,     1000.0L,     -1.60934L,   1760.0L,      1609.34L,     1.60934L,    -28.3495L,   -453.592L,
    0.001L,      28.3495L,    0.0625L,     0.0283495L,   453.592L,     16.0L,       0.453592L,   0.000453592L,
    1000.0L,     -0.0283495L, -0.453592L,  0.001L,       -0.000453592L, 1000.0L,    0.568261L,   0.125L,
    -0.568261L,  -4.54609L,   8.0L,        4.54609L,     0.0L,         0.0L,        0.404687L,   -0.404687L,
};
// Ties the factor table to the name table: one factor for each code from fcFirstUnit to the end.
static_assert(std::size(UnitFactors) == CalculatorFunctionCount - fcFirstUnit);

bool IsExpressionBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsExpressionDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsMulOperator(char c) { return c == '*' || c == '/' || c == ':' || c == '\xB7'; }
// Lowers ASCII letters only; every other byte compares exactly.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// A name or constant text as the error messages quote it: at most 64 characters.
std::string CutName(std::string_view s) {
  // Example: a 100-character name is quoted as its first 64 characters and "...", 67 in all.
  if (s.size() <= 64) return std::string(s);
  // GCC 12 sees a read past the std::string built here that cannot happen (a false alarm of its
  // optimiser).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
  return std::string(s.substr(0, 64)) + "...";
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
}

// What an error aborts the evaluation with.
struct TCalcError {
  // Message number, the text shown, and [Start, End) as offsets into the whole expression, which
  // the caller gets back as ErrorStart and ErrorEnd.
  int32_t Message;
  std::string Text;
  int32_t Start, End;
};

class TEvaluator {
 public:
  // Keeps a view only, so the expression text must outlive the evaluator; every position the
  // methods below use is an offset into it.
  explicit TEvaluator(std::string_view expr) : E_(expr) {}

  // Evaluates [s, e) at recursion depth Depth. Postfix comes back 0, 1 when the piece ends in a
  // percentage or 2 when it ends in a factorial, so the operation around it can read a percentage
  // in context.
  long double Evaluate(int32_t s, int32_t e, int depth, int& postfix);

  bool IsText = false;
  std::string Text;

 private:
  // Never returns; EvaluateExpression catches the TCalcError and turns it into the result.
  [[noreturn]] void Fail(int32_t message, std::string text, int32_t s, int32_t e) {
    throw TCalcError{message, std::move(text), s, e};
  }
  [[noreturn]] void Fail(int32_t message, int32_t s, int32_t e) { Fail(message, LoadMsg(message), s, e); }
  [[noreturn]] void FailRange(const char* interval, long double arg, int32_t s, int32_t e) {
    Fail(MsgArgumentRange, FormatMsg(MsgArgumentRange, {interval, double(arg)}), s, e);
  }
  // Infinity and NaN never leave an operation.
  long double Checked(long double v, int32_t s, int32_t e) {
    if (std::isnan(v)) Fail(msgUnknownError, s, e);
    if (std::isinf(v)) Fail(msgOverflow, s, e);
    return v;
  }
  void Trim(int32_t& s, int32_t& e) const {
    while (s < e && IsExpressionBlank(E_[size_t(s)])) ++s;
    while (e > s && IsExpressionBlank(E_[size_t(e - 1)])) --e;
  }
  char At(int32_t i) const { return E_[size_t(i)]; }
  std::string_view Slice(int32_t s, int32_t e) const { return E_.substr(size_t(s), size_t(e - s)); }

  // A "%" operand inside an operation: a hundredth of its value.
  long double Operand(int32_t s, int32_t e, int depth) {
    int postfix = 0;
    const long double v = Evaluate(s, e, depth + 1, postfix);
    // Example: in 200 * 10% the right operand comes back 10 with postfix 1 and is used as 0.1,
    // giving 20.
    return postfix == 1 ? v * 0.01L : v;
  }

  bool TryAdditive(int32_t s, int32_t e, int depth, long double& value);
  bool TryMultiplicative(int32_t s, int32_t e, int depth, long double& value);
  bool TryPower(int32_t s, int32_t e, int depth, long double& value);
  bool TryPostfix(int32_t s, int32_t e, int depth, long double& value, int& postfix);
  long double FunctionCall(int32_t s, int32_t e, int32_t open, int depth, int& postfix);
  long double ApplyFunction(int code, long double x, int32_t s, int32_t e);
  long double Literal(int code, int32_t s, int32_t e);
  long double NameOrNumber(int32_t s, int32_t e);
  bool IsExponentSign(int32_t i, int32_t s, int32_t e) const;
  bool IsOneGroup(int32_t s, int32_t e) const;
  bool IsJuxtaposition(int32_t i, int32_t s, int32_t e, int32_t lastNonBlank) const;

  std::string_view E_;
};

long double TEvaluator::Evaluate(int32_t s, int32_t e, int depth, int& postfix) {
  postfix = 0;
  if (depth > MaxEvaluationDepth) Fail(msgStackOverflow, s, e);
  const int32_t untrimmed = s;
  Trim(s, e);
  // The error span includes the blanks, so in "1+ " the empty operand after "+" is the part
  // marked.
  if (s == e) Fail(msgExpressionExpected, untrimmed, e);
  // One bracketed group has no operator outside its brackets: straight to the bracket (this keeps
  // deeply nested long pieces from being scanned once per operator level).
  if (At(s) == '(' && At(e - 1) == ')' && IsOneGroup(s, e)) return FunctionCall(s, e, s, depth, postfix);
  long double value = 0;
  // Tried from loosest to tightest binding: sums, products, powers, then postfix operators. Each
  // Try returns false when its operator does not occur outside brackets, so the piece falls
  // through to the next level.
  if (TryAdditive(s, e, depth, value)) return value;
  if (TryMultiplicative(s, e, depth, value)) return value;
  if (TryPower(s, e, depth, value)) return value;
  if (TryPostfix(s, e, depth, value, postfix)) return value;
  // A bracket after other text, as in "sin(x)": the first '(' separates the function name from its
  // argument.
  for (int32_t i = s; i < e; ++i)
    if (At(i) == '(') return FunctionCall(s, e, i, depth, postfix);
  // No operator and no bracket: a constant name or a number.
  return NameOrNumber(s, e);
}

// Whether the bracket opened at S closes at E - 1.
bool TEvaluator::IsOneGroup(int32_t s, int32_t e) const {
  // Requires At(s) to be '('. Example: in "(1)+(2)" the depth returns to 0 at index 2, before the
  // end, so this is false; "((1)+2)" closes only at its last character.
  int bracket = 0;
  for (int32_t i = s; i < e - 1; ++i) {
    const char c = At(i);
    if (c == '(') ++bracket;
    else if (c == ')' && --bracket == 0) return false;
  }
  return true;
}

// A sign after the "E" of a number's exponent, as in 1.5E-3.
bool TEvaluator::IsExponentSign(int32_t i, int32_t s, int32_t e) const {
  // Example: in "1.5E-3" the "-" has "E" before it, a digit before that and a digit after it, so
  // TryAdditive does not split there.
  return i - 2 >= s && (At(i - 1) == 'E' || At(i - 1) == 'e') && IsExpressionDigit(At(i - 2)) && i + 1 < e &&
         IsExpressionDigit(At(i + 1));
}

bool TEvaluator::TryAdditive(int32_t s, int32_t e, int depth, long double& value) {
  // A leading sign makes the piece a sum even with no other operator: "-5" evaluates "5" and
  // negates it. The scan starts after the sign so it is not taken for a binary operator.
  const bool leading = At(s) == '+' || At(s) == '-';
  int32_t firstOp = -1;
  int bracket = 0;
  // Only the first operator at bracket depth 0 is found here and the loop below finds the rest, so
  // sums run left to right: "10-2-3" is 5.
  for (int32_t i = leading ? s + 1 : s; i < e; ++i) {
    const char c = At(i);
    if (c == '(') ++bracket;
    else if (c == ')') --bracket;
    else if (bracket == 0 && (c == '+' || c == '-') && !IsExponentSign(i, s, e)) {
      firstOp = i;
      break;
    }
  }
  if (!leading && firstOp < 0) return false;

  const int32_t firstStart = leading ? s + 1 : s;
  int32_t end = firstOp < 0 ? e : firstOp;
  // The first operand has nothing to be a percentage of: "50%" and "-50%" keep their value.
  int postfix = 0;
  long double acc = Evaluate(firstStart, end, depth + 1, postfix);
  // The sign applies before later percentages refer to the total: "-50+10%" gives acc -50, then v
  // = -50 * 10 * 0.01 = -5, so -55.
  if (leading && At(s) == '-') acc = -acc;
  while (end < e) {
    const char op = At(end);
    const int32_t from = end + 1;
    int32_t to = e;
    bracket = 0;
    for (int32_t i = from; i < e; ++i) {
      const char c = At(i);
      if (c == '(') ++bracket;
      else if (c == ')') --bracket;
      else if (bracket == 0 && (c == '+' || c == '-') && !IsExponentSign(i, s, e)) {
        to = i;
        break;
      }
    }
    long double v = Evaluate(from, to, depth + 1, postfix);
    // 200 + 10% is 220: a percentage of what has been added up so far.
    if (postfix == 1) v = acc * v * 0.01L;
    // Each step is checked, and the error span runs from the start of the sum to the end of the
    // operand just added.
    acc = Checked(op == '+' ? acc + v : acc - v, s, to);
    end = to;
  }
  value = acc;
  return true;
}

// Whether the character at I starts an operand multiplied by the one before it (2pi, 2(3), (1)(2)).
bool TEvaluator::IsJuxtaposition(int32_t i, int32_t s, int32_t e, int32_t lastNonBlank) const {
  // Examples: "2pi" and "2 pi" are 2 * pi, "pi 2" is pi * 2, "2e3" is a number, and "sin(x)" is no
  // product, as a letter before '(' is no juxtaposition.
  if (i <= s) return false;
  const char c = At(i), p = At(i - 1);
  if (c == '(' && (IsExpressionDigit(p) || p == ')')) return true;
  if (p == ')' && (IsLetter(c) || IsExpressionDigit(c) || c == '(')) return true;
  if (IsExpressionDigit(p) && IsLetter(c)) {
    // 2e3 and 2E+3 are numbers; 2e alone is 2 times e.
    const bool exponent = (c == 'E' || c == 'e') && i + 1 < e &&
                          (IsExpressionDigit(At(i + 1)) || At(i + 1) == '+' || At(i + 1) == '-');
    return !exponent;
  }
  // P is a blank here, so the character before the gap is taken from LastNonBlank.
  if (IsExpressionBlank(p) && lastNonBlank >= s) {
    const char q = At(lastNonBlank);
    if (IsExpressionDigit(q) && (IsLetter(c) || c == '(')) return true;
    if (IsLetter(q) && (IsLetter(c) || IsExpressionDigit(c))) return true;
  }
  return false;
}

bool TEvaluator::TryMultiplicative(int32_t s, int32_t e, int depth, long double& value) {
  // A leading '*', '/' or ':' acts on the first operand alone: "/4" gives 1 / 4 = 0.25 and "*4"
  // gives 4.
  const char lead = IsMulOperator(At(s)) ? At(s) : 0;
  const int32_t firstStart = lead ? s + 1 : s;
  // Finds the next operator from From: its position and length (0 for juxtaposition), or e.
  auto next = [&](int32_t from, int32_t& len) {
    int bracket = 0;
    int32_t lastNonBlank = -1;
    for (int32_t i = from; i < e; ++i) {
      const char c = At(i);
      // Tested before the bracket count changes, so a '(' that opens a group can itself be a
      // juxtaposition point, as in "2(3)"; the check i > from keeps an operand's own first
      // character from being split off.
      if (bracket == 0) {
        if (IsMulOperator(c)) {
          len = 1;
          return i;
        }
        if (i > from && IsJuxtaposition(i, from, e, lastNonBlank)) {
          len = 0;
          return i;
        }
      }
      if (c == '(') ++bracket;
      else if (c == ')') --bracket;
      if (!IsExpressionBlank(c)) lastNonBlank = i;
    }
    len = 0;
    return e;
  };
  int32_t len = 0;
  int32_t end = next(firstStart, len);
  // No operator and no leading one: not a product.
  if (!lead && end == e) return false;

  long double acc = Operand(firstStart, end, depth);
  if (lead == '/' || lead == ':') {
    // The error marks the zero divisor, not the whole product.
    if (acc == 0) Fail(msgDivisionByZero, firstStart, end);
    acc = Checked(1.0L / acc, s, end);
  }
  while (end < e) {
    // A juxtaposition multiplies and the next operand starts right at it. Products run left to
    // right: "8/2/2" is 2.
    const char op = len ? At(end) : '*';
    const int32_t from = end + len;
    int32_t nextLen = 0;
    const int32_t to = next(from, nextLen);
    const long double v = Operand(from, to, depth);
    if (op == '/' || op == ':') {
      if (v == 0) Fail(msgDivisionByZero, from, to);
      acc = Checked(acc / v, s, to);
    } else {
      acc = Checked(acc * v, s, to);
    }
    end = to;
    len = nextLen;
  }
  value = acc;
  return true;
}

bool TEvaluator::TryPower(int32_t s, int32_t e, int depth, long double& value) {
  // Finds the next '^' at depth 0. Powers run left to right: "2^3^2" is (2^3)^2 = 64.
  auto next = [&](int32_t from) {
    int bracket = 0;
    for (int32_t i = from; i < e; ++i) {
      const char c = At(i);
      if (c == '(') ++bracket;
      else if (c == ')') --bracket;
      else if (bracket == 0 && c == '^') return i;
    }
    return e;
  };
  int32_t end = next(s);
  if (end == e) return false;
  long double acc = Operand(s, end, depth);
  while (end < e) {
    const int32_t from = end + 1;
    const int32_t to = next(from);
    const long double x = Operand(from, to, depth);
    // A negative base takes no exponent of magnitude below 1, 0 among them.
    if (acc < 0 && std::fabs(x) < 1) FailRange("[0, +~)", acc, s, to);
    // A negative base with a fractional exponent has no real value.
    if (acc < 0 && x != std::trunc(x)) Fail(msgUnknownError, s, to);
    // An exponent of 0 gives 1 without calling pow, 0^0 included.
    acc = Checked(x == 0 ? 1.0L : std::pow(acc, x), s, to);
    end = to;
  }
  value = acc;
  return true;
}

bool TEvaluator::TryPostfix(int32_t s, int32_t e, int depth, long double& value, int& postfix) {
  // Evaluate trimmed the piece, so this is its last non-blank character.
  const char last = At(e - 1);
  if (last != '%' && last != '!') return false;
  // The run of postfix operators is taken at once (5!!! needs no recursion per "!").
  int32_t core = e;
  // Steps back over the whole run, blanks between included: in "5! %" Core ends just after "5".
  while (core > s && (At(core - 1) == '%' || At(core - 1) == '!')) {
    --core;
    while (core > s && IsExpressionBlank(At(core - 1))) --core;
  }
  int inner = 0;
  long double v = Evaluate(s, core, depth + 1, inner);
  // Only the '!' marks act here, left to right: "3!!" is 3! = 6, then 6! = 720. A '%' in the run
  // is skipped and counts only when it is the last character.
  for (int32_t i = core; i < e; ++i) {
    if (At(i) != '!') continue;
    if (v != std::trunc(v)) Fail(MsgArgumentInteger, FormatMsg(MsgArgumentInteger, {double(v)}), s, i + 1);
    // Keeps the loop to at most 1000 multiplications.
    if (v < 0 || v > 1000) FailRange("[0, 1000]", v, s, i + 1);
    long double f = 1;
    for (int k = 2; k <= int(v); ++k) f *= k;
    v = f;
  }
  // Taken from the last character alone: "5!%" reports a percentage of 120, "5%!" a factorial.
  postfix = last == '%' ? 1 : 2;
  value = v;
  return true;
}

long double TEvaluator::FunctionCall(int32_t s, int32_t e, int32_t open, int depth, int& postfix) {
  // Reached when the piece holds a '(' but does not end with ')', as in "(1".
  if (At(e - 1) != ')') Fail(msgClosingBracketExpected, s, e);
  int32_t nameEnd = open;
  while (nameEnd > s && IsExpressionBlank(At(nameEnd - 1))) --nameEnd;
  // Blanks before the bracket are dropped, so "sin (x)" names "sin"; nothing before the bracket
  // gives the empty name of entry 0.
  const std::string_view name = Slice(s, nameEnd);
  int code = -1;
  for (int i = 0; i < CalculatorFunctionCount; ++i)
    if (SameName(name, CalculatorFunctionNames[size_t(i)])) {
      code = i;
      break;
    }
  // The error marks the name only.
  if (code < 0) Fail(msgUnknownFunction, FormatMsg(msgUnknownFunction, {CutName(name)}), s, nameEnd);
  const int32_t argStart = open + 1, argEnd = e - 1;
  // These take the bracket's text as written instead of evaluating it, so "HexToDec(FF)" reads FF
  // as digits, not as a constant name.
  if (code >= fcBinToDec && code <= fcRomanToArabic) return Literal(code, argStart, argEnd);

  int inner = 0;
  const long double x = Evaluate(argStart, argEnd, depth + 1, inner);
  // A bracket hands a percentage on to the operation around it: 200 + (10%) is 220.
  if (code == fcBracket) {
    postfix = inner;
    return x;
  }
  int32_t as = argStart, ae = argEnd;
  Trim(as, ae);
  // An argument with a percentage is a hundredth: "sqrt(25%)" is sqrt(0.25) = 0.5.
  const long double arg = inner == 1 ? x * 0.01L : x;
  if (code >= fcDecToBin && code <= fcArabicToRoman) {
    // Text results only for the whole expression: "DecToHex(255)" arrives here at depth 0, while
    // in "1+DecToHex(255)" TryAdditive evaluates the call at depth 1 and it fails; a bracket
    // around the call fails the same way.
    if (depth != 0)
      Fail(MsgTextFunctionNested, FormatMsg(MsgTextFunctionNested, {CalculatorFunctionNames[size_t(code)]}), s, e);
    if (code == fcArabicToRoman) {
      if (arg != std::trunc(arg) || arg < 1)
        Fail(MsgArgumentPositiveInteger, FormatMsg(MsgArgumentPositiveInteger, {double(arg)}), as, ae);
      if (arg > 10000000) FailRange("[1, 10000000]", arg, as, ae);
    } else {
      if (arg != std::trunc(arg)) Fail(MsgArgumentInteger, FormatMsg(MsgArgumentInteger, {double(arg)}), as, ae);
      if (arg < Int32Low || arg > Int32High) FailRange(Int32Interval, arg, as, ae);
    }
    const int32_t n = int32_t(arg);
    // The number is still returned as the value; Text holds its written form.
    IsText = true;
    Text = code == fcDecToBin   ? FormatBin(n)
           : code == fcDecToOct ? FormatOct(n)
           : code == fcDecToHex ? FormatHex(n)
                                : FormatRoman(n);
    return arg;
  }
  // Every function result passes Checked over the whole call, so an infinite result, such as cosh
  // of a huge argument, is reported as an overflow.
  return Checked(ApplyFunction(code, arg, as, ae), s, e);
}

long double TEvaluator::ApplyFunction(int code, long double x, int32_t s, int32_t e) {
  constexpr long double pi = std::numbers::pi_v<long double>;
  switch (code) {
    case fcCos: return std::cos(x);
    case fcSin: return std::sin(x);
    case fcTan:
    case fcTg: return std::tan(x);
    case fcCotan:
    case fcCtg:
      // Only 0 is refused; any other argument goes to tan, and Checked handles what comes back.
      if (x == 0) FailRange("(-~, 0)U(0, +~)", x, s, e);
      return 1.0L / std::tan(x);
    case fcArccos:
      if (std::fabs(x) > 1) FailRange("[-1, 1]", x, s, e);
      return std::acos(x);
    case fcArcsin:
      if (std::fabs(x) > 1) FailRange("[-1, 1]", x, s, e);
      return std::asin(x);
    case fcArctan:
    case fcArctg: return std::atan(x);
    case fcCosh: return std::cosh(x);
    case fcSinh: return std::sinh(x);
    case fcTanh:
    case fcTgh: return std::tanh(x);
    case fcArccosh:
      if (x < 1) FailRange("[1, +~)", x, s, e);
      return std::acosh(x);
    case fcArcsinh: return std::asinh(x);
    case fcArctanh:
    case fcArctgh:
      // At -1 and 1 the value is infinite: reported as an overflow.
      if (std::fabs(x) > 1) FailRange("[-1, 1]", x, s, e);
      return std::atanh(x);
    case fcLn:
    case fcLg:
    case fcLogb:
      if (x <= 0) FailRange("(0, +~)", x, s, e);
      // "logb" here is the base-2 logarithm.
      return code == fcLn ? std::log(x) : code == fcLg ? std::log10(x) : std::log2(x);
    case fcExp: return std::exp(x);
    case fcSqrt:
      if (x < 0) FailRange("[0, +~)", x, s, e);
      return std::sqrt(x);
    case fcAbs: return std::fabs(x);
    case fcTrunc:
    case fcRound:
      if (x < Int32Low || x > Int32High) FailRange(Int32Interval, x, s, e);
      // Ties go to the even neighbour, as the program's rounding does elsewhere.
      return code == fcTrunc ? std::trunc(x) : std::nearbyint(x);
    case fcFrac: return x - std::trunc(x);
    case fcDegToRad: return x * (pi / 180.0L);
    case fcRadToDeg: return x * (180.0L / pi);
    case fcFahrToCels: return (x - 32) * (5.0L / 9.0L);
    case fcCelsToFahr: return x * 1.8L + 32;
    default: break;
  }
  // Only unit codes reach here: the bracket, the literal and the text functions return in
  // FunctionCall first, and the other codes have cases above. Code 38 takes the first factor.
  const long double f = UnitFactors[size_t(code - fcFirstUnit)];
  return f < 0 ? x * (1.0L / -f) : x * f;
}

long double TEvaluator::Literal(int code, int32_t s, int32_t e) {
  Trim(s, e);
  std::string_view t = Slice(s, e);
  // The text as typed, for the error message.
  const std::string_view quoted = t;
  if (code == fcHexToDec) {
    // HexToDec accepts "$FF", "0xFF" and "FFh" alike; BinToDec and OctToDec accept only their
    // suffix, "b" or "o", in either case.
    if (t.starts_with('$')) t.remove_prefix(1);
    else if (t.starts_with("0x") || t.starts_with("0X")) t.remove_prefix(2);
  }
  auto trim = [](std::string_view& v) {
    while (!v.empty() && IsExpressionBlank(v.front())) v.remove_prefix(1);
    while (!v.empty() && IsExpressionBlank(v.back())) v.remove_suffix(1);
  };
  trim(t);
  const char suffix = code == fcBinToDec ? 'b' : code == fcOctToDec ? 'o' : code == fcHexToDec ? 'h' : 0;
  if (suffix && !t.empty() && Lower(t.back()) == suffix) {
    t.remove_suffix(1);
    trim(t);
  }
  // 0 to 3 for binary, octal, hexadecimal and roman, selecting the notation's name in the message.
  const int notation = code - fcBinToDec;
  auto invalid = [&] {
    Fail(MsgInvalidLiteral,
         FormatMsg(MsgInvalidLiteral, {CutName(quoted), LoadMsg(MsgNotationNames + 20 * notation)}), s, e);
  };
  // Nothing left after prefix and suffix, as in "HexToDec($)", is an invalid constant.
  if (t.empty()) invalid();
  try {
    switch (code) {
      case fcBinToDec: return ParseBin(t);
      case fcOctToDec: return ParseOct(t);
      case fcHexToDec: return ParseHex(t);
      default: return ParseRoman(t);
    }
  } catch (const EInvalidIntegerConstant&) {
    // A parse error in the digits becomes the same invalid-constant error, quoting the text as
    // typed.
    invalid();
  }
  return 0;
}

long double TEvaluator::NameOrNumber(int32_t s, int32_t e) {
  const std::string_view t = Slice(s, e);
  // Constant names are tried before numbers.
  if (SameName(t, CalculatorConstantNames[0])) return std::numbers::pi_v<long double>;
  if (SameName(t, CalculatorConstantNames[1])) return std::numbers::e_v<long double>;
  // Digits with at most one separator ("," or "."), then an optional exponent. Read strictly:
  // no blanks, no "inf", no hexadecimal floats.
  std::string number;
  number.reserve(t.size());
  size_t i = 0;
  int digits = 0;
  // Example: "123.4" gives 3 and "0.001" gives -2, one for each zero after the separator before
  // the first nonzero digit; an exponent adds its value. It only tells an overflow from an
  // underflow.
  int64_t magnitude = 0;  // decimal exponent of the leading digit, roughly
  bool separator = false, leadingZeros = true;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (IsExpressionDigit(c)) {
      ++digits;
      if (c != '0') leadingZeros = false;
      if (!separator && !leadingZeros) ++magnitude;
      if (separator && leadingZeros) --magnitude;
    } else if ((c == ',' || c == '.') && !separator) {
      separator = true;
      number += '.';
      continue;
    } else {
      break;
    }
    number += c;
  }
  // Examples: "5.", ".5" and "1.5e3" are numbers; "e3", "1e", "1e+" and "1,2,3" are unknown
  // constants.
  bool ok = digits > 0;
  if (ok && i < t.size()) {
    ok = (t[i] == 'E' || t[i] == 'e');
    size_t j = i + 1;
    if (ok && j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    const size_t expDigits = j;
    while (j < t.size() && IsExpressionDigit(t[j])) ++j;
    ok = ok && j > expDigits && j == t.size();
    if (ok) {
      number += 'e';
      number.append(t.substr(i + 1));
      // Enough of the exponent to tell an overflow from an underflow.
      int64_t x = 0;
      // Stops growing past 10^9, so a long run of exponent digits cannot overflow the int64.
      for (size_t k = expDigits; k < t.size() && x < 1000000000; ++k) x = x * 10 + (t[k] - '0');
      magnitude += t[i + 1] == '-' ? -x : x;
    }
  }
  if (!ok) Fail(msgUnknownConstant, FormatMsg(msgUnknownConstant, {CutName(t)}), s, e);
  long double v = 0;
  const auto r = std::from_chars(number.data(), number.data() + number.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Out of range with a positive magnitude and a nonzero digit is an overflow; anything else,
    // such as "1e-5000", is too small and reads as 0.
    if (magnitude > 0 && !leadingZeros) Fail(msgOverflow, s, e);
    return 0;  // too small to hold: nothing
  }
  // The whole rebuilt text must be consumed.
  if (r.ec != std::errc() || r.ptr != number.data() + number.size()) Fail(msgUnknownError, s, e);
  return v;
}

// The deepest bracket nesting of the text.
int BracketNesting(std::string_view t) {
  // Example: "((1)+(2))" has a depth of 2.
  int depth = 0, deepest = 0;
  for (char c : t) {
    if (c == '(') deepest = std::max(deepest, ++depth);
    else if (c == ')') --depth;
  }
  return deepest;
}

}  // namespace

TExpressionEvaluationResult EvaluateExpression(const TExpressionText& expr, bool autodetect) {
  // A null text or a length of 0 or less evaluates an empty expression, which fails with
  // "expression expected".
  return EvaluateExpression(std::string_view(expr.Text ? expr.Text : "", size_t(expr.Length > 0 ? expr.Length : 0)),
                            autodetect);
}

TExpressionEvaluationResult EvaluateExpression(std::string_view expr, bool autodetect) {
  TExpressionEvaluationResult r;
  // Starts at the text's end, so a failure without its own span, from the std::exception branch,
  // marks the whole text.
  r.ErrorEnd = int32_t(expr.size());
  // Offsets are int32_t, so text beyond INT32_MAX bytes is not evaluated.
  if (expr.size() > size_t(INT32_MAX)) expr = expr.substr(0, size_t(INT32_MAX));
  TEvaluator ev(expr);
  try {
    // Checked before any recursion; the error spans the whole text.
    if (BracketNesting(expr) > MaxBracketNesting) throw TCalcError{msgStackOverflow, LoadMsg(msgStackOverflow), 0,
                                                                   int32_t(expr.size())};
    int postfix = 0;
    r.Value = ev.Evaluate(0, int32_t(expr.size()), 0, postfix);
    r.IsText = ev.IsText;
    r.Text = ev.Text;
    r.Success = true;
  } catch (TCalcError& error) {
    r.ErrorMessage = error.Message;
    r.ErrorText = std::move(error.Text);
    r.ErrorStart = error.Start;
    r.ErrorEnd = error.End;
  } catch (const std::bad_alloc&) {
    // Running out of memory is passed on to the caller rather than reported as a calculator error.
    throw;
  } catch (const std::exception&) {
    r.ErrorMessage = msgUnknownError;
    r.ErrorText = LoadMsg(msgUnknownError);
  }
  // With autodetect a failure is only returned; otherwise its text is also shown in a message box.
  if (!r.Success && !autodetect) ShowMsgBox(msgCalculatorError, {r.ErrorText}, TMsgKind::Error);
  return r;
}

std::string FormatExpressionValue(long double value) {
  // Used when no options are loaded.
  int32_t before = 10, after = 6;
  if (OptionsHolder) {
    before = OptionsHolder->Options.HotCalc.DigitsBeforePoint;
    after = OptionsHolder->Options.HotCalc.DigitsAfterPoint;
  }
  return FormatExpressionValue(value, before, after, DocumentEnvironment().DecimalSeparator);
}

std::string FormatExpressionValue(long double value, int32_t digitsBeforePoint, int32_t digitsAfterPoint,
                                  char decimalSeparator) {
  // Both counts end up in 1 to 18. At least one digit after the point means the fixed form always
  // has a separator, so stripping zeros below never eats into the integer part: "100.000000"
  // becomes "100".
  digitsBeforePoint = std::clamp(digitsBeforePoint, 1, 18);
  digitsAfterPoint = std::clamp(digitsAfterPoint, 1, 18);
  // Fixed form while the magnitude stays below 10^DigitsBeforePoint: with 10 digits, 12345 prints
  // as "12345" and 1e10 as "1.000000E+10" with the chosen separator.
  const bool fixed = std::pow(10.0L, digitsBeforePoint) > std::fabs(value);
  char buffer[128];
  // "%LE" writes an upper-case 'E', the one letter the loop below keeps.
  std::snprintf(buffer, sizeof buffer, fixed ? "%.*Lf" : "%.*LE", int(digitsAfterPoint), value);
  std::string text = buffer;
  // The C library writes the radix of the process locale; only digits, signs and the exponent
  // letter are kept as they are.
  for (char& c : text)
    if (!IsExpressionDigit(c) && c != '-' && c != '+' && c != 'E') c = decimalSeparator;
  if (!fixed) return text;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && !IsExpressionDigit(text.back()) && text.back() != '-') text.pop_back();
  // A small negative value rounds to "-0": that is 0.
  if (text == "-0") text = "0";
  return text;
}
