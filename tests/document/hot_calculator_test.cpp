/*
 * Runs EvaluateExpression over a table of expressions, each expecting a value, a text result, or
 * an error number with optional message text and span, and checks that every name in
 * CalculatorFunctionNames has a row. Further tests cover extended precision, when error boxes are
 * shown, how long names are cut in messages, time limits on huge or deeply nested input, and
 * FormatExpressionValue.
 */
#include "document/hot_calculator.h"

#include <chrono>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "tests/support/scripted_dialogs.h"

namespace {

// Kept in long double, like TCase::Value.
constexpr long double Pi = std::numbers::pi_v<long double>;
constexpr long double E = std::numbers::e_v<long double>;

// Which expectation applies: an error when Error is nonzero, else text when Text is set, else the
// numeric Value.
struct TCase {
  const char* Expr;
  long double Value = 0;       // when Error is 0 and Text is null
  const char* Text = nullptr;  // a text result
  int Error = 0;               // the message number of an expected failure
  const char* ErrorPart = nullptr;  // text the error message must contain
  int SpanStart = -1, SpanEnd = -1;  // the error's span, when checked
};

// V, T and F build value, text and failure rows, leaving the other fields at their defaults.
TCase V(const char* e, long double v) { return {e, v}; }
TCase T(const char* e, const char* text) { return {e, 0, text}; }
TCase F(const char* e, int error, const char* part = nullptr, int s = -1, int en = -1) {
  return {e, 0, nullptr, error, part, s, en};
}

// Examples: 2^3^2 is 2^9 = 64, so ^ groups to the right; -2^2 is -4, so the sign binds looser than
// ^; /4 and :4 divide 1. 2*-3 fails at span 2..2 while 2*(-3) works. 200+10% adds a tenth of 200,
// but 200*10% multiplies by 0.1. round(2.5) is 2 and round(-3.5) is -4, halves going to even.
// sqrt(-1) has span 5..7, covering -1.
const TCase Cases[] = {
    // Precedence, associativity, signs, juxtaposition.
    V("2+3*4", 14), V("2^3^2", 64), V("-2^2", -4), V("2(3+4)", 14), V("2pi", 2 * Pi), V("/4", 0.25L),
    V(":4", 0.25L), V("*5", 5), V("6:3", 2), V("2\xB7" "3", 6), V("2*(-3)", -6), V("+3", 3), V(" 7 - 2 - 1 ", 4),
    V("8/2/2", 2), V("2 pi", 2 * Pi), V("pi 2", 2 * Pi), V("(2)(3)", 6), V("(2)3", 6), V("(2)pi", 2 * Pi),
    V("2 (3)", 6), V("1/2pi", Pi / 2), V("2^3(2)", 16), V("2^(-1)", 0.5L), V("2e", 2 * E), V("SIN(0)", 0),
    V("PI", Pi), V("e", E), V("sin (0)", 0), V("2*sin(pi/2)cos(0)", 2),
    F("2*-3", 6980, nullptr, 2, 2), F("2^-1", 6980), F("--3", 6980), F("", 6980), F("   ", 6980), F("()", 6980),
    F("2+", 6980), F("2 3", 7120), F("1)", 7120), F("(1))", 7120),
    // Numbers.
    V("1.5e-3", 0.0015L), V("1.5E+3", 1500), V("2e3", 2000), V("3,5", 3.5L), V("3.5", 3.5L), V(".5", 0.5L),
    V("5.", 5), V("1e-99999", 0), F("1.2.3", 7120, "1.2.3"), F("inf", 7120), F("nan", 7120), F("0x1p3", 7120),
    V("1e", E), F("1e+", 6980), F("x", 7120, "\"x\"", 0, 1), F("1e99999", 6940),
    // Percentages: of the sum so far when added, a hundredth inside other operations.
    V("200+10%", 220), V("200-10%", 180), V("50%", 50), V("-50%", -50), V("200*10%", 20), V("10%*200", 20),
    V("200/10%", 2000), V("2^50%", std::sqrt(2.0L)), V("200+(10%)", 220), V("(50%)", 50), V("sqrt(400%)", 2),
    // Powers.
    V("(-2)^2", 4), F("(-2)^0", 7040, "[0, +~)"), V("(-2)^3", -8), V("0^0", 1), F("(-8)^(1/3)", 7040, "[0, +~)"),
    F("(-8)^1.5", 6960), F("0^-1", 6980), F("0^(-1)", 6940),
    // Postfix.
    V("5!", 120), V("0!", 1), V("1!", 1), V("3!!", 720), V("5 !", 120), V("(2+1)!", 6), F("1001!", 7040, "[0, 1000]"),
    F("2.5!", 7060), F("(-3)!", 7040, "[0, 1000]"), F("!", 6980),
    // Brackets and calls.
    F("(1+2", 7020, nullptr, 0, 4), F("sin(1", 7020), F("sin(1)x", 7120), F("foo(1)", 7100, "\"foo\""),
    F("1+foo(2)", 7100, "\"foo\"", 2, 5), F("1/0", 7000, nullptr, 2, 3), F("/0", 7000), F("1:(2-2)", 7000),
    // Functions.
    V("cos(0)", 1), V("sin(pi/2)", 1), V("tan(pi/4)", 1), V("tg(pi/4)", 1), V("cotan(pi/4)", 1),
    V("ctg(pi/4)", 1), V("arccos(1)", 0), V("arcsin(1)", Pi / 2), V("arctan(1)", Pi / 4), V("arctg(1)", Pi / 4),
    V("cosh(0)", 1), V("sinh(0)", 0), V("tanh(0)", 0), V("tgh(0)", 0), V("arccosh(1)", 0), V("arcsinh(0)", 0),
    V("arctanh(0.5)", std::atanh(0.5L)), V("arctgh(0)", 0), V("ln(e)", 1), V("lg(1000)", 3), V("logb(8)", 3),
    V("exp(1)", E), V("sqrt(16)", 4), V("abs(-3)", 3), V("trunc(-2.7)", -2), V("round(2.6)", 3),
    V("round(2.5)", 2), V("round(-3.5)", -4), V("frac(-2.75)", -0.75L), V("DegToRad(180)", Pi),
    V("RadToDeg(pi)", 180), F("cotan(0)", 7040, "(-~, 0)U(0, +~)"), F("ctg(0)", 7040, "(-~, 0)U(0, +~)"),
    F("arccos(2)", 7040, "[-1, 1]"), F("arcsin(-2)", 7040, "[-1, 1]"), F("arccosh(0)", 7040, "[1, +~)"),
    F("arctanh(2)", 7040, "[-1, 1]"), F("arctanh(1)", 6940), F("ln(0)", 7040, "(0, +~)"), F("lg(-1)", 7040, "(0, +~)"),
    F("logb(0)", 7040, "(0, +~)"), F("sqrt(-1)", 7040, "[0, +~)", 5, 7), F("exp(100000)", 6940),
    F("trunc(3e9)", 7040, "[-2147483648, 2147483647]"), F("round(-3e9)", 7040, "[-2147483648, 2147483647]"),
    // Literal notations.
    V("HexToDec($FF)", 255), V("HexToDec(0xff)", 255), V("HexToDec(FFh)", 255), V("HexToDec( ff )", 255),
    V("HexToDec(-ff)", -255), V("BinToDec(101b)", 5), V("BinToDec(101)", 5), V("OctToDec(17o)", 15),
    V("RomanToArabic(mcmxciv)", 1994), V("RomanToArabic(IIII)", 4), V("2*HexToDec(10)", 32),
    F("BinToDec(1012)", 7140, "binary"), F("OctToDec(8)", 7140, "octal"), F("HexToDec(1+1)", 7140, "hexadecimal"),
    F("HexToDec()", 7140, "hexadecimal"), F("RomanToArabic()", 7140, "roman"), F("RomanToArabic(12)", 7140, "roman"),
    // Text results.
    T("DecToHex(255)", "FF"), T("DecToHex(-255)", "-FF"), T("DecToBin(5)", "101"), T("DecToOct(8)", "10"),
    T("ArabicToRoman(1994)", "MCMXCIV"), T("DecToHex(2^4)", "10"), F("1+DecToHex(255)", 7240, "DecToHex"),
    F("(DecToHex(255))", 7240), F("sqrt(DecToBin(4))", 7240), F("DecToBin(2.5)", 7060),
    F("DecToBin(3e9)", 7040, "[-2147483648, 2147483647]"), F("ArabicToRoman(0)", 7080), F("ArabicToRoman(1.5)", 7080),
    F("ArabicToRoman(10000001)", 7040, "[1, 10000000]"),
    // Unit conversions.
    V("CmToInch(2.54)", 1), V("CmToFoot(30.48)", 1), V("CmToYard(91.44)", 1), V("CmToMetre(100)", 1),
    V("InchToCm(1)", 2.54L), V("InchToFoot(12)", 1), V("InchToYard(36)", 1), V("InchToMetre(1)", 0.0254L),
    V("FootToCm(1)", 30.48L), V("FootToInch(1)", 12), V("FootToYard(3)", 1), V("FootToMetre(3.28)", 1),
    V("YardToCm(1)", 91.44L), V("YardToInch(1)", 36), V("YardToFoot(1)", 3), V("YardToMetre(1)", 0.9144L),
    V("YardToKm(1)", 0.0009144L), V("YardToMile(1760)", 1), V("MetreToCm(1)", 100), V("MetreToInch(1)", 39.37L),
    V("MetreToFoot(0.3048)", 1), V("MetreToYard(0.9144)", 1), V("MetreToKm(1000)", 1),
    V("MetreToMile(1609.34)", 1), V("KmToYard(1)", 1094), V("KmToMetre(1)", 1000), V("KmToMile(1.60934)", 1),
    V("MileToYard(1)", 1760), V("MileToMetre(1)", 1609.34L), V("MileToKm(1)", 1.60934L),
    V("GramToOunce(28.3495)", 1), V("GramToPound(453.592)", 1), V("GramToKg(1000)", 1), V("OunceToGram(1)", 28.3495L),
    V("OunceToPound(16)", 1), V("OunceToKg(1)", 0.0283495L), V("PoundToGram(1)", 453.592L), V("PoundToOunce(1)", 16),
    V("PoundToKg(1)", 0.453592L), V("PoundToTonne(1)", 0.000453592L), V("KgToGram(1)", 1000),
    V("KgToOunce(0.0283495)", 1), V("KgToPound(0.453592)", 1), V("KgToTonne(1000)", 1),
    V("TonneToPound(0.000453592)", 1), V("TonneToKg(1)", 1000), V("PintToLitre(1)", 0.568261L),
    V("PintToGallon(8)", 1), V("LitreToPint(0.568261)", 1), V("LitreToGallon(4.54609)", 1), V("GallonToPint(1)", 8),
    V("GallonToLitre(1)", 4.54609L), V("FahrToCels(212)", 100), V("CelsToFahr(100)", 212),
    V("AcreToHect(1)", 0.404687L), V("HectToAcre(0.404687)", 1), V("cmtoinch(2.54)", 1),
};

// Renders a result for failure output: the value or text, or the error number, message and span.
std::string Describe(const TExpressionEvaluationResult& r) {
  if (r.Success) return r.IsText ? "text " + r.Text : "value " + std::to_string(double(r.Value));
  return "error " + std::to_string(r.ErrorMessage) + " \"" + r.ErrorText + "\" at " + std::to_string(r.ErrorStart) +
         ".." + std::to_string(r.ErrorEnd);
}

TEST(HotCalculator, EvaluatesEveryFunctionNotationAndUnit) {
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Expr);
    const TExpressionEvaluationResult r = EvaluateExpression(c.Expr, true);
    if (c.Error) {
      // ASSERT here returns from the whole test, so once a row that should fail succeeds, the
      // later rows are not run.
      ASSERT_FALSE(r.Success) << Describe(r);
      EXPECT_EQ(r.ErrorMessage, c.Error) << Describe(r);
      if (c.ErrorPart) {
        EXPECT_NE(r.ErrorText.find(c.ErrorPart), std::string::npos) << Describe(r);
      }
      if (c.SpanStart >= 0) {
        EXPECT_EQ(r.ErrorStart, c.SpanStart) << Describe(r);
        EXPECT_EQ(r.ErrorEnd, c.SpanEnd) << Describe(r);
      }
    } else if (c.Text) {
      ASSERT_TRUE(r.Success) << Describe(r);
      EXPECT_TRUE(r.IsText);
      EXPECT_EQ(r.Text, c.Text);
    } else {
      ASSERT_TRUE(r.Success) << Describe(r);
      EXPECT_FALSE(r.IsText);
      // The tolerance is relative above 1 and absolute below it: 1e-12 for 0.25, 1.5e-9 for 1500.
      EXPECT_NEAR(double(r.Value), double(c.Value), 1e-12 * std::max(1.0, std::fabs(double(c.Value))));
    }
  }
}

// Codes start at 1, so entry 0 needs no row. The match is case-sensitive on the name followed by
// "(", so a row must spell the name as the table does.
TEST(HotCalculator, EveryFunctionNameIsCoveredByTheTable) {
  // A function added to the name table without a case above would go untested.
  for (int code = 1; code < CalculatorFunctionCount; ++code) {
    const std::string name = CalculatorFunctionNames[size_t(code)];
    bool found = false;
    for (const TCase& c : Cases) found = found || std::string_view(c.Expr).starts_with(name + "(");
    EXPECT_TRUE(found) << name;
  }
}

// 1000! is about 4.02e2567, far beyond double, so log10 is taken in long double before narrowing;
// log10(1000!) is 2567.6046.
TEST(HotCalculator, FactorialOf1000KeepsExtendedRange) {
  const auto r = EvaluateExpression("1000!", true);
  ASSERT_TRUE(r.Success) << Describe(r);
  EXPECT_NEAR(double(std::log10(r.Value)), 2567.6046, 1e-3);
}

TEST(HotCalculator, ShowsErrorsUnlessAutodetecting) {
  // While dialogs lives, message boxes are recorded in its Boxes list.
  TScriptedDialogs dialogs;
  EvaluateExpression("1/0", true);
  EXPECT_TRUE(dialogs.Boxes.empty());
  EvaluateExpression("1/0", false);
  EvaluateExpression("2+2", false);
  // Of the three calls, only the failing one with false raised a box: true suppresses it, and a
  // success raises none.
  ASSERT_EQ(dialogs.Numbers(), std::vector<int32_t>{6900});
  EXPECT_EQ(dialogs.Boxes[0].Args, std::vector<std::string>{"division by zero"});
  EXPECT_EQ(dialogs.Boxes[0].Kind, TMsgKind::Error);
}

TEST(HotCalculator, LongNamesAreCutInMessages) {
  // An 80-character name is cut to its first 64 characters plus "..." in both the function message
  // and the constant message.
  const std::string name(80, 'q');
  auto r = EvaluateExpression(name + "(1)", true);
  EXPECT_EQ(r.ErrorText, "unknown function \"" + name.substr(0, 64) + "...\"");
  r = EvaluateExpression(name, true);
  EXPECT_EQ(r.ErrorText, "unknown constant \"" + name.substr(0, 64) + "...\"");
}

// Each input must finish within 5 seconds, either failing with the given number or succeeding when
// that number is 0.
TEST(HotCalculator, HostileExpressionsFailQuickly) {
  struct THostile {
    std::string Expr;
    int Error;
  };
  const std::string megabyte(1 << 20, '7');
  // Rows: 100000 nested brackets, closed or not, and 50000 nested signs; a million-digit number,
  // bare or bracketed, and the same digits after "0.", which stay a finite fraction; a million !
  // after 3, a million signs, a million closing brackets, and a flat sum.
  const THostile cases[] = {
      {std::string(100000, '(') + "1" + std::string(100000, ')'), 6920},
      {std::string(100000, '('), 6920},
      {[] {
         std::string s;
         for (int i = 0; i < 50000; ++i) s += "-(";
         return s + "1" + std::string(50000, ')');
       }(),
       6920},
      {std::string(100, '(') + megabyte + std::string(100, ')'), 6940},
      {megabyte, 6940},
      {"0." + megabyte, 0},
      {"3" + std::string(1 << 20, '!'), 7040},
      {std::string(1 << 20, '-'), 6980},
      {std::string(1 << 20, ')'), 7120},
      {[] {
         std::string s = "1";
         // 200000 more terms after the leading 1, a long but flat sum that must succeed.
         for (int i = 0; i < 200000; ++i) s += "+1";
         return s;
       }(),
       0},
  };
  for (const THostile& c : cases) {
    SCOPED_TRACE(c.Expr.substr(0, 20));
    // steady_clock is monotonic, so changes to the wall clock during the call cannot skew the
    // measured time.
    const auto start = std::chrono::steady_clock::now();
    const auto r = EvaluateExpression(c.Expr, true);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    if (c.Error) {
      EXPECT_FALSE(r.Success);
      EXPECT_EQ(r.ErrorMessage, c.Error) << Describe(r);
    } else {
      EXPECT_TRUE(r.Success) << Describe(r);
    }
  }
}

// FormatExpressionValue takes the value, the digits allowed before the separator, the decimals
// after it, and the separator character.
TEST(HotCalculator, FormatsValues) {
  struct TFormatCase {
    long double Value;
    int Before, After;
    char Separator;
    const char* Text;
  };
  // Decimals are rounded to After and trailing zeros dropped, and -1e-9 prints as plain 0.
  // 9999999999.9999999 has 10 whole digits, so it stays fixed and rounds to 10000000000, while
  // 1e10 with 11 digits switches to exponent form, which keeps its zeros. 1234.5678 with Before 3
  // gives 1.23E+03.
  const TFormatCase cases[] = {
      {14, 10, 6, '.', "14"},
      {2.5L, 10, 6, '.', "2.5"},
      {2.5L, 10, 6, ',', "2,5"},
      {3.000L, 10, 6, '.', "3"},
      {1.0L / 3, 10, 6, '.', "0.333333"},
      {2.0L / 3, 10, 6, '.', "0.666667"},
      {-1e-9L, 10, 6, '.', "0"},
      {0, 10, 6, '.', "0"},
      {-2.5L, 10, 6, '.', "-2.5"},
      {-120, 10, 6, '.', "-120"},
      {9999999999.9999999L, 10, 6, '.', "10000000000"},
      {1e10L, 10, 6, '.', "1.000000E+10"},
      {-1.5e12L, 10, 3, ',', "-1,500E+12"},
      {1234.5678L, 3, 2, '.', "1.23E+03"},
      {0.126L, 10, 2, '.', "0.13"},
  };
  for (const TFormatCase& c : cases)
    EXPECT_EQ(FormatExpressionValue(c.Value, c.Before, c.After, c.Separator), c.Text) << double(c.Value);
}

}  // namespace
